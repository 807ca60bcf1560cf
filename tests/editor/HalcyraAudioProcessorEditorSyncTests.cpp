#include "EditorProbe.h"
#include "EditorTestSupport.h"
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ParameterRecorder.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"

#include <gtest/gtest.h>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    const juce::String dot (juce::CharPointer_UTF8 ("   \xc2\xb7   "));
    const juce::String times (juce::CharPointer_UTF8 (" \xc3\x97 "));

    /** A folder room with three layers and nine sources, named "Layered Hall". */
    TestBankSpec layeredRoom()
    {
        TestBankSpec spec;
        spec.name = "Layered Hall";
        spec.description = "Three layers of spots.";
        spec.numPositions = 6;
        spec.numSources = 9;
        spec.numHeights = 3;
        spec.positionHeight = { 0, 0, 1, 1, 2, 2 };
        return spec;
    }

    class EditorSyncTest : public ::testing::Test
    {
    protected:
        EditorSyncTest()
        {
            folder.add ("layers.bin", layeredRoom());
            processor = std::make_unique<HalcyraAudioProcessor>();
            layers = processor->catalogue.indexOfId ("layers");
        }

        void open()
        {
            editor.reset (dynamic_cast<HalcyraAudioProcessorEditor*> (processor->createEditorIfNeeded()));
            ASSERT_NE (editor, nullptr);
            inspector = std::make_unique<EditorProbe> (*editor);
        }

        void onDesktop()
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        /** Types into the name label as a user does, and finishes the edit. */
        void typeName (const juce::String& text)
        {
            auto& label = inspector->roomNameLabel();
            label.showEditor();
            ASSERT_NE (label.getCurrentTextEditor(), nullptr);
            label.getCurrentTextEditor()->setText (text, false);
            label.hideEditor (false);
        }

        juce::StringArray sourceItems() const
        {
            juce::StringArray items;

            for (int i = 0; i < inspector->sourceBox().getNumItems(); ++i)
                items.add (inspector->sourceBox().getItemText (i));

            return items;
        }

        RoomFolder folder;
        std::unique_ptr<HalcyraAudioProcessor> processor;
        std::unique_ptr<HalcyraAudioProcessorEditor> editor;
        std::unique_ptr<EditorProbe> inspector;
        int layers = -1;
    };
}

//==============================================================================
TEST (HalcyraAudioProcessorEditorTexts, StatusLineShowsDistancePreDelaySpotAndGlide)
{
    RoomBank room;
    room.loaded = true;
    room.speedOfSound = 343.0f;

    struct Case { float speed, distance; int spot; bool gliding; juce::String expected; };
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
    EXPECT_EQ (HalcyraAudioProcessorEditor::makeRoomFactsText (makeLoadedBank (small)),
               "4.0" + times + "3.0" + times + "2.5 m\nRT 0.10 s" + dot + "1 mic spots" + dot + "1 source");

    small.sampleRate = 0;
    small.irLength = 3;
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
    EXPECT_EQ (inspector->controls().at ("mixSlider")->getX(), 212);   // the HEIGHT column opened

    // Back to the built-in room: the column closes again.
    inspector->roomBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (inspector->heightBox().isVisible());
    EXPECT_EQ (inspector->controls().at ("mixSlider")->getX(), 112);
}

TEST_F (EditorSyncTest, ARoomThatCannotLoadPutsTheSelectionBack)
{
    folder.add ("broken.bin", layeredRoom()).replaceWithText ("not a bank");
    processor = std::make_unique<HalcyraAudioProcessor>();
    const auto broken = processor->catalogue.indexOfId ("broken");
    ASSERT_GT (broken, 0);
    open();

    inspector->roomBox().setSelectedId (broken + 1, juce::sendNotificationSync);
    EXPECT_EQ (processor->currentRoomIndex, 0);
    EXPECT_EQ (inspector->roomBox().getSelectedId(), 1);
}

TEST_F (EditorSyncTest, RenamedAndDescribedRoomsKeepTheirTextsPerRoomAndInTheState)
{
    open();
    onDesktop();

    typeName ("  Tracking Room  ");
    EXPECT_EQ (processor->getRoomLabel(), "Tracking Room");
    EXPECT_EQ (inspector->roomNameLabel().getText(), "Tracking Room");

    auto& description = inspector->descriptionEditor();
    description.grabKeyboardFocus();
    ASSERT_TRUE (description.hasKeyboardFocus (true));
    description.setText ("Drums at the window.\nBass by the door.", false);
    inspector->tick();
    EXPECT_EQ (description.getText(), "Drums at the window.\nBass by the door.");   // left alone while focused
    inspector->descriptionEditor().giveAwayKeyboardFocus();
    dispatchPendingMessages();
    EXPECT_EQ (processor->getRoomDescription(), "Drums at the window.\nBass by the door.");

    // Another room has texts of its own; coming back brings these again.
    inspector->roomBox().setSelectedId (layers + 1, juce::sendNotificationSync);
    EXPECT_EQ (inspector->roomNameLabel().getText(), "Layered Hall");
    typeName ("Upstairs");
    inspector->roomBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (inspector->roomNameLabel().getText(), "Tracking Room");
    EXPECT_EQ (inspector->descriptionEditor().getText(), "Drums at the window.\nBass by the door.");

    // A fresh instance restored from the state shows them too.
    const auto state = saveState (*processor);
    editor.reset();

    HalcyraAudioProcessor restored;
    loadState (restored, state);
    EXPECT_EQ (restored.getRoomLabel(), "Tracking Room");
    EXPECT_EQ (restored.getRoomDescription(), "Drums at the window.\nBass by the door.");
    restored.selectRoom (restored.catalogue.indexOfId ("layers"));
    EXPECT_EQ (restored.getRoomLabel(), "Upstairs");
}

TEST_F (EditorSyncTest, ARestoredStateIsPickedUpByTheNextTick)
{
    HalcyraAudioProcessor other;
    other.selectRoom (other.catalogue.indexOfId ("layers"));
    other.setRoomLabel ("Restored Hall");
    setParameter (other, ParameterIds::source, 5.0f);
    const auto state = saveState (other);

    open();
    loadState (*processor, state);
    inspector->tick();

    EXPECT_EQ (inspector->roomBox().getSelectedId(), layers + 1);
    EXPECT_EQ (inspector->roomNameLabel().getText(), "Restored Hall");
    EXPECT_EQ (sourceItems().size(), 9);
    EXPECT_EQ (inspector->sourceBox().getSelectedId(), 6);
    EXPECT_TRUE (inspector->heightBox().isVisible());
    EXPECT_TRUE (inspector->roomInfoLabel().getText().endsWith ("9 sources"));
}

TEST_F (EditorSyncTest, EditsInProgressAreLeftAloneUntilTheRoomChanges)
{
    open();
    onDesktop();
    auto& label = inspector->roomNameLabel();

    label.showEditor();
    label.getCurrentTextEditor()->setText ("Half typed", false);
    processor->setRoomLabel ("Changed elsewhere");
    inspector->tick();
    EXPECT_TRUE (label.isBeingEdited());
    EXPECT_EQ (label.getCurrentTextEditor()->getText(), "Half typed");

    // A room change closes the edit without storing it.
    processor->selectRoom (layers);
    inspector->tick();
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (label.getText(), "Layered Hall");
    processor->selectRoom (0);
    EXPECT_EQ (processor->getRoomLabel(), "Changed elsewhere");

    // A room change from elsewhere stores the focused description for the room it was
    // typed for and shows the new room's; the focus leaving later stores nothing more.
    inspector->tick();
    auto& description = inspector->descriptionEditor();
    description.grabKeyboardFocus();
    description.setText ("Typed while switching", false);
    processor->selectRoom (layers);
    inspector->tick();
    EXPECT_EQ (description.getText(), "Three layers of spots.");
    description.giveAwayKeyboardFocus();
    dispatchPendingMessages();
    EXPECT_EQ (processor->getRoomDescription(), "Three layers of spots.");
    processor->selectRoom (0);
    EXPECT_EQ (processor->getRoomDescription(), "Typed while switching");
}

TEST_F (EditorSyncTest, TheSourceBoxWritesWithoutAGestureAndFollowsTheParameter)
{
    processor->selectRoom (layers);
    open();
    ParameterRecorder host (*processor);

    inspector->sourceBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (host.eventNames(), (std::vector<std::string> { "source" }));
    EXPECT_EQ (parameterValue (*processor, ParameterIds::source), 2.0f);

    // The ninth source is beyond the parameter's range: it stops at H.
    inspector->sourceBox().setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (parameterValue (*processor, ParameterIds::source), 7.0f);
    inspector->tick();
    EXPECT_EQ (inspector->sourceBox().getSelectedId(), 8);

    // A host's change reaches the box at the next tick, without a write back.
    host.events.clear();
    setParameter (*processor, ParameterIds::source, 1.0f);
    inspector->tick();
    EXPECT_EQ (inspector->sourceBox().getSelectedId(), 2);
    EXPECT_EQ (host.events.size(), 1u);
}

TEST_F (EditorSyncTest, AFailedBuiltInRoomShowsItsErrorAndAnEmptyRoom)
{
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
    EXPECT_EQ (inspector->roomBox().getNumItems(), (int) processor->catalogue.entries.size());

    // Choosing a room that loads brings the picture back.
    inspector->roomBox().setSelectedId (layers + 1, juce::sendNotificationSync);
    inspector->tick();
    EXPECT_TRUE (inspector->statusLabel().getText().contains ("m to source"));
}

TEST_F (EditorSyncTest, AnyTextIsStoredShownAndRestoredUnchanged)
{
    const juce::String texts[] = {
        {},
        juce::String::repeatedString ("abcdefghij", 1000),
        juce::String (juce::CharPointer_UTF8 ("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb9\xd8\xa7\xd9\x84\xd9\x85")),  // Hebrew and Arabic
        juce::String (juce::CharPointer_UTF8 ("bell\x07 escape\x1b null-ish\x01 tab\tend")),
        juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9 <&> \"quoted\" 'single' \xe2\x80\xae reversed")),
    };

    open();
    onDesktop();

    for (const auto& text : texts)
    {
        typeName (text);
        auto& description = inspector->descriptionEditor();
        description.grabKeyboardFocus();
        description.setText (text, false);
        inspector->descriptionEditor().giveAwayKeyboardFocus();
        dispatchPendingMessages();
        inspector->tick();
        renderComponent (*editor);

        HalcyraAudioProcessor restored;
        loadState (restored, saveState (*processor));

        const auto stored = text.trim();
        EXPECT_EQ (restored.getRoomLabel(), stored.isEmpty() ? processor->getCurrentRoomOrEmpty().name : stored) << text.length();
        EXPECT_EQ (restored.getRoomDescription(), stored.isEmpty() ? processor->getCurrentRoomOrEmpty().description : stored) << text.length();
        EXPECT_EQ (inspector->roomNameLabel().getText(), restored.getRoomLabel());
    }
}

TEST_F (EditorSyncTest, EditsSurviveATickBeforeTheirCommitAndAClosedWindow)
{
    open();
    onDesktop();
    auto& description = inspector->descriptionEditor();

    // JUCE delivers the focus loss as a message: a tick that comes first keeps the text.
    description.grabKeyboardFocus();
    description.setText ("Left the field", false);
    description.giveAwayKeyboardFocus();
    inspector->tick();
    EXPECT_EQ (description.getText(), "Left the field");
    dispatchPendingMessages();
    EXPECT_EQ (processor->getRoomDescription(), "Left the field");

    // Closing the window in the middle of an edit keeps what was typed.
    auto& label = inspector->roomNameLabel();
    label.showEditor();
    label.getCurrentTextEditor()->setText ("Typed then closed", false);
    description.grabKeyboardFocus();
    description.setText ("Also typed then closed", false);
    editor.reset();

    EXPECT_EQ (processor->getRoomLabel(), "Typed then closed");
    EXPECT_EQ (processor->getRoomDescription(), "Also typed then closed");
}

TEST_F (EditorSyncTest, EachRoomKeepsItsOwnDescriptionWhateverItsLineEnds)
{
    // What a bank holds, and what JUCE's text editor holds of it: "\r\n" becomes "\n".
    struct Case { const char* id; juce::String inBank, inEditor; };
    const Case cases[] = {
        { "windows", "Drums by the window.\r\nBass by the door.\r\n\r\nTiled floor.",
                     "Drums by the window.\nBass by the door.\n\nTiled floor." },
        { "classic-mac", "Old line ends.\rSecond line.", "Old line ends.\rSecond line." },
        { "unicode", juce::String (juce::CharPointer_UTF8 ("B\xc3\xa9ton \xe2\x80\x94 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x8e\xb9")),
                     juce::String (juce::CharPointer_UTF8 ("B\xc3\xa9ton \xe2\x80\x94 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x8e\xb9")) },
        { "plain", "A plain room.", "A plain room." },
    };

    // Two rooms per case: the second's description starts with "Next door. ".
    for (const auto& c : cases)
    {
        TestBankSpec spec;
        spec.description = c.inBank.toStdString();
        folder.add (juce::String (c.id) + "-first.bin", spec);
        spec.description = ("Next door. " + c.inBank).toStdString();
        folder.add (juce::String (c.id) + "-second.bin", spec);
    }

    const auto stored = [this] (const juce::String& roomId)
    {
        return processor->parameters.state.getProperty (HalcyraAudioProcessor::roomDescriptionKey (roomId)).toString();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        processor = std::make_unique<HalcyraAudioProcessor>();
        const auto firstId = juce::String (c.id) + "-first", secondId = juce::String (c.id) + "-second";
        const auto first = processor->catalogue.indexOfId (firstId), second = processor->catalogue.indexOfId (secondId);
        ASSERT_GT (first, 0);
        ASSERT_GT (second, 0);
        open();
        onDesktop();
        auto& description = inspector->descriptionEditor();

        // Shown for its room, and left alone by the timer: a selection survives its ticks.
        inspector->roomBox().setSelectedId (first + 1, juce::sendNotificationSync);
        EXPECT_EQ (description.getText(), c.inEditor);
        const juce::Range<int> everything (0, description.getTotalNumChars());
        description.setHighlightedRegion (everything);

        for (int i = 0; i < 3; ++i)
            inspector->tick();

        EXPECT_EQ (description.getHighlightedRegion(), everything) << "the text was set again, dropping the selection";
        EXPECT_EQ (description.getText(), c.inEditor);

        // Another room shows its own description; merely showing one stores nothing.
        inspector->roomBox().setSelectedId (second + 1, juce::sendNotificationSync);
        EXPECT_EQ (description.getText(), "Next door. " + c.inEditor);
        EXPECT_TRUE (stored (firstId).isEmpty());

        // An edit committed by the focus leaving lands in its room, and the stored
        // (trimmed) text comes back at the next tick.
        description.grabKeyboardFocus();
        description.moveCaretToEnd();
        description.insertTextAtCaret (" Edited.  ");
        description.giveAwayKeyboardFocus();
        dispatchPendingMessages();
        EXPECT_EQ (stored (secondId), "Next door. " + c.inEditor + " Edited.");
        inspector->tick();
        EXPECT_EQ (description.getText(), "Next door. " + c.inEditor + " Edited.");

        // An edit not yet committed goes to the room it was typed for when another room
        // is chosen, and the new room's description replaces it on screen.
        description.grabKeyboardFocus();
        description.moveCaretToEnd();
        description.insertTextAtCaret (" Half typed.");
        inspector->roomBox().setSelectedId (first + 1, juce::sendNotificationSync);
        EXPECT_EQ (stored (secondId), "Next door. " + c.inEditor + " Edited. Half typed.");
        EXPECT_EQ (description.getText(), c.inEditor);
        EXPECT_TRUE (stored (firstId).isEmpty());

        // An edit not yet committed when the window closes goes to its room.
        description.moveCaretToEnd();
        description.insertTextAtCaret (" Closed.");
        editor.reset();
        EXPECT_EQ (stored (firstId), c.inEditor + " Closed.");
        EXPECT_EQ (stored (secondId), "Next door. " + c.inEditor + " Edited. Half typed.");

        // Every room's text survives a saved and restored state unchanged.
        HalcyraAudioProcessor restored;
        loadState (restored, saveState (*processor));

        for (int room = 0; room < (int) processor->catalogue.entries.size(); ++room)
        {
            processor->selectRoom (room);
            restored.selectRoom (room);
            EXPECT_EQ (restored.getRoomDescription(), processor->getRoomDescription()) << processor->catalogue.getRoomId (room);
        }
    }
}
