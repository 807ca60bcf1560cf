/*
 * Tests how the main editor shows and follows the processor's room. Two static text builders, for
 * the status line and the room facts, are tested first. The EditorSyncTest cases then open the
 * editor, pick rooms through the room box and tick the editor through the probe. Room box ids are
 * the catalogue index plus one, and source box ids are the source parameter value plus one, so a
 * failed load puts id 1 back and source value 5 shows as id 6. Changes made on the processor side
 * reach the controls only at the next tick.
 */
#include "EditorSyncFixture.h"
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ParameterRecorder.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // The separators that the expected status and facts strings below are built with.
    const juce::String dot (juce::CharPointer_UTF8 ("   \xc2\xb7   "));
    const juce::String times (juce::CharPointer_UTF8 (" \xc3\x97 "));
}

//==============================================================================
TEST (HalcyraAudioProcessorEditorTexts, StatusLineShowsDistancePreDelaySpotAndGlide)
{
    RoomBank room;
    room.loaded = true;
    room.speedOfSound = 343.0f;

    struct Case { float speed, distance; int spot; bool gliding; juce::String expected; };
    // Pre-delay is distance over speed: 3.43 m at 343 m/s gives 10.0 ms, and 2 m gives 5.8 ms. A
    // spot of -1 drops the mic part, and gliding appends the moving text. Speeds of 0 and 0.25
    // both give 500.0 ms for 0.5 m, so speeds below 1 m/s count as 1 m/s.
    const Case cases[] = {
        { 343.0f, 3.43f, 12, true, "3.43 m to source" + dot + "pre-delay 10.0 ms" + dot + "mic #12" + dot + "moving..." },
        { 343.0f, 0.0f, -1, false, "0.00 m to source" + dot + "pre-delay 0.0 ms" },
        { 343.0f, 2.0f, 0, false, "2.00 m to source" + dot + "pre-delay 5.8 ms" + dot + "mic #0" },
        { 0.0f, 0.5f, 3, false, "0.50 m to source" + dot + "pre-delay 500.0 ms" + dot + "mic #3" },
        { 0.25f, 0.5f, -1, true, "0.50 m to source" + dot + "pre-delay 500.0 ms" + dot + "moving..." },
    };

    for (const auto& c : cases)
    {
        room.speedOfSound = c.speed;
        EXPECT_EQ (HalcyraAudioProcessorEditor::makeStatusText (room, c.distance, c.spot, c.gliding, {}), c.expected);
    }

    // With an unloaded bank and an error string, only the error is shown; distance, spot and glide
    // are ignored.
    EXPECT_EQ (HalcyraAudioProcessorEditor::makeStatusText (RoomBank(), 1.0f, 2, true, "roombank.bin is not embedded"),
               "room bank failed to load: roombank.bin is not embedded");
}

TEST (HalcyraAudioProcessorEditorTexts, RoomFactsGiveSizeResponseLengthAndCounts)
{
    HalcyraAudioProcessor processor;
    EXPECT_EQ (HalcyraAudioProcessorEditor::makeRoomFactsText (processor.getCurrentRoomOrEmpty()),
               "5.7" + times + "5.8" + times + "2.4 m\nRT 0.42 s" + dot + "30 mic spots" + dot + "7 sources");

    TestBankSpec small;
    small.numPositions = 1;
    small.numSources = 1;
    small.irLength = 4800;
    // 4800 samples read as RT 0.10 s. The source count takes the singular at 1, but the mic spot
    // count keeps the plural.
    EXPECT_EQ (HalcyraAudioProcessorEditor::makeRoomFactsText (makeLoadedBank (small)),
               "4.0" + times + "3.0" + times + "2.5 m\nRT 0.10 s" + dot + "1 mic spots" + dot + "1 source");

    small.sampleRate = 0;
    small.irLength = 3;
    // With the rate zeroed, 3 samples read as RT 3.00 s, so a zero rate counts as one sample per
    // second.
    EXPECT_EQ (HalcyraAudioProcessorEditor::makeRoomFactsText (makeLoadedBank (small)),
               "4.0" + times + "3.0" + times + "2.5 m\nRT 3.00 s" + dot + "1 mic spots" + dot + "1 source");
}

//==============================================================================
TEST_F (EditorSyncTest, ShowsTheBuiltInRoomWhenOpened)
{
    open();
    inspector->tick();

    EXPECT_EQ (inspector->shownRoomIndex(), 0);
    EXPECT_EQ (inspector->roomNameLabel().getText(), processor->getRoomLabel());
    EXPECT_EQ (inspector->descriptionEditor().getText(), processor->getRoomDescription());
    EXPECT_EQ (inspector->roomInfoLabel().getText(), HalcyraAudioProcessorEditor::makeRoomFactsText (*processor->currentRoom));
    EXPECT_EQ (sourceItems(), juce::StringArray ({ "A", "B", "C", "D", "E", "F", "G" }));
    EXPECT_FALSE (inspector->heightBox().isVisible());
    EXPECT_TRUE (inspector->statusLabel().getText().startsWith ("0.00 m to source"));
}

TEST_F (EditorSyncTest, ChoosingARoomSwitchesTheProcessorAndEveryControlFollows)
{
    open();
    inspector->roomBox().setSelectedId (layers + 1, juce::sendNotificationSync);

    EXPECT_EQ (processor->currentRoomIndex, layers);
    EXPECT_EQ (inspector->shownRoomIndex(), layers);
    EXPECT_EQ (inspector->roomNameLabel().getText(), "Layered Hall");
    EXPECT_EQ (inspector->descriptionEditor().getText(), "Three layers of spots.");
    EXPECT_TRUE (inspector->heightBox().isVisible());
    EXPECT_EQ (sourceItems(), juce::StringArray ({ "A", "B", "C", "D", "E", "F", "G", "H", "I" }));
    EXPECT_TRUE (inspector->roomInfoLabel().getText().endsWith ("6 mic spots" + dot + "9 sources"));
    // Opening the height column moves the mix slider 100 px to the right, from 112 to 212.
    EXPECT_EQ (inspector->controls().at ("mixSlider")->getX(), 212);   // the HEIGHT column opened

    // Back to the built-in room: the column closes again.
    inspector->roomBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (inspector->heightBox().isVisible());
    EXPECT_EQ (inspector->controls().at ("mixSlider")->getX(), 112);
}

TEST_F (EditorSyncTest, ARoomThatCannotLoadPutsTheSelectionBack)
{
    // The file is written from a valid spec and then overwritten with text, giving a catalogue
    // entry that fails to load.
    folder.add ("broken.bin", layeredRoom()).replaceWithText ("not a bank");
    // The processor is rebuilt so its catalogue picks up the new file.
    processor = std::make_unique<HalcyraAudioProcessor>();
    const auto broken = processor->catalogue.indexOfId ("broken");
    ASSERT_GT (broken, 0);
    open();

    // The failed load leaves index 0 current and puts the box back on id 1.
    inspector->roomBox().setSelectedId (broken + 1, juce::sendNotificationSync);
    EXPECT_EQ (processor->currentRoomIndex, 0);
    EXPECT_EQ (inspector->roomBox().getSelectedId(), 1);
}

TEST_F (EditorSyncTest, ARestoredStateIsPickedUpByTheNextTick)
{
    HalcyraAudioProcessor other;
    other.selectRoom (other.catalogue.indexOfId ("layers"));
    other.setRoomLabel ("Restored Hall");
    setParameter (other, ParameterIds::source, 5.0f);
    const auto state = saveState (other);

    open();
    // The state is loaded after the editor is open, so the controls change only at the tick that
    // follows.
    loadState (*processor, state);
    inspector->tick();

    EXPECT_EQ (inspector->roomBox().getSelectedId(), layers + 1);
    EXPECT_EQ (inspector->roomNameLabel().getText(), "Restored Hall");
    EXPECT_EQ (sourceItems().size(), 9);
    EXPECT_EQ (inspector->sourceBox().getSelectedId(), 6);
    EXPECT_TRUE (inspector->heightBox().isVisible());
    EXPECT_TRUE (inspector->roomInfoLabel().getText().endsWith ("9 sources"));
}

TEST_F (EditorSyncTest, TheSourceBoxWritesWithoutAGestureAndFollowsTheParameter)
{
    processor->selectRoom (layers);
    open();
    // Records parameter events so the test can see what the box writes.
    ParameterRecorder host (*processor);

    inspector->sourceBox().setSelectedId (3, juce::sendNotificationSync);
    // Only a source value change is recorded, with no gesture events around it.
    EXPECT_EQ (host.eventNames(), (std::vector<std::string> { "source" }));
    EXPECT_EQ (parameterValue (*processor, ParameterIds::source), 2.0f);

    // The ninth source is beyond the parameter's range: it stops at H.
    inspector->sourceBox().setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (parameterValue (*processor, ParameterIds::source), 7.0f);
    // The tick brings the box to the clamped value 7, which is id 8.
    inspector->tick();
    EXPECT_EQ (inspector->sourceBox().getSelectedId(), 8);

    // A host's change reaches the box at the next tick, without a write back.
    host.events.clear();
    setParameter (*processor, ParameterIds::source, 1.0f);
    inspector->tick();
    EXPECT_EQ (inspector->sourceBox().getSelectedId(), 2);
    // The single event is the test's own write; the box does not write the value back.
    EXPECT_EQ (host.events.size(), 1u);
}

TEST_F (EditorSyncTest, AFailedBuiltInRoomShowsItsErrorAndAnEmptyRoom)
{
    // With no current room and an error string set, the editor falls back to an empty room: the
    // single source A, no facts text and the default name.
    processor->currentRoom = nullptr;
    processor->roomLoadError = "roombank.bin is not embedded";
    open();
    inspector->tick();

    EXPECT_EQ (inspector->statusLabel().getText(), "room bank failed to load: roombank.bin is not embedded");
    EXPECT_TRUE (inspector->roomInfoLabel().getText().isEmpty());
    EXPECT_EQ (sourceItems(), juce::StringArray ({ "A" }));
    EXPECT_EQ (inspector->sourceBox().getSelectedId(), 1);
    EXPECT_FALSE (inspector->heightBox().isVisible());
    EXPECT_EQ (inspector->roomNameLabel().getText(), "Untitled Room");
    // The room box still lists every catalogue entry, so a working room can be chosen.
    EXPECT_EQ (inspector->roomBox().getNumItems(), (int) processor->catalogue.entries.size());

    // Choosing a room that loads brings the picture back.
    inspector->roomBox().setSelectedId (layers + 1, juce::sendNotificationSync);
    inspector->tick();
    EXPECT_TRUE (inspector->statusLabel().getText().contains ("m to source"));
}

