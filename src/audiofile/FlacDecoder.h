#pragma once

#include "AudioContainer.h"
#include "AudioDecoder.h"

#include <optional>

namespace halcyra
{

/** FLAC through libFLAC, reading the stream its AudioContainer prepared: the stream
    header alone, its total cleared so that moves are not held to a claim and its
    block sizes such that libFLAC hands over each frame's number as the frame's header
    states it, then the frames.

    The first frame's channels, sample rate and sample size are the stream's, whatever
    the stream header states. A frame of other channels is mixed to them (a mono frame
    on both sides of a stereo stream, a stereo one averaged for a mono stream); a frame
    of another rate, or of channels with no such mix, ends the stream. Where the last
    stretch of the file holds such frames, where the first of them starts is found by
    halving the stream, and libFLAC is handed only what comes before.

    Every frame stands where its header numbers it, counted from the first frame's
    number. Whether numbers count frames or samples, the frames say, whatever the
    stream header's block sizes: where a frame is numbered one on from the frame
    before it, numbers count frames, and every frame stands at its number times the
    first frame's block size (65536, which no stream header can state, included);
    where it is numbered that frame's block on, they count samples, as frames of
    variable block size are numbered, with or without the mark that early encoders
    did not write. The first few frames are looked at: where damage leaves none of
    them one or a block on from the one before, or the stream holds one frame,
    numbers count frames.

    A move finds the frame that holds the target by probing a few frames, as
    libFLAC's own search does, and keeps that frame from the target on; a target in a
    gap between frames (which no frame holds, so libFLAC's search fails there) is
    found the same way, and the gap's silence up to the next frame comes first. A
    move costs a few frames' decoding, whatever length the frames claim.

    The length is the furthest end of the frames in the last stretch of the file:
    finding it decodes a few frames, whatever the stream header claims. Reading goes
    on past damage (libFLAC finds the next frame after bytes it cannot read); frames
    missing between two others are read as silence, however long the gap (silence is
    kept as a count, never as samples), a frame numbered before what was already read
    (a copy of an earlier one) gives only what lies past it, and nothing is read past
    the length: reading from the start gives exactly the length. The frame after a gap
    libFLAC filled is decoded again on its own, since libFLAC 1.4.2 hands it over
    silenced. A call after which libFLAC cannot go on (aborted, or short of memory)
    is the last on that libFLAC decoder: reading gives silence from there to the
    length, and a move or a restart reads on with a new one.

    Threading as AudioDecoder's. */
class FlacDecoder final : public AudioDecoder
{
public:
    static std::unique_ptr<FlacDecoder> open (juce::InputStream& file, const AudioContainer& container);

    ~FlacDecoder() override;

    int read (float* interleaved, int numFrames) override;
    bool seek (juce::int64 frame) override;
    juce::int64 skip (juce::int64 numFrames) override;

private:
    struct Library;

    FlacDecoder (std::unique_ptr<juce::InputStream> stream, juce::int64 firstFrameByte);

    juce::int64 findNumberUnit();
    juce::int64 findLength();
    void measureFrom (juce::int64 byte, int mostFrames);
    std::optional<juce::int64> findWhereFormatChanges();
    bool restart();
    bool startLibrary();
    bool resumeAt (juce::int64 byte);
    void moveTo (juce::int64 frame);
    void forget (juce::int64 nextFrame);
    void decodeMore();
    void decodeLastFrameAgain (juce::int64 callStart);
    void dropLastFrames (int frames);
    void takeFrame (juce::int64 number, int frames, int channels, int bits, double rate, const int* const* samples);

    /** The first frame libFLAC finds at or after a byte of the stream: whether it is of
        another format than the stream's, where it stands (its first frame and the
        frame after its last, counted as the stream counts them) and the byte after it. */
    struct Probe
    {
        bool isOfAnotherFormat = false;
        juce::int64 firstFrame = 0;
        juce::int64 endFrame = 0;
        juce::int64 end = 0;
    };

    std::optional<Probe> probe (juce::int64 byte);
    juce::int64 advance (float* interleaved, juce::int64 numFrames);

    std::unique_ptr<juce::InputStream> stream;
    const juce::int64 framesStart;
    std::unique_ptr<Library> library;

    // While the length is found, frames are only measured: how many, the first of
    // them, how far those of the stream's format reach, and whether any was of another.
    bool measuring = false;
    int framesMeasured = 0;
    Probe firstMeasured;
    juce::int64 furthestEnd = -1;
    bool otherFormatSeen = false;

    // While a move probes, the frame it is after: a frame found that holds it is kept
    // from there on.
    juce::int64 moveTarget = -1;

    /** Silence, then frames of what libFLAC decoded, in the order they play. */
    struct Run
    {
        juce::int64 silence = 0;
        int frames = 0;
    };

    void appendSilence (juce::int64 frames);

    // How many samples one step of a frame's number counts: the first frame's block
    // size where numbers count frames, 1 where they count samples.
    juce::int64 numberUnit = 1;

    // The first frame's number; what libFLAC decoded and was not read yet, as runs (one
    // call may give several frames: those it fills part of a gap with, then the next it
    // found, with the rest of the gap before it), their frames interleaved in
    // `decoded`; how much of that was read; and where the end of it all stands.
    juce::int64 firstNumber = -1;
    std::vector<Run> runs;
    size_t runsRead = 0;
    std::vector<float> decoded;
    int decodedFrames = 0;
    int framesRead = 0;
    juce::int64 decodedEnd = 0;
    bool ended = false;

    // The frames libFLAC gave in the call under way, and how much of the last of them
    // was kept.
    int framesThisCall = 0;
    int lastFrameKept = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlacDecoder)
};

} // namespace halcyra
