#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace halcyra
{

/** The source player's file source: JUCE's AudioFormatReaderSource, whose loop fills
    every block whatever the file's length. JUCE's own wraps around at most once a
    block, so a looping file shorter than the block it is read in (the read-ahead
    thread reads 2048 samples at a time) left the rest of that block holding stale
    audio, and its position went astray.

    A reader of no length reads as silence, looping or not. Threading as
    AudioFormatReaderSource's: the read-ahead thread reads from it. */
class LoopingReaderSource final : public juce::AudioFormatReaderSource
{
public:
    LoopingReaderSource (juce::AudioFormatReader* fileReader, bool deleteReaderWhenThisIsDeleted);

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopingReaderSource)
};

} // namespace halcyra
