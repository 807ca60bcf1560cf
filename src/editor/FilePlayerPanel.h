#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace halcyra
{

class HalcyraAudioProcessor;

/** The standalone app's source player: a card with the loaded file's name and details,
    the transport (load, play, stop, loop, use the file as the room's input, bounce)
    and a position slider between the elapsed time and the file's length.

    The editor constructs it in every wrapper and shows it only in the standalone app;
    its 20 Hz timer polls the processor's player in every wrapper. It draws through the
    editor's look and feel, which it inherits as the editor's child.

    Message thread only. It reads the processor's currentFile, fileLooping and
    fileAsInput without a lock; the player operations it calls lock for themselves. */
class FilePlayerPanel final : public juce::Component,
                              private juce::Timer
{
public:
    explicit FilePlayerPanel (HalcyraAudioProcessor& processor);
    ~FilePlayerPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the processor's file: its name and details, or "No file loaded". */
    void updateFileLabels();

    /** Seconds as "m:ss", rounded to the nearest second (halves up); negative and
        non-finite times read "0:00". Minutes are not capped. */
    static juce::String formatTime (double seconds);

    /** Opens the load dialog; its result goes to loadChosenFile(). */
    void chooseFileToLoad();

    /** Opens the bounce dialog on "room-render.wav" beside the loaded file (or on the
        desktop); its result goes to bounceToChosenFile(). */
    void chooseBounceTarget();

    /** What the load dialog does with its result: nothing for a cancelled dialog, else
        loads the file, shows it and switches the file in as the room's input, or shows
        why it could not be loaded and leaves the player as it was. */
    void loadChosenFile (const juce::File& chosen);

    /** What the bounce dialog does with its result: nothing for a cancelled dialog,
        else renders the whole file through the room into the chosen file with its
        extension made ".wav", then reports the outcome. Blocks until the render ends. */
    void bounceToChosenFile (const juce::File& chosen);

    /** Shows an outcome to the user; by default in an asynchronous native message box. */
    std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& message)> showMessage;

private:
    friend struct PlayerPanelProbe;

    void timerCallback() override;

    HalcyraAudioProcessor& processorRef;
    juce::TextButton loadButton { "Load audio..." };
    juce::TextButton playButton { "Play" };
    juce::TextButton stopButton { "Stop" };
    juce::TextButton bounceButton { "Bounce..." };
    juce::ToggleButton loopToggle { "Loop" };
    juce::ToggleButton useAsSourceToggle { "Use as source" };
    juce::Slider positionSlider;
    juce::Label fileLabel;
    juce::Label infoLabel;
    juce::Label elapsedLabel;
    juce::Label totalLabel;
    std::unique_ptr<juce::FileChooser> chooser;
    bool scrubbing = false;
    juce::File shownFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePlayerPanel)
};

} // namespace halcyra
