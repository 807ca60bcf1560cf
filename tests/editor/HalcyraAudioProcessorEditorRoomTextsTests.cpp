#include "EditorSyncFixture.h"
#include "HalcyraAudioProcessor.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace halcyra;
using namespace halcyra::test;

// The room's name and description as the user edits them: each room keeps its own,
// through ticks, room changes, closed windows and saved states.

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
