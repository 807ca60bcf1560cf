#pragma once

#include "FilePlayerPanel.h"
#include "RoomLookAndFeel.h"
#include "RoomView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyra
{

class HalcyraAudioProcessor;
struct RoomBank;

/** The plug-in window: a header with the logo, the title and the room selector; a side
    panel with the room's name, facts and description; the room view with its status
    line; a footer with the source and height selectors, the mix, output and glide
    knobs and the normalise switch; and, in the standalone app only, the source player
    along the bottom.

    It follows the processor by polling: a 30 Hz timer repaints the room view, picks up
    a room change from anywhere (the room list, a restored state), mirrors the source,
    the room's name and description into their controls and rebuilds the status line.
    Every write into a control is made without notification, so the controls' callbacks
    fire only for the user's own edits. A description is stored when the user leaves its
    field; one still being typed when another room is shown, or when the window closes,
    is stored then, for the room it was typed for.

    Message thread only; reads the processor's atomics and current room without a lock.
    The processor outlives its editor. */
class HalcyraAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                          private juce::Timer
{
public:
    explicit HalcyraAudioProcessorEditor (HalcyraAudioProcessor& processorToEdit);
    ~HalcyraAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Brings every control that depends on the room up to date: the room list's
        selection, the source list, the HEIGHT column, the name, the description, the
        room facts, the room view's bounds and the layout. */
    void refreshRoomInfo();

    /** The status line for a room: distance, pre-delay, the audible spot (when there is
        one) and "moving..." during a glide; or why the built-in room failed to load. */
    static juce::String makeStatusText (const RoomBank& room, float distance, int audibleSpot,
                                        bool gliding, const juce::String& loadError);

    /** The room's size and, on a second line, its response length and counts. */
    static juce::String makeRoomFactsText (const RoomBank& room);

private:
    friend struct EditorProbe;

    void timerCallback() override;
    int shownSourceIndex() const;
    void showDescription (const juce::String& description);
    void followDescription();
    bool hasUncommittedDescription() const;
    void commitDescription();
    void paintHeader (juce::Graphics&);

    HalcyraAudioProcessor& processorRef;
    RoomLookAndFeel lookAndFeel;
    RoomView roomView;
    juce::ComboBox roomBox;
    juce::Label roomCaption;
    juce::Label roomNameLabel;
    juce::Label roomInfoLabel;
    juce::Label descriptionCaption;
    juce::TextEditor descriptionEditor;
    juce::ComboBox sourceBox;
    juce::ComboBox heightBox;
    juce::Slider mixSlider, outputSlider, glideSlider;
    juce::Label sourceCaption, heightCaption, mixCaption, outputCaption, glideCaption;
    juce::ToggleButton normaliseButton { "Normalise" };
    juce::Label statusLabel;
    /** The room whose name and description the controls show; a typed description
        belongs to it. */
    int shownRoomIndex = -1;
    /** The description the processor last handed the editor, and the text the editor
        made of it, which differ when the description has "\r\n" line ends. */
    juce::String handedDescription, heldDescription;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> heightAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment, outputAttachment, glideAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> normaliseAttachment;
    juce::Rectangle<int> headerArea, sideArea, footerArea;
    juce::Image logo;
    bool isStandalone = false;
    FilePlayerPanel filePlayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyraAudioProcessorEditor)
};

} // namespace halcyra
