#pragma once

#include <juce_core/juce_core.h>

namespace halcyra::fuzz::FlacSeeds
{

/** Writes the audio-file fuzzer's FLAC seeds of the rarer layouts into folder, each under
    the fuzzer's 64 KB: the old format's variable blocks numbered by sample with the
    blocking bit clear, and one frame of 65,536 samples, the most a frame holds. False
    when one cannot be written. */
bool write (const juce::File& folder);

} // namespace halcyra::fuzz::FlacSeeds
