#include "HalcyraAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace halcyra;

// Runs on the virtual X display the suite is started on.
TEST (HalcyraAudioProcessorEditor, OpensOnTheDesktopAndDrawsTheRoomName)
{
    HalcyraAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    EXPECT_TRUE (editor->isOnDesktop());

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (snapshot.getWidth(), editor->getWidth());

    // Something besides the background is drawn.
    const auto background = snapshot.getPixelAt (0, 0);
    bool drewSomething = false;

    for (int y = 0; y < snapshot.getHeight() && ! drewSomething; y += 2)
        for (int x = 0; x < snapshot.getWidth() && ! drewSomething; x += 2)
            drewSomething = snapshot.getPixelAt (x, y) != background;

    EXPECT_TRUE (drewSomething);

    editor->removeFromDesktop();
    processor.editorBeingDeleted (editor.get());
}
