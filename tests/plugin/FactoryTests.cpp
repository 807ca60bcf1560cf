/*
 * Loads the built bundle's VST3 module and checks what its plug-in factory declares. That covers
 * vendor information, the number of classes, and each class's id, category and names through all
 * three class-info queries. Expected class ids are written both as four 32-bit words and as 16
 * bytes, and both forms are checked against the reported TUID. The controller id is also checked
 * against the id the component names as its controller.
 */
#include "VST3Module.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using namespace halcyra::host;
using namespace Steinberg;

namespace
{
    constexpr uint32 fourCharacterCode (const char (&text)[5])
    {
        // Packs text[0] into bits 24–31 down to text[3] in bits 0–7. The unsigned char casts stop
        // characters above 0x7f from sign-extending.
        return ((uint32) (unsigned char) text[0] << 24) | ((uint32) (unsigned char) text[1] << 16)
             | ((uint32) (unsigned char) text[2] << 8) | (uint32) (unsigned char) text[3];
    }

    struct ClassCase
    {
        int index;
        const char* category;
        std::array<uint32, 4> words;
        std::array<uint8, 16> bytes;   // each word most significant byte first
    };

    void PrintTo (const ClassCase& row, std::ostream* os)   { *os << row.category; }

    // The two class ids share their first word and last two words and differ only in the second.
    const ClassCase classCases[] = {
        { 0, "Audio Module Class",
          { 0xABCDEF01, 0x9182FAEB, fourCharacterCode ("Qlfn"), fourCharacterCode ("Hlcy") },
          { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'Q', 'l', 'f', 'n', 'H', 'l', 'c', 'y' } },
        { 1, "Component Controller Class",
          { 0xABCDEF01, 0x1234ABCD, fourCharacterCode ("Qlfn"), fourCharacterCode ("Hlcy") },
          { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'Q', 'l', 'f', 'n', 'H', 'l', 'c', 'y' } },
    };

    // TUID decays to a pointer here. The 16 bytes are copied into an array so EXPECT_EQ can
    // compare and print them.
    std::array<uint8, 16> bytesOf (const TUID id)
    {
        std::array<uint8, 16> result {};
        std::memcpy (result.data(), id, result.size());
        return result;
    }

    class HalcyraFactory : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE (module.getFactory(), nullptr) << module.getError();
        }

        // Dereferences without a check; this is valid only after SetUp's ASSERT has passed.
        IPluginFactory& factory() const   { return *module.getFactory(); }

        VST3Module module;
    };

    class HalcyraFactoryClass : public HalcyraFactory,
                                public ::testing::WithParamInterface<ClassCase>
    {
    };
}

TEST_F (HalcyraFactory, NamesQuillfenWithNoUrlOrEmailAndUnicodeClasses)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory().getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Quillfen");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // flags must equal kUnicode alone, and the raw value 16 pins the constant itself.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ (info.flags, 16);
}

TEST_F (HalcyraFactory, OffersExactlyTheProcessorAndItsController)
{
    EXPECT_EQ (factory().countClasses(), 2);
}

TEST_F (HalcyraFactory, NamesTheControllerClassAsTheComponentsController)
{
    // Uses index 1's bytes: the component must name the controller class listed second by the
    // factory.
    ConnectedPlugin plugin (module);
    ASSERT_NE (plugin.getComponent(), nullptr);

    TUID controllerId {};
    ASSERT_EQ (plugin.getComponent()->getControllerClassId (controllerId), kResultTrue);
    EXPECT_EQ (bytesOf (controllerId), classCases[1].bytes);
}

TEST_P (HalcyraFactoryClass, DescribesTheClassInEachFormOfClassInfo)
{
    const auto& expected = GetParam();

    PClassInfo info {};
    ASSERT_EQ (factory().getClassInfo (expected.index, &info), kResultOk);
    EXPECT_EQ (bytesOf (info.cid), expected.bytes);
    // Building the FUID from the words and comparing it with the reported TUID ties the word form
    // to the byte form.
    EXPECT_TRUE (FUID (expected.words[0], expected.words[1], expected.words[2], expected.words[3]) == FUID::fromTUID (info.cid));
    EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
    // Pins kManyInstances to its raw value as well.
    EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ (info.category, expected.category);
    EXPECT_STREQ (info.name, "Halcyra");

    // The query leaves the pointer null if the factory lacks IPluginFactory2, and the ASSERT then
    // ends the test.
    FUnknownPtr<IPluginFactory2> factory2 (&factory());
    ASSERT_NE (factory2.get(), nullptr);

    PClassInfo2 info2 {};
    ASSERT_EQ (factory2->getClassInfo2 (expected.index, &info2), kResultOk);
    EXPECT_EQ (bytesOf (info2.cid), expected.bytes);
    EXPECT_EQ (info2.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ (info2.category, expected.category);
    EXPECT_STREQ (info2.name, "Halcyra");
    EXPECT_EQ (info2.classFlags, 0u);
    EXPECT_STREQ (info2.subCategories, "Fx|Reverb");
    EXPECT_STREQ (info2.vendor, "Quillfen");
    EXPECT_STREQ (info2.version, "0.1.0");
    EXPECT_STREQ (info2.sdkVersion, kVstVersionString);

    // The Unicode form must repeat every field of the earlier forms.
    FUnknownPtr<IPluginFactory3> factory3 (&factory());
    ASSERT_NE (factory3.get(), nullptr);

    PClassInfoW infoW {};
    ASSERT_EQ (factory3->getClassInfoUnicode (expected.index, &infoW), kResultOk);
    EXPECT_EQ (bytesOf (infoW.cid), expected.bytes);
    EXPECT_EQ (infoW.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ (infoW.category, expected.category);
    // Names, vendor and version are char16 here, while category and subCategories stay narrow and
    // are compared with EXPECT_STREQ.
    EXPECT_EQ (std::u16string (infoW.name), u"Halcyra");
    EXPECT_EQ (infoW.classFlags, 0u);
    EXPECT_STREQ (infoW.subCategories, "Fx|Reverb");
    EXPECT_EQ (std::u16string (infoW.vendor), u"Quillfen");
    EXPECT_EQ (std::u16string (infoW.version), u"0.1.0");
    // Placing u"" before the narrow macro literal makes the whole concatenation a char16 literal.
    EXPECT_EQ (std::u16string (infoW.sdkVersion), std::u16string (u"" kVstVersionString));
}

// Test names are Component for index 0 and Controller otherwise.
INSTANTIATE_TEST_SUITE_P (Classes, HalcyraFactoryClass, ::testing::ValuesIn (classCases),
                          [] (const auto& row) { return row.param.index == 0 ? std::string ("Component") : std::string ("Controller"); });
