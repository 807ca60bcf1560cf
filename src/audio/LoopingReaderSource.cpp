#include "LoopingReaderSource.h"

namespace halcyra
{

LoopingReaderSource::LoopingReaderSource (juce::AudioFormatReader* fileReader, bool deleteReaderWhenThisIsDeleted)
    : juce::AudioFormatReaderSource (fileReader, deleteReaderWhenThisIsDeleted)
{
}

void LoopingReaderSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! isLooping())
    {
        juce::AudioFormatReaderSource::getNextAudioBlock (info);
        return;
    }

    auto& file = *getAudioFormatReader();
    const auto length = file.lengthInSamples;

    // The base class would divide by the length.
    if (length <= 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // While looping, the base class hands out the position already wrapped into the file.
    auto position = juce::jmax (juce::int64 { 0 }, getNextReadPosition());

    for (int done = 0; done < info.numSamples;)
    {
        const auto piece = (int) juce::jmin ((juce::int64) (info.numSamples - done), length - position);
        file.read (info.buffer, info.startSample + done, piece, position, true, true);
        done += piece;
        position = (position + piece) % length;
    }

    setNextReadPosition (position);
}

} // namespace halcyra
