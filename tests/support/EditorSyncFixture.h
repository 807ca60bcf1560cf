/*
 * Test fixture for the processor's editor. The constructor writes a three-layer room into a
 * RoomFolder, then makes the processor and records the catalogue index of "layers". Tests must
 * call open() before any helper that reads inspector, and call onDesktop() only after open().
 */
#pragma once

#include "EditorProbe.h"
#include "EditorTestSupport.h"
#include "HalcyraAudioProcessor.h"
#include "RoomFolder.h"

#include <gtest/gtest.h>

namespace halcyra::test
{

/** A folder room with three layers and nine sources, named "Layered Hall". */
inline TestBankSpec layeredRoom()
{
    TestBankSpec spec;
    spec.name = "Layered Hall";
    spec.description = "Three layers of spots.";
    spec.numPositions = 6;
    spec.numSources = 9;
    spec.numHeights = 3;
    // There is one height index per position, so six entries, with two positions on each of the
    // three heights.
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
        // On a null editor this returns from open() at once, so inspector stays unset.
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
        // Passing false keeps the typed text rather than discarding it, so the label takes it as
        // it would a user's finished edit.
        label.hideEditor (false);
    }

    juce::StringArray sourceItems() const
    {
        juce::StringArray items;

        for (int i = 0; i < inspector->sourceBox().getNumItems(); ++i)
            items.add (inspector->sourceBox().getItemText (i));

        return items;
    }

    // Members are destroyed in reverse order: inspector goes before the editor it refers to, and
    // the editor before the processor.
    RoomFolder folder;
    std::unique_ptr<HalcyraAudioProcessor> processor;
    std::unique_ptr<HalcyraAudioProcessorEditor> editor;
    std::unique_ptr<EditorProbe> inspector;
    int layers = -1;
};
} // namespace halcyra::test
