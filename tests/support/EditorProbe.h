/*
 * Exposes an editor's private controls, layout rectangles and timer work to tests by reading
 * HalcyraAudioProcessorEditor's members directly. The probe holds only a reference, so it must not
 * outlive the editor it was made for. The control accessors return references to live members,
 * while the area getters and shownRoomIndex return copies of the current values.
 */
#pragma once

#include "HalcyraAudioProcessorEditor.h"

#include <map>
#include <string>

namespace halcyra
{

/** The tests' view of an editor's controls, which the editor keeps private. */
struct EditorProbe
{
    explicit EditorProbe (HalcyraAudioProcessorEditor& editorToInspect) : editor (editorToInspect) {}

    /** Every control by its member name. */
    std::map<std::string, juce::Component*> controls() const
    {
        // Built afresh on each call; the pointers refer to the editor's own members and stay valid
        // only as long as the editor does.
        auto& e = editor;
        return { { "roomView", &e.roomView }, { "roomBox", &e.roomBox }, { "roomCaption", &e.roomCaption },
                 { "roomNameLabel", &e.roomNameLabel }, { "roomInfoLabel", &e.roomInfoLabel },
                 { "descriptionCaption", &e.descriptionCaption }, { "descriptionEditor", &e.descriptionEditor },
                 { "sourceBox", &e.sourceBox }, { "heightBox", &e.heightBox }, { "mixSlider", &e.mixSlider },
                 { "outputSlider", &e.outputSlider }, { "glideSlider", &e.glideSlider },
                 { "sourceCaption", &e.sourceCaption }, { "heightCaption", &e.heightCaption },
                 { "mixCaption", &e.mixCaption }, { "outputCaption", &e.outputCaption },
                 { "glideCaption", &e.glideCaption }, { "normaliseButton", &e.normaliseButton },
                 { "statusLabel", &e.statusLabel }, { "filePlayer", &e.filePlayer } };
    }

    // Copies of the regions the editor has laid out, as they stand when called.
    juce::Rectangle<int> headerArea() const { return editor.headerArea; }
    juce::Rectangle<int> sideArea() const   { return editor.sideArea; }
    juce::Rectangle<int> footerArea() const { return editor.footerArea; }

    juce::ComboBox& roomBox() const             { return editor.roomBox; }
    juce::ComboBox& sourceBox() const           { return editor.sourceBox; }
    juce::ComboBox& heightBox() const           { return editor.heightBox; }
    juce::Label& roomNameLabel() const          { return editor.roomNameLabel; }
    juce::Label& roomInfoLabel() const          { return editor.roomInfoLabel; }
    juce::Label& statusLabel() const            { return editor.statusLabel; }
    juce::TextEditor& descriptionEditor() const { return editor.descriptionEditor; }
    juce::Slider& mixSlider() const             { return editor.mixSlider; }
    juce::ToggleButton& normaliseButton() const { return editor.normaliseButton; }
    RoomView& roomView() const                  { return editor.roomView; }
    FilePlayerPanel& filePlayer() const         { return editor.filePlayer; }
    int shownRoomIndex() const                  { return editor.shownRoomIndex; }
    bool hasLogo() const                        { return editor.logo.isValid(); }
    // Runs the editor's timer callback at once, so a test can step its periodic updates without
    // waiting on a real timer.
    void tick() const                           { editor.timerCallback(); }

    // Public, so tests can reach anything else the editor exposes.
    HalcyraAudioProcessorEditor& editor;
};

} // namespace halcyra
