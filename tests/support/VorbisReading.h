#pragma once

#include "AudioDecoder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace halcyra::test
{

/** An Ogg Vorbis file as libvorbisfile, the library's own reader, decodes it: the
    reference for plain streams. Empty where it refuses the file. */
juce::AudioBuffer<float> decodedByVorbisfile (const juce::File& file);

/** The whole of what the decoder gives from where it stands, interleaved. */
std::vector<float> readWhole (AudioDecoder& decoder);

/** Moves all over the decoder's length, and to the edges and either side of each of
    `boundaries`: each must give what reading from the start gave (`whole`), sample for
    sample. */
void expectMovesGiveWhatReadingGives (AudioDecoder& decoder, const std::vector<float>& whole, const std::vector<juce::int64>& boundaries);

} // namespace halcyra::test
