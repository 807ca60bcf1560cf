#pragma once

#include "AudioContainer.h"
#include "AudioDecoder.h"

namespace halcyra
{

/** FLAC through libFLAC, reading the stream its AudioContainer prepared: the stream
    header alone, its total cleared so that moves are not held to a claim, then the
    frames.

    Reading goes on past damage: libFLAC finds the next frame after bytes it cannot
    read, and fills a few missing frames (up to five seconds) with silence. The frames
    come in the order their headers number them: a frame numbered before what was
    already read (a copy of an earlier one) is dropped, so reading and moving, which
    goes by those numbers, agree on where each frame stands.

    Threading as AudioDecoder's. */
class FlacDecoder final : public AudioDecoder
{
public:
    static std::unique_ptr<FlacDecoder> open (juce::InputStream& file, const AudioContainer& container);

    ~FlacDecoder() override;

    int read (float* interleaved, int numFrames) override;
    bool seek (juce::int64 frame) override;

private:
    struct Library;

    explicit FlacDecoder (std::unique_ptr<juce::InputStream> stream);

    bool restart();
    bool moveTo (juce::int64 frame);
    void forget (juce::int64 nextFrame);
    void takeFrame (juce::int64 firstFrame, int frames, int channels, int bits, const int* const* samples);

    std::unique_ptr<juce::InputStream> stream;
    std::unique_ptr<Library> library;

    // What libFLAC decoded and was not read yet, interleaved (one call may give several
    // frames: those it fills a gap with, then the next it found), how much of it was
    // read, and where on the frames' numbering its end stands.
    std::vector<float> decoded;
    int decodedFrames = 0;
    int framesRead = 0;
    juce::int64 decodedEnd = 0;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlacDecoder)
};

} // namespace halcyra
