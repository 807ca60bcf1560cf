#pragma once

#include "AudioContainer.h"

namespace halcyra::WaveAiffChunks
{

/** The audio of a RIFF, RIFX or RF64 WAVE file, or of an AIFF or AIFC file, and a
    header for libsndfile that names only its format chunk and that audio.

    Every top-level chunk is walked in 64-bit arithmetic up to the file's end; none
    is descended into, since libsndfile is never shown any but the format chunk,
    copied as it is, and the audio. A LIST, cue, marker or any other chunk, however
    damaged its inside, is left behind. The audio is what the file holds: a data
    size past the file's end is cut to it, and a recording that was never finalised
    (a data size of 0 with no chunk after it, or of 0xFFFFFFFF) runs to the file's
    end. Nothing when there is no format chunk, or no audio chunk, before a chunk
    runs past the end.

    fileLength is file's length in bytes, and start its first twelve bytes, which must
    name the container (AudioContainer::identify checks them). */
std::optional<AudioContainer> rebuild (juce::InputStream& file, juce::int64 fileLength, const uint8_t* start);

} // namespace halcyra::WaveAiffChunks
