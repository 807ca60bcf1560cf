#include "HalcyraAudioProcessor.h"

#include "AudioFileLimits.h"
#include "LoopingReaderSource.h"

#include <cmath>

namespace halcyra
{

namespace
{
    const juce::Identifier lastAudioFileKey ("lastAudioFile");
    const juce::Identifier fileLoopingKey ("fileLooping");
    const juce::Identifier fileAsInputKey ("fileAsInput");

    // Enough read-ahead to ride out a slow disk without a glitch at 48 kHz.
    constexpr int readAheadSamples = 32768;

    // The transport is never prepared for blocks smaller than this.
    constexpr int smallestTransportBlock = 32;
}

juce::String HalcyraAudioProcessor::loadAudioFile (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
        return "Unsupported or unreadable file: " + file.getFileName();

    // Before the file reaches the read-ahead thread: the looping source divides by the
    // length, and every channel costs the bounce memory.
    if (const auto refused = AudioFileLimits::check (*reader, file.getFileName()); refused.isNotEmpty())
        return refused;

    const auto rate = reader->sampleRate > 0.0 ? reader->sampleRate : hostSampleRate;
    const auto channels = (int) reader->numChannels;
    auto newSource = std::make_unique<LoopingReaderSource> (reader.release(), true);

    const juce::ScopedLock lock (playerLock);

    transport.setSource (nullptr, 0, nullptr, 0.0, 2);
    readerSource = std::move (newSource);
    currentFile = file;
    fileSampleRate = rate;
    fileNumChannels = channels;
    readerSource->setLooping (fileLooping);
    attachReaderSource();
    saveFileState();

    return {};
}

void HalcyraAudioProcessor::attachReaderSource()
{
    // Attaching the source afresh stops the transport at once, at the file's start.
    transport.setSource (nullptr, 0, nullptr, 0.0, 2);
    transport.setSource (readerSource.get(), readAheadSamples, &readAheadThread, fileSampleRate, 2);
    transport.prepareToPlay (juce::jmax (smallestTransportBlock, getBlockSize()), hostSampleRate);
}

void HalcyraAudioProcessor::saveFileState()
{
    parameters.state.setProperty (lastAudioFileKey, currentFile.getFullPathName(), nullptr);
    parameters.state.setProperty (fileLoopingKey, fileLooping, nullptr);
    parameters.state.setProperty (fileAsInputKey, fileAsInput.load(), nullptr);
}

void HalcyraAudioProcessor::restoreFileState()
{
    if (wrapperType != wrapperType_Standalone)
        return;

    const auto path = parameters.state.getProperty (lastAudioFileKey).toString();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    if (! file.existsAsFile())
        return;

    fileLooping = (bool) parameters.state.getProperty (fileLoopingKey, false);
    const auto asInput = (bool) parameters.state.getProperty (fileAsInputKey, true);

    if (loadAudioFile (file).isEmpty())
    {
        fileAsInput.exchange (asInput);
        saveFileState();
    }
}

void HalcyraAudioProcessor::startPlayback()
{
    const juce::ScopedLock lock (playerLock);

    if (readerSource != nullptr)
        transport.start();
}

void HalcyraAudioProcessor::stopPlayback()
{
    const juce::ScopedLock lock (playerLock);

    // The transport's own stop() waits up to a second for the audio thread to fade the
    // last block out, which it cannot do while this lock is held or while the file is
    // not the input: the window would freeze. Re-attaching stops and rewinds at once.
    if (readerSource != nullptr)
        attachReaderSource();
}

bool HalcyraAudioProcessor::isPlaying() const
{
    return transport.isPlaying();
}

void HalcyraAudioProcessor::setFileLooping (bool shouldLoop)
{
    {
        const juce::ScopedLock lock (playerLock);
        fileLooping = shouldLoop;

        if (readerSource != nullptr)
            readerSource->setLooping (shouldLoop);
    }

    saveFileState();
}

void HalcyraAudioProcessor::setFileAsInput (bool shouldUseFile)
{
    fileAsInput.exchange (shouldUseFile);
    saveFileState();
}

double HalcyraAudioProcessor::getPlaybackLength() const
{
    return transport.getLengthInSeconds();
}

double HalcyraAudioProcessor::getPlaybackPosition() const
{
    return transport.getCurrentPosition();
}

void HalcyraAudioProcessor::setPlaybackPosition (double seconds)
{
    const juce::ScopedLock lock (playerLock);
    transport.setPosition (std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0);
}

juce::String HalcyraAudioProcessor::getFileInfoText() const
{
    if (! currentFile.existsAsFile())
        return {};

    return juce::String (fileSampleRate / 1000.0, 1) + " kHz  " + juce::String::charToString (0x00b7) + "  "
         + juce::String (fileNumChannels) + " ch";
}

} // namespace halcyra
