/*
 * Tests that a processor's saved state carries its parameters, its selected room and every room's
 * label and description, and that chunks it cannot take leave all of these as they were. The
 * fixture fills a RoomFolder with a named, described studio bank, a bank with no name, and banks
 * whose file names hold spaces, dots, non-ASCII letters and XML markup characters. Most tests save
 * one processor with saveState and load that chunk into another, or back into the same one after
 * changing it, then compare. setRoomLabel and setRoomDescription without an index act on the
 * current room, so each test selects a room before giving it texts.
 */
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // Only direct PARAM children are visited; every one whose id matches gets the value, and an id
    // that matches none leaves the tree unchanged.
    void setParamValueIn (juce::XmlElement& params, const char* id, float value)
    {
        for (auto* param : params.getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                param->setAttribute ("value", value);
    }

    // Fields other than these three keep TestBankSpec's defaults; an empty name gives a bank with
    // no name of its own, which the fallback test expects to show as "Untitled Room".
    TestBankSpec namedRoom (int version, const std::string& name, const std::string& description = {})
    {
        TestBankSpec spec;
        spec.version = version;
        spec.name = name;
        spec.description = description;
        return spec;
    }

    // Room ids come from file names: these stress the state's XML form.
    const juce::String awkwardFileNames[] = {
        "Big Hall.bin",
        "v1.2 chamber.bin",
        juce::String (juce::CharPointer_UTF8 ("Kirche St. J\xc3\xbcrgen.bin")),
        "a<b>&\"c'.bin",
        "9 lives.bin",
    };

    // Each id gets its own text with an em dash and XML-special characters, so a restored text
    // that equals describe of its own id shows both that escaping round-trips and that no room got
    // another room's text.
    juce::String describe (const juce::String& id)
    {
        return "About " + id + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 with <markup> & \"quotes\""));
    }

    class RoomStateTest : public ::testing::Test
    {
    protected:
        // Each awkward bank is named with its full file name, extension included, so its name
        // differs from the label the round-trip test gives it.
        RoomStateTest()
        {
            folder.add ("studio.bin", namedRoom (3, "Studio One", "Dead and dry."));
            folder.add ("plain_room.bin", namedRoom (1, {}));

            for (const auto& name : awkwardFileNames)
                folder.add (name, namedRoom (2, name.toStdString()));
        }

        RoomFolder folder;
    };
}

// Labels are set padded with spaces and expected back trimmed; studio is selected last so that it
// is the room that plays when the state is saved.
TEST_F (RoomStateTest, RestoresParametersRoomAndEveryRoomsTexts)
{
    HalcyraAudioProcessor source;
    source.prepareToPlay (48000.0, 256);

    setParameter (source, ParameterIds::micX, 0.25f);
    setParameter (source, ParameterIds::mix, 42.5f);
    setParameter (source, ParameterIds::normalise, 1.0f);
    setParameter (source, ParameterIds::crossfadeMs, 120.0f);

    for (const auto& fileName : awkwardFileNames)
    {
        // The id is derived as the catalogue is expected to: file name without extension,
        // lowercased, e.g. "Big Hall.bin" gives "big hall".
        const auto id = juce::File (fileName).getFileNameWithoutExtension().toLowerCase();
        source.selectRoom (source.catalogue.indexOfId (id));
        // Stops the test if selecting by this id did not land on the room with that id, since
        // every later check would then look at the wrong room.
        ASSERT_EQ (source.catalogue.getRoomId (source.currentRoomIndex), id);
        source.setRoomLabel ("  Label of " + id + "  ");
        source.setRoomDescription (describe (id));
    }

    const auto studio = source.catalogue.indexOfId ("studio");
    source.selectRoom (studio);
    source.setRoomLabel ("My studio");

    const auto state = saveState (source);

    // A second processor builds its own catalogue from the same folder, so indices match those of
    // the source.
    HalcyraAudioProcessor restored;
    restored.prepareToPlay (48000.0, 256);
    loadState (restored, state);

    EXPECT_EQ (restored.currentRoomIndex, studio);
    EXPECT_EQ (restored.engine.room, restored.currentRoom.load());
    EXPECT_EQ (restored.getRoomLabel(), "My studio");
    // No description was set for studio, so this is the bank's own text coming through.
    EXPECT_EQ (restored.getRoomDescription(), "Dead and dry.");
    EXPECT_FLOAT_EQ (parameterValue (restored, ParameterIds::micX), 0.25f);
    EXPECT_FLOAT_EQ (parameterValue (restored, ParameterIds::mix), 42.5f);
    EXPECT_FLOAT_EQ (parameterValue (restored, ParameterIds::normalise), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue (restored, ParameterIds::crossfadeMs), 120.0f);

    // Each awkward room is selected in turn, since the getters only read the current room.
    for (const auto& fileName : awkwardFileNames)
    {
        const auto id = juce::File (fileName).getFileNameWithoutExtension().toLowerCase();
        restored.selectRoom (restored.catalogue.indexOfId (id));
        EXPECT_EQ (restored.getRoomLabel(), "Label of " + id);
        EXPECT_EQ (restored.getRoomDescription(), describe (id));
    }
}

// Selecting room 1 before room 0 makes sure the saved state names the built-in room by an explicit
// switch, not by the default.
TEST_F (RoomStateTest, AStateSavedOnTheBuiltInRoomKeepsTheSelectedFolderRoom)
{
    HalcyraAudioProcessor builtIn;
    builtIn.prepareToPlay (48000.0, 256);
    builtIn.selectRoom (1);
    builtIn.selectRoom (0);
    const auto state = saveState (builtIn);
    ASSERT_EQ (builtIn.parameters.state.getProperty ("roomId").toString(), "builtin");

    HalcyraAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    const auto studio = p.catalogue.indexOfId ("studio");
    p.selectRoom (studio);
    // This text is stored only in p's tree, not in the chunk, so loading must drop it.
    p.setRoomDescription ("kept");

    loadState (p, state);

    EXPECT_EQ (p.currentRoomIndex, studio);
    EXPECT_EQ (p.getRoomLabel(), "Studio One");
    EXPECT_EQ (p.getRoomDescription(), "Dead and dry.") << "the chunk's texts replace the tree's";

    // Saved again, the state names the room that plays, and a new instance plays it.
    HalcyraAudioProcessor reopened;
    // The reopened processor is never prepared, so this also checks that a room named in the state
    // is selected before preparation.
    loadState (reopened, saveState (p));
    EXPECT_EQ (reopened.currentRoomIndex, studio);
}

// Loading before prepareToPlay sets the current room but leaves engine.room null; the later
// prepareToPlay, at a different rate and block size, attaches that room and picks a valid
// position.
TEST_F (RoomStateTest, AStateRestoredBeforePreparationSelectsTheRoomWithoutPreparingTheEngine)
{
    HalcyraAudioProcessor source;
    source.selectRoom (source.catalogue.indexOfId ("studio"));
    const auto state = saveState (source);

    HalcyraAudioProcessor p;
    loadState (p, state);

    const auto studio = p.catalogue.indexOfId ("studio");
    EXPECT_EQ (p.currentRoomIndex, studio);
    ASSERT_NE (p.currentRoom.load(), nullptr);
    EXPECT_EQ (p.currentRoom.load()->name, "Studio One");
    EXPECT_EQ (p.engine.room, nullptr);

    p.prepareToPlay (44100.0, 128);
    EXPECT_EQ (p.engine.room, p.currentRoom.load());
    EXPECT_GE (p.engine.currentPosition, 0);
}

TEST_F (RoomStateTest, ForeignOrDamagedChunksChangeNothing)
{
    HalcyraAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    const auto studio = p.catalogue.indexOfId ("studio");
    p.selectRoom (studio);
    p.setRoomLabel ("Keep me");
    setParameter (p, ParameterIds::micY, 0.75f);

    const auto good = saveState (p);
    juce::MemoryBlock foreignRoot;
    // Validly framed XML, just with a root tag other than PARAMS.
    p.copyXmlToBinary (juce::XmlElement ("OTHER"), foreignRoot);

    // The whole state under a root spelt otherwise than "PARAMS".
    std::vector<juce::MemoryBlock> misspeltRoots;

    // Each copy differs from the good chunk only in the case of its root tag and in micY at 0.25,
    // so a loader that matched tags without regard to case would show up as a changed micY.
    for (const auto* tag : { "params", "Params", "PARAMs" })
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setTagName (tag);
        setParamValueIn (*xml, ParameterIds::micY, 0.25f);
        p.copyXmlToBinary (*xml, misspeltRoots.emplace_back());
    }

    std::vector<juce::MemoryBlock> chunks;
    chunks.emplace_back();                                               // empty
    chunks.emplace_back (good.getData(), 8);                             // 8 bytes
    chunks.emplace_back (good.getData(), good.getSize() / 2);            // cut in half
    chunks.push_back (foreignRoot);
    // Four magic bytes, a length field of all 0xff bytes (negative as a signed int), then nine
    // bytes of XML: 17 in all.
    chunks.emplace_back ("VC2!\xff\xff\xff\xff<PARAMS/>", 17);           // negative length
    chunks.insert (chunks.end(), misspeltRoots.begin(), misspeltRoots.end());

    // After each refused chunk the room, its label and micY must still be what they were before
    // any load.
    for (const auto& chunk : chunks)
    {
        loadState (p, chunk);
        EXPECT_EQ (p.currentRoomIndex, studio);
        EXPECT_EQ (p.getRoomLabel(), "Keep me");
        EXPECT_FLOAT_EQ (parameterValue (p, ParameterIds::micY), 0.75f);
    }

    // Refused loads must not have changed the root tag the processor itself writes.
    const auto saved = juce::AudioProcessor::getXmlFromBinary (saveState (p).getData(), (int) saveState (p).getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "PARAMS");
}

// Every parameter is moved off its saved value, then the state is loaded and each host-visible
// normalised value must equal the saved one exactly.
TEST_F (RoomStateTest, EveryParameterTakesItsSavedValueAsTheHostReadsIt)
{
    HalcyraAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    const auto state = saveState (p);
    const auto& parameters = p.getParameters();

    std::vector<float> saved;

    for (auto* parameter : parameters)
        saved.push_back (parameter->getValue());

    // Values a host's automation may leave, each held by the tree as the saved one
    // ("off", "Mid", "A", and so on) or as another value altogether.
    for (auto* parameter : parameters)
    {
        // For a discrete parameter one step is 1/(steps − 1) wide, so the nudge is 0.3 of a step,
        // e.g. 3 steps give 0.15; fmod wraps past 1, e.g. 0.9 + 0.3 becomes about 0.2.
        const auto nudge = parameter->isDiscrete() ? 0.3f / (float) (parameter->getNumSteps() - 1) : 0.3f;
        parameter->setValueNotifyingHost (std::fmod (parameter->getValue() + nudge, 1.0f));
    }

    loadState (p, state);

    // Exact equality, not near: the host must read back precisely the normalised value it saw when
    // the state was saved.
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ (parameters[(int) i]->getValue(), saved[i]) << parameters[(int) i]->getName (64);
}

TEST_F (RoomStateTest, RoomTextsFallBackToTheBankAndThenToDefaults)
{
    HalcyraAudioProcessor p;
    // A fresh processor plays the built-in room and shows that room's own label without any stored
    // text.
    EXPECT_EQ (p.getRoomLabel(), "dEchorate - Ceiling + 4 walls");

    p.selectRoom (p.catalogue.indexOfId ("plain_room"));
    EXPECT_EQ (p.getRoomLabel(), "Untitled Room");
    EXPECT_EQ (p.getRoomDescription(), "");

    // A label of only spaces is not stored as an override, so the room falls back to its bank
    // name, or here to the default as the bank has none.
    p.setRoomLabel ("   ");
    EXPECT_EQ (p.getRoomLabel(), "Untitled Room");

    p.selectRoom (p.catalogue.indexOfId ("studio"));
    p.setRoomLabel ("Renamed");
    EXPECT_EQ (p.getRoomLabel(), "Renamed");
    // The same clearing on a named bank brings back the bank's name rather than the default.
    p.setRoomLabel (" ");
    EXPECT_EQ (p.getRoomLabel(), "Studio One");
}

// setRoomDescription with an index writes one property for that room only, trimmed, and ignores
// indices outside the catalogue.
TEST_F (RoomStateTest, ADescriptionGoesToTheRoomItIsStoredForAndNowhereElse)
{
    HalcyraAudioProcessor p;
    const auto studio = p.catalogue.indexOfId ("studio");
    const auto before = p.parameters.state.getNumProperties();

    p.setRoomDescription (studio, "  Treated since.  ");
    EXPECT_EQ (p.getRoomDescription(), p.getCurrentRoomOrEmpty().description) << "the current room is untouched";

    // Both neighbours of the valid range, -1 and the entry count, must add no property.
    for (const auto outside : { -1, (int) p.catalogue.entries.size() })
        p.setRoomDescription (outside, "lost");

    EXPECT_EQ (p.parameters.state.getNumProperties(), before + 1) << "only the studio's text is stored";

    p.selectRoom (studio);
    // The stored text comes back trimmed once its room is current.
    EXPECT_EQ (p.getRoomDescription(), "Treated since.");
}

// Ids differing only by a space and an underscore, with dots, markup characters or a non-ASCII
// letter must still give keys that are valid XML attribute names and never collide, between rooms
// or between a room's label and its description.
TEST (RoomTextKeys, AreValidXmlNamesAndDistinctPerRoom)
{
    const juce::String ids[] = { "builtin", "big hall", "big_hall", "x.y", "<&>", juce::String (juce::CharPointer_UTF8 ("\xc3\xbc")) };

    juce::StringArray keys;

    for (const auto& id : ids)
    {
        for (const auto& key : { HalcyraAudioProcessor::roomLabelKey (id), HalcyraAudioProcessor::roomDescriptionKey (id) })
        {
            EXPECT_TRUE (juce::XmlElement::isValidXmlName (key.toString())) << key.toString();
            keys.addIfNotAlreadyThere (key.toString());
        }
    }

    // Six ids with two keys each must give twelve distinct keys.
    EXPECT_EQ (keys.size(), 2 * (int) std::size (ids));
}
