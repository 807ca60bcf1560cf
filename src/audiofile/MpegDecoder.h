#pragma once

#include "AudioContainer.h"
#include "AudioDecoder.h"
#include "MpegReservoir.h"

#include <optional>
#include <sys/types.h>
#include <vector>

struct mpg123_handle_struct;
struct mpg123_frameinfo2;

namespace halcyra
{

/** MPEG audio (layers I to III) through libmpg123, from the first audio frame its
    AudioContainer found. At opening every frame header in the stream is read (no
    audio is decoded), so the length is the frames the stream holds, whatever an
    information frame claims, and a move lands on its frame.

    A stream is of one layer, one frame size and one sample rate: a frame of another
    layer, of another number of samples (another MPEG version) or of another rate ends
    it, and libmpg123 is handed only what comes before. Frames of other channels are
    mixed to the first frame's (a mono frame on both sides of a stereo stream, a
    stereo one averaged for a mono stream).

    The encoder's delay that a LAME header states, and the decoder's own, are
    trimmed from the start, also when the file ends before the frame count the
    header gives (a partial download); the encoder's padding is trimmed from the end
    only when the file holds exactly that count, since where it holds other frames the
    end the header describes is not the file's.

    The frames counted are the file's length, and reading gives exactly that many:
    where a damaged frame decodes to nothing, the stream ends early and the rest is
    silence; where one decodes to more, the surplus is dropped at the end.

    A move gives the samples reading from the start gives there: libmpg123 decodes
    from as many frames before it as the granules and the bit reservoir that shape it
    reach back, as libmpg123 treats each frame (MpegReservoir). After a read or a move
    that libmpg123 failed, its handle is not used again: the next move opens a new one
    on the stream.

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

    /** The frames of the stream's first layer, frame size and rate, and where a frame
        of another begins, if one does. */
    struct FrameCount
    {
        juce::int64 frames = 0;
        int layer = 3;
        int samplesPerFrame = 0;
        std::optional<juce::int64> otherFrameAt;
    };

    bool start();
    FrameCount countFrames();
    void addFrameToReservoir (const mpg123_frameinfo2& frame, bool afterJunk);
    void trimDelays (const FrameCount& count, std::optional<uint32_t> statedFrames);
    void keepIndex();

    /** A new handle on the stream in place of one that failed, with the frame index
        the opening found; false where the stream no longer opens as it did. */
    bool reopen();

    /** Moves libmpg123 to its sample `sample`, decoding from as far back as the frames
        that shape it need; false, and the handle failed, where it cannot. */
    bool moveTo (juce::int64 sample);

    std::unique_ptr<juce::InputStream> stream;
    mpg123_handle_struct* handle = nullptr;

    // libmpg123's sample that is this decoder's first, past the delays.
    juce::int64 firstSample = 0;
    int samplesPerFrame = 0;

    MpegReservoir reservoir;

    // The byte offsets of libmpg123's frame index after the frames were counted, one
    // every indexStep frames, handed to a handle opened anew.
    std::vector<off_t> index;
    off_t indexStep = 1;

    // The frame reading from the start decodes from, and the one libmpg123's decoding
    // went on from since the last move, at the latest.
    juce::int64 readFrom = 0;
    juce::int64 decodingFrom = 0;

    juce::int64 position = 0;
    bool ended = false;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpegDecoder)
};

} // namespace halcyra
