#include "HalcyraAudioProcessor.h"
#include "HalcyraAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace halcyra;

// Runs on the virtual X display the suite is started on.
TEST (HalcyraAudioProcessorEditor, OpensOnTheDesktopWithTheRoomViewFillingIt)
{
    HalcyraAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.hasEditor());

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    EXPECT_TRUE (editor->isOnDesktop());

    auto& roomView = dynamic_cast<HalcyraAudioProcessorEditor&> (*editor).getRoomView();
    EXPECT_TRUE (roomView.isVisible());
    EXPECT_EQ (roomView.getBounds(), editor->getLocalBounds());

    editor->setSize (700, 500);
    EXPECT_EQ (roomView.getBounds(), editor->getLocalBounds());

    editor->removeFromDesktop();
    processor.editorBeingDeleted (editor.get());
}
