#pragma once

#include <juce_core/juce_core.h>

namespace halcyra::fuzz::OggVorbisSeeds
{

/** Writes the audio-file fuzzer's Ogg Vorbis seeds into folder, each under the fuzzer's
    64 KB: streams laid out on their pages as encoders, stream recorders and damage leave
    them, whose pages' checksums hold wherever their bytes were edited, so that libogg
    hands their packets on. False when one cannot be written. */
bool write (const juce::File& folder);

} // namespace halcyra::fuzz::OggVorbisSeeds
