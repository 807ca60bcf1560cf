#pragma once

#include "AudioDecoder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace halcyra::test
{

/** Where moves go, each with what it is near, for the messages. */
using MoveStarts = std::vector<std::pair<const char*, juce::int64>>;

/** Adds `count` starts spread over a decoder's length, out of order so that every read
    there is reached by a move, each at least `span` frames short of the end. */
void addSpreadOver (MoveStarts& starts, juce::int64 length, int count, int span);

/** Moves the decoder to each start in turn and reads `span` frames there (fewer where
    the length ends first), which must be what expectedAt gives for that start and
    count, interleaved, sample for sample (within tolerance, for a lossy codec's
    decoder that rounds otherwise after a move). */
void expectMovesGive (AudioDecoder& decoder, const MoveStarts& starts, int span,
                      const std::function<std::vector<float> (juce::int64 start, int frames)>& expectedAt, float tolerance = 0.0f);

/** `frames` frames of audio from start on, interleaved. */
std::vector<float> interleaved (const juce::AudioBuffer<float>& audio, juce::int64 start, int frames);

} // namespace halcyra::test
