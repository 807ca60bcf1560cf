#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace halcyra::test
{

/** An unusual file the tests make, and what the player must make of it: `frames`
    frames, as many as its structure holds counted without its decoder, at
    `sampleRate`, and the samples of `expected` from the first sample on, within
    `tolerance`: the same audio in its usual form, or the parts it joins as they play
    on their own, a part of other channels mixed to the first's. Where the file states
    its encoder's delay, its audio is also the written sweep's (unusualFileSweep) from
    the first sample, within what the codec loses. */
struct MadeFile
{
    std::vector<uint8_t> bytes;
    juce::int64 frames = 0;
    juce::AudioBuffer<float> expected;
    bool startsAsWritten = false;
    double sampleRate = 44100.0;
    float tolerance = 0.0f;
};

struct UnusualFile
{
    const char* name;
    std::function<MadeFile()> make;
};

/** Every kind of unusual file the tests make: named otherwise than usual, behind tags
    and information frames that are off, cut short or cut out of a stream, FLAC whose
    stream header misstates its frames, and streams whose format changes partway. */
const std::vector<UnusualFile>& unusualFiles();

/** The MP3 files' signal, at 44.1 kHz: a sine sweeping from 100 Hz to 2 kHz on both
    channels, which, unlike a steady tone, matches itself shifted by no number of
    samples but 0. */
const juce::AudioBuffer<float>& unusualFileSweep();

} // namespace halcyra::test
