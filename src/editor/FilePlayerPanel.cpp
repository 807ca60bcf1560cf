/*
 * Builds, lays out and refreshes the source player strip. The constructor wires each control's
 * callback straight to a processor call, so user actions reach the player at once. A 20 Hz timer
 * carries the player's state back into the strip: the play button's text, the slider, both time
 * labels and whether the transport is enabled. The slider's drag callbacks and the timer share the
 * scrubbing flag, which decides which of them owns the slider's value. shownFile holds the file
 * last shown, so the labels and toggles are rewritten only when the processor's file changes.
 */
#include "FilePlayerPanel.h"

#include "HalcyraAudioProcessor.h"
#include "Theme.h"

#include <cmath>

namespace halcyra
{

namespace
{
    // Shared by the elapsed and total labels; they start at "0:00" so the strip reads sensibly
    // before the first timer tick.
    void styleTimeLabel (juce::Label& label, juce::Justification justification)
    {
        label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.6f));
        label.setFont (juce::Font (11.0f, juce::Font::plain));
        label.setJustificationType (justification);
        label.setText ("0:00", juce::dontSendNotification);
    }
}

FilePlayerPanel::FilePlayerPanel (HalcyraAudioProcessor& processor)
    : processorRef (processor)
{
    // The dialog handlers report through showMessage, so replacing this function captures their
    // outcomes without opening a box.
    showMessage = [] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
    {
        juce::NativeMessageBox::showMessageBoxAsync (icon, title, message);
    };

    for (auto* control : std::initializer_list<juce::Component*> { &loadButton, &playButton, &stopButton, &bounceButton,
                                                                    &loopToggle, &useAsSourceToggle, &positionSlider,
                                                                    &fileLabel, &infoLabel, &elapsedLabel, &totalLabel })
        addAndMakeVisible (*control);

    fileLabel.setText ("No file loaded", juce::dontSendNotification);
    fileLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    fileLabel.setFont (juce::Font (13.0f, juce::Font::bold));

    infoLabel.setJustificationType (juce::Justification::centredRight);
    infoLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.5f));
    infoLabel.setFont (juce::Font (11.0f, juce::Font::plain));

    styleTimeLabel (elapsedLabel, juce::Justification::centredLeft);
    styleTimeLabel (totalLabel, juce::Justification::centredRight);

    positionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // No step and a 0..1 range: the slider holds a fraction of the file's length, not seconds, so
    // a file of another length needs no new range.
    positionSlider.setRange (0.0, 1.0, 0.0);
    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    // The slider seeks only while the user drags it; the timer moves it otherwise.
    positionSlider.onDragStart = [this] { scrubbing = true; };
    positionSlider.onDragEnd = [this] { scrubbing = false; };
    positionSlider.onValueChange = [this]
    {
        // The fraction is scaled back to seconds, with a negative length clamped to 0 so the seek
        // lands at 0; e.g. 0.25 of a 120 s file seeks to 30 s.
        if (scrubbing)
            processorRef.setPlaybackPosition (positionSlider.getValue() * juce::jmax (processorRef.getPlaybackLength(), 0.0));
    };

    loadButton.onClick = [this] { chooseFileToLoad(); };
    bounceButton.onClick = [this] { chooseBounceTarget(); };

    // There is no pause that holds the position: "Pause" stops and rewinds like "Stop".
    playButton.onClick = [this]
    {
        if (processorRef.isPlaying())
            processorRef.stopPlayback();
        else
            processorRef.startPlayback();
    };
    stopButton.onClick = [this] { processorRef.stopPlayback(); };
    loopToggle.onClick = [this] { processorRef.setFileLooping (loopToggle.getToggleState()); };
    useAsSourceToggle.onClick = [this] { processorRef.setFileAsInput (useAsSourceToggle.getToggleState()); };

    // Set without notification, so reflecting the processor's state does not call setFileLooping
    // or setFileAsInput back on it.
    loopToggle.setToggleState (processorRef.fileLooping, juce::dontSendNotification);
    useAsSourceToggle.setToggleState (processorRef.fileAsInput.load(), juce::dontSendNotification);

    updateFileLabels();
    // Recorded after the labels are filled, so the first tick sees no change and leaves them
    // alone.
    shownFile = processorRef.currentFile;
    startTimerHz (20);
}

FilePlayerPanel::~FilePlayerPanel() = default;

//==============================================================================
void FilePlayerPanel::paint (juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat().reduced (6.0f);
    Theme::drawCard (g, card, {});

    // The card's own title, smaller than drawCard's: the panel is a strip, not a card.
    g.setColour (Theme::textDim);
    g.setFont (Theme::labelFont (11.0f));
    g.drawText ("SOURCE PLAYER",
                juce::Rectangle<float> (card.getX() + 12.0f, card.getY() + 6.0f, juce::jmax (0.0f, card.getWidth() - 24.0f),
                                        juce::jmax (0.0f, juce::jmin (13.0f, card.getHeight() - 12.0f))),
                juce::Justification::topLeft, true);
}

void FilePlayerPanel::resized()
{
    auto area = getLocalBounds().reduced (14, 10);
    area.removeFromTop (12);

    auto fileRow = area.removeFromTop (20);
    infoLabel.setBounds (fileRow.removeFromRight (200));
    fileLabel.setBounds (fileRow);
    area.removeFromTop (6);

    // Served in this order, so a narrow panel squeezes "Use as source" first.
    auto transportRow = area.removeFromTop (28);
    loadButton.setBounds (transportRow.removeFromLeft (110));
    transportRow.removeFromLeft (6);
    playButton.setBounds (transportRow.removeFromLeft (72));
    transportRow.removeFromLeft (6);
    stopButton.setBounds (transportRow.removeFromLeft (64));
    transportRow.removeFromLeft (6);
    loopToggle.setBounds (transportRow.removeFromLeft (60));
    transportRow.removeFromLeft (6);
    bounceButton.setBounds (transportRow.removeFromRight (84));
    transportRow.removeFromRight (8);
    useAsSourceToggle.setBounds (transportRow.removeFromRight (118));
    area.removeFromTop (8);

    auto positionRow = area.removeFromTop (20);
    elapsedLabel.setBounds (positionRow.removeFromLeft (40));
    totalLabel.setBounds (positionRow.removeFromRight (40));
    positionSlider.setBounds (positionRow.reduced (6, 0));
}

//==============================================================================
void FilePlayerPanel::timerCallback()
{
    // A file loaded by other means (a restored state) reaches the panel here.
    if (processorRef.currentFile != shownFile)
    {
        shownFile = processorRef.currentFile;
        updateFileLabels();
        loopToggle.setToggleState (processorRef.fileLooping, juce::dontSendNotification);
        useAsSourceToggle.setToggleState (processorRef.fileAsInput.load(), juce::dontSendNotification);
    }

    // Play starts or stops depending on isPlaying(), so its text is kept in step with the player
    // on every tick.
    playButton.setButtonText (processorRef.isPlaying() ? "Pause" : "Play");

    const auto length = processorRef.getPlaybackLength();
    const auto position = processorRef.getPlaybackPosition();

    // A length of 0 (nothing loaded) leaves the slider where it is instead of dividing by zero;
    // the clamp holds a position past the length at the right end.
    if (! scrubbing && length > 0.0)
        positionSlider.setValue (juce::jlimit (0.0, 1.0, position / length), juce::dontSendNotification);

    elapsedLabel.setText (formatTime (position), juce::dontSendNotification);
    totalLabel.setText (formatTime (length), juce::dontSendNotification);

    // Asked afresh every tick: the file may vanish from disk while it is loaded.
    const auto fileExists = processorRef.currentFile.existsAsFile();

    // Only these four need a file on disk; load and both toggles stay enabled, so a new file can
    // always be chosen.
    for (auto* control : std::initializer_list<juce::Component*> { &playButton, &stopButton, &bounceButton, &positionSlider })
        control->setEnabled (fileExists);
}

void FilePlayerPanel::updateFileLabels()
{
    // Checked on disk, not just set: a file that was loaded and has since been deleted reads "No
    // file loaded".
    if (processorRef.currentFile.existsAsFile())
    {
        fileLabel.setText (processorRef.currentFile.getFileName(), juce::dontSendNotification);
        infoLabel.setText (processorRef.getFileInfoText(), juce::dontSendNotification);
    }
    else
    {
        fileLabel.setText ("No file loaded", juce::dontSendNotification);
        infoLabel.setText ({}, juce::dontSendNotification);
    }
}

juce::String FilePlayerPanel::formatTime (double seconds)
{
    // NaN, infinities and negatives become 0 s, so the +0.5 and truncation below see a
    // non-negative value and round halves up.
    if (! std::isfinite (seconds) || seconds < 0.0)
        seconds = 0.0;

    // Beyond any playable file the count saturates instead of overflowing.
    const auto whole = (juce::int64) juce::jmin (seconds + 0.5, 9.0e18);
    // Example: 125.6 s becomes 126, which is 2 minutes and 6 seconds, read "2:06"; 3599.5 s
    // becomes 3600, read "60:00", since minutes never roll into hours.
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

} // namespace halcyra
