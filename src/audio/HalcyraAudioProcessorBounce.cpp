#include "HalcyraAudioProcessor.h"

#include "AudioFileLimits.h"
#include "OfflineRender.h"

namespace halcyra
{

namespace
{
    // Big enough that the writer's chunks leave in few system calls.
    constexpr size_t outputBufferBytes = 32768;

    constexpr int outputBitsPerSample = 24;

    // The render block before the host has set one, and its floor after.
    constexpr int smallestRenderBlock = 64;

    /** A hidden file beside target that does not exist yet. Its name is short and
        fixed in length, so it fits wherever the target's name fits: a name built from
        the target's would pass the file system's limit for a target near it. */
    juce::File temporarySiblingOf (const juce::File& target)
    {
        return target.getParentDirectory().getNonexistentChildFile (".bounce-" + juce::String::toHexString (juce::Random().nextInt()),
                                                                    ".tmp", false);
    }

    /** Writes audio as a 24-bit WAV file into a temporary file beside target and puts
        it in target's place only once every sample is written and the file closed.
        On any failure the temporary file is removed and target is left as it was. */
    juce::String writeWavInPlaceOf (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const juce::TemporaryFile temporary (target, temporarySiblingOf (target));
        auto stream = temporary.getFile().createOutputStream (outputBufferBytes);

        if (stream == nullptr)
            return "Cannot open the output file for writing.";

        const auto numChannels = (unsigned int) juce::jmax (1, audio.getNumChannels());
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, numChannels,
                                                                                                 outputBitsPerSample, {}, 0));

        if (writer == nullptr)
            return "Cannot create the WAV writer.";

        auto& file = *stream.release();

        // The writer's flush() writes the header and hands every byte to the system, so
        // the stream (the writer's now, alive until the writer goes) has then met every
        // error the system reports for a write.
        const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush()
                          && file.getStatus().wasOk();
        const auto endOfAudio = file.getPosition();
        writer.reset();

        // A write the system cut short without an error leaves the file shorter than
        // what was written to the stream (a closing pad byte may make it one longer).
        if (! written || temporary.getFile().getSize() < endOfAudio)
            return "Cannot write the output file; the disk may be full.";

        if (! temporary.getFile().replaceFileIn (target))
            return "Cannot put the bounced file in place of the output file.";

        return {};
    }
}

RenderSettings HalcyraAudioProcessor::currentRenderSettings (const RoomBank& room) const
{
    RenderSettings settings;
    settings.sourceIndex = juce::jlimit (0, juce::jmax (0, room.numSources - 1), (int) sourceValue->load());
    settings.heightIndex = juce::jlimit (0, juce::jmax (0, room.numHeights - 1), (int) heightValue->load());
    settings.micX = micXValue->load();
    settings.micY = micYValue->load();
    settings.mix = mixValue->load() * 0.01f;
    settings.outputTrimDb = outputTrimValue->load();
    settings.normalise = normaliseValue->load() > 0.5f;
    settings.blockSize = juce::jmax (smallestRenderBlock, getBlockSize());
    settings.tailSeconds = (float) getTailLengthSeconds();
    return settings;
}

juce::String HalcyraAudioProcessor::renderToFile (const juce::File& target)
{
    if (! currentFile.existsAsFile())
        return "No input file loaded.";

    const auto& room = getCurrentRoomOrEmpty();

    if (! room.loaded)
        return "Room bank failed to load.";

    const std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (currentFile));

    if (reader == nullptr)
        return "Cannot read the input file.";

    // The file may have changed on disk since it was loaded.
    if (const auto refused = AudioFileLimits::check (*reader, currentFile.getFileName()); refused.isNotEmpty())
        return refused;

    const auto settings = currentRenderSettings (room);
    const auto rate = reader->sampleRate > 0.0 ? reader->sampleRate : hostSampleRate;
    const auto numChannels = (int) reader->numChannels;
    const auto length = reader->lengthInSamples;

    // Before any buffer exists: a damaged or enormous file must not get to claim the
    // memory its header names.
    if (const auto tooLong = checkRenderFits (length, numChannels, renderTailLength (settings, rate)); tooLong.isNotEmpty())
        return tooLong;

    juce::AudioBuffer<float> input (numChannels, (int) length);
    reader->read (&input, 0, (int) length, 0, true, true);

    // Made once: an engine's own loader thread would cost up to 10 ms to stop after
    // every bounce.
    if (bounceLoader == nullptr)
        bounceLoader = std::make_unique<juce::dsp::ConvolutionMessageQueue>();

    return writeWavInPlaceOf (target, renderOffline (input, rate, room, settings, bounceLoader.get()), rate);
}

} // namespace halcyra
