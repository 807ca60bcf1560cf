#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halcyra::test
{

/** A FLAC file's bytes taken apart: its stream marker and metadata, then each frame's
    bytes, told apart by their headers' and their own checksums. */
struct FlacFrames
{
    std::vector<uint8_t> metadata;
    std::vector<std::vector<uint8_t>> frames;

    /** The frames of the FLAC file in bytes; fails the running test when its frames
        cannot be told apart. */
    static FlacFrames of (const std::vector<uint8_t>& bytes);

    /** The file again, the metadata then the frames as they now stand. */
    std::vector<uint8_t> bytes() const;

    /** Frame i's number, as its header states it (a frame number where the stream's
        block size is fixed, else the number of its first sample). */
    int64_t numberOf (size_t i) const;

    /** Gives frame i the number given, with its checksums made good again. */
    void renumber (size_t i, int64_t number);

    /** Appends the frames of other, numbered on from this stream's last frame (a
        stream of fixed block size numbers its frames one by one). */
    void appendNumberedOn (const FlacFrames& other);

    /** Rewrites what the stream header states of the frames: one block size as its
        least and its most, the sample rate, or the channel count. */
    void stateBlockSize (int blockSize);
    void stateSampleRate (int sampleRate);
    void stateChannels (int numChannels);
};

} // namespace halcyra::test
