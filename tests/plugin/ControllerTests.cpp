/*
 * Checks the controller half of the plug-in in two ways. Through VST3Module and ConnectedPlugin it
 * reads the raw IEditController, IUnitInfo and IPlugView. Through loadHalcyra it reads parameters
 * as a JUCE host sees them. Expected ids come from parameterIdFor, so each test ties a parameter's
 * VST3 id to its id string; bypass and the program list use fixed ids instead. Two tables drive
 * two parameterised suites, and each row is named after its parameter's title.
 */
#include "HostedPlugin.h"
#include "VST3Module.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace halcyra::host;
using namespace Steinberg;

namespace
{
    /** A parameter's VST3 id: its id string hashed as h = h * 31 + c over the code points
        (wrapping in 32 bits), the top bit cleared. */
    constexpr Vst::ParamID parameterIdFor (const char* id)
    {
        // Arithmetic on uint32 wraps modulo 2^32, so long strings never overflow into undefined
        // behaviour.
        uint32 h = 0;

        for (; *id != 0; ++id)
            h = h * 31u + (uint32) (unsigned char) *id;

        // Masking keeps the low 31 bits, so every id lies in 0 to 0x7fffffff.
        return h & 0x7fffffffu;
    }

    // Worked at compile time for "mix": 109, then 109 × 31 + 105 = 3484, then 3484 × 31 + 120 =
    // 108124 = 0x1A65C.
    static_assert (parameterIdFor ("mix") == 0x0001A65C);

    // These two are fixed values, not hashes, so they are not checked against parameterIdFor.
    constexpr Vst::ParamID bypassId = 0x62797073;        // 'byps'
    constexpr Vst::ProgramListID programListId = 0x70727374;  // 'prst'

    // One row: the parameter's index in the controller's list, its expected id and title, and
    // whether it alone must carry kIsBypass.
    struct ParameterCase
    {
        int index;
        Vst::ParamID id;
        const char* title;
        bool isBypass;
    };

    void PrintTo (const ParameterCase& row, std::ostream* os)   { *os << row.title; }

    // The nine rows are in index order with bypass last, matching the count checked in
    // ListsNineParametersAndNoProgramChange.
    const ParameterCase parameterCases[] = {
        { 0, parameterIdFor ("micX"),        "Mic X",           false },
        { 1, parameterIdFor ("micY"),        "Mic Y",           false },
        { 2, parameterIdFor ("height"),      "Mic Height",      false },
        { 3, parameterIdFor ("source"),      "Source",          false },
        { 4, parameterIdFor ("mix"),         "Mix",             false },
        { 5, parameterIdFor ("outputTrim"),  "Output",          false },
        { 6, parameterIdFor ("normalise"),   "Normalise Level", false },
        { 7, parameterIdFor ("crossfadeMs"), "Move Glide",      false },
        { 8, bypassId,                       "Bypass",          true  },
    };

    // String128 is a char16 array that decays to a pointer here; the string is read up to its
    // first zero.
    std::u16string text (const Vst::String128 value)
    {
        return std::u16string (value);
    }

    // Loads the module per test; SetUp stops with the module's own error text if no factory was
    // found.
    class HalcyraController : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE (module.getFactory(), nullptr) << module.getError();
            plugin = std::make_unique<ConnectedPlugin> (module);
            ASSERT_NE (plugin->getController(), nullptr);
        }

        // Dereferences without a check; this is valid only after SetUp's ASSERTs have passed.
        Vst::IEditController& controller() const   { return *plugin->getController(); }

        // module is declared before plugin, so plugin is destroyed first while the module is still
        // loaded.
        VST3Module module;
        std::unique_ptr<ConnectedPlugin> plugin;
    };

    class HalcyraControllerParameter : public HalcyraController,
                                       public ::testing::WithParamInterface<ParameterCase>
    {
    };

    /** How a parameter looks to a JUCE host at its default value. A number is compared
        with the value read from the text; a text is compared without a trailing "%". */
    struct DefaultCase
    {
        const char* name;
        float normalised;   // NaN: not checked
        const char* text;   // null: not checked
        double number;      // NaN: not checked
    };

    void PrintTo (const DefaultCase& row, std::ostream* os)   { *os << row.name; }

    // NaN marks a field as unchecked because it compares unequal to everything; the test tests it
    // with std::isnan, never with ==.
    constexpr auto unchecked = std::numeric_limits<float>::quiet_NaN();
    constexpr auto noNumber = std::numeric_limits<double>::quiet_NaN();

    // For example, Mix is shown as "100.0" once its "%" is trimmed, while Move Glide is checked
    // only by the number 60 read from its text.
    const DefaultCase defaultCases[] = {
        { "Mic X",           0.5f,      nullptr, 0.5 },
        { "Mic Y",           0.5f,      nullptr, 0.5 },
        { "Mic Height",      0.5f,      "Mid",   noNumber },
        { "Source",          0.0f,      "A",     noNumber },
        { "Mix",             1.0f,      "100.0", noNumber },
        { "Output",          0.5f,      nullptr, 0.0 },
        { "Normalise Level", 0.0f,      nullptr, noNumber },
        { "Move Glide",      unchecked, nullptr, 60.0 },
    };

    // Has no SetUp: each test loads its own instance through loadHalcyra.
    class HostedHalcyraParameter : public ::testing::TestWithParam<DefaultCase>
    {
    };
}

TEST_F (HalcyraController, ListsNineParametersAndNoProgramChange)
{
    ASSERT_EQ (controller().getParameterCount(), 9);

    // Program-change flags are checked on every listed parameter, not only on the table's rows.
    for (int32 i = 0; i < controller().getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller().getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsProgramChange, 0) << "parameter " << i;
    }
}

TEST_P (HalcyraControllerParameter, HasItsTitleIdAndBypassFlagAtItsPlace)
{
    const auto& expected = GetParam();

    Vst::ParameterInfo info {};
    ASSERT_EQ (controller().getParameterInfo (expected.index, info), kResultOk);

    EXPECT_EQ (info.id, expected.id);
    // The title is a UTF-16 array; it is reinterpreted as JUCE UTF-16 characters so it can be
    // compared with the ASCII title.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))),
               juce::String (expected.title));
    // Works both ways: the bypass row must have the flag, and every other row must lack it.
    EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, expected.isBypass);
}

// Names are titles with spaces removed, e.g. "Mic Height" becomes MicHeight.
INSTANTIATE_TEST_SUITE_P (Parameters, HalcyraControllerParameter, ::testing::ValuesIn (parameterCases),
                          [] (const auto& row) { return juce::String (row.param.title).removeCharacters (" ").toStdString(); });

TEST_F (HalcyraController, HasOnlyTheRootUnitWithTheFactoryPresetList)
{
    // FUnknownPtr queries the interface and stays null if the controller does not implement
    // IUnitInfo.
    FUnknownPtr<Vst::IUnitInfo> units (&controller());
    ASSERT_NE (units.get(), nullptr);

    ASSERT_EQ (units->getUnitCount(), 1);

    Vst::UnitInfo unit {};
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultTrue);
    EXPECT_EQ (unit.id, Vst::kRootUnitId);
    EXPECT_EQ (unit.id, 0);
    EXPECT_EQ (unit.parentUnitId, Vst::kNoParentUnitId);
    EXPECT_EQ (text (unit.name), u"Root Unit");
    // The root unit must point at the same list that ListsOneFactoryPresetNamedDefault checks.
    EXPECT_EQ (unit.programListId, programListId);
}

TEST_F (HalcyraController, ListsOneFactoryPresetNamedDefault)
{
    FUnknownPtr<Vst::IUnitInfo> units (&controller());
    ASSERT_NE (units.get(), nullptr);

    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (list.id, programListId);
    EXPECT_EQ (text (list.name), u"Factory Presets");
    EXPECT_EQ (list.programCount, 1);

    Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (programListId, 0, name), kResultTrue);
    EXPECT_EQ (text (name), u"Default");
}

TEST_F (HalcyraController, OffersAnEditorViewForX11EmbeddingOnly)
{
    // owned() adopts the reference createView returned, so the view is released when the test
    // ends.
    IPtr<IPlugView> view = owned (controller().createView (Vst::ViewType::kEditor));
    ASSERT_NE (view.get(), nullptr);

    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultFalse);
}

TEST (HostedHalcyra, ListsTheParametersInOrderWithTheBypassLast)
{
    const auto plugin = loadHalcyra();
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;

    for (auto* parameter : plugin->getParameters())
        names.add (parameter->getName (128));

    EXPECT_EQ (names, juce::StringArray ({ "Mic X", "Mic Y", "Mic Height", "Source", "Mix", "Output",
                                           "Normalise Level", "Move Glide", "Bypass" }));
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    // Compares pointers: the bypass parameter must be the same object as the last one listed.
    EXPECT_EQ (plugin->getBypassParameter(), plugin->getParameters().getLast());
}

TEST_P (HostedHalcyraParameter, StartsAtItsDefaultValueAndText)
{
    const auto& expected = GetParam();
    const auto plugin = loadHalcyra();
    ASSERT_NE (plugin, nullptr);

    auto* parameter = parameterNamed (*plugin, expected.name);
    ASSERT_NE (parameter, nullptr);

    // A freshly loaded instance must sit exactly at its default.
    EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue());

    if (! std::isnan (expected.normalised))
    {
        EXPECT_NEAR (parameter->getDefaultValue(), expected.normalised, 1e-6);
    }

    const auto shown = parameter->getText (parameter->getDefaultValue(), 128);

    if (expected.text != nullptr)
    {
        // trimCharactersAtEnd drops any trailing '%' or space characters, so "100.0%" or "100.0 %"
        // both become "100.0".
        EXPECT_EQ (shown.trimCharactersAtEnd ("% "), juce::String (expected.text));
    }

    if (! std::isnan (expected.number))
    {
        // getDoubleValue reads the number at the start of the text, so any unit after it is
        // ignored.
        EXPECT_NEAR (shown.getDoubleValue(), expected.number, 1e-6) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P (Defaults, HostedHalcyraParameter, ::testing::ValuesIn (defaultCases),
                          [] (const auto& row) { return juce::String (row.param.name).removeCharacters (" ").toStdString(); });

TEST (HostedHalcyra, ShowsTheLastSourceAsH)
{
    const auto plugin = loadHalcyra();
    ASSERT_NE (plugin, nullptr);

    auto* source = parameterNamed (*plugin, "Source");
    ASSERT_NE (source, nullptr);
    // Normalised 1.0 is the top of Source's range; its default 0.0 is shown as "A".
    EXPECT_EQ (source->getText (1.0f, 128), "H");
}
