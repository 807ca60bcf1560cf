#pragma once

#include "AudioContainer.h"
#include "AudioDecoder.h"

struct mpg123_handle_struct;

namespace halcyra
{

/** MPEG audio (layers I to III) through libmpg123, from the first frame after the
    file's ID3 tags. At opening every frame header in the file is read (no audio is
    decoded), so the length is the frames the stream holds, whatever a Xing or Info
    header claims, and a move lands on its frame. The encoder's delay and padding that
    an Info header states are trimmed.

    The frames the headers count are the file's length, and reading gives exactly
    that many: where a damaged frame decodes to nothing, the stream ends early and
    the rest is silence; where one decodes to more, the surplus is dropped at the end.

    libmpg123 prints nothing. Threading as AudioDecoder's. */
class MpegDecoder final : public AudioDecoder
{
public:
    static std::unique_ptr<MpegDecoder> open (juce::InputStream& file, const AudioContainer& container);

    ~MpegDecoder() override;

    int read (float* interleaved, int numFrames) override;
    bool seek (juce::int64 frame) override;

private:
    explicit MpegDecoder (std::unique_ptr<juce::InputStream> stream);

    std::unique_ptr<juce::InputStream> stream;
    mpg123_handle_struct* handle = nullptr;
    juce::int64 position = 0;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpegDecoder)
};

} // namespace halcyra
