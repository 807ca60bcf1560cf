#pragma once

#include "AudioContainer.h"
#include "AudioDecoder.h"

#include <optional>

struct OggVorbis_File;
struct vorbis_info;

namespace halcyra
{

/** Ogg Vorbis through libvorbisfile, which follows the stream's own positions: it
    trims the end its last page states. A move goes by byte to the last page that
    stands at or before the frame, found by the pages' positions, and decodes on from
    there, so it lands on any frame exactly; libvorbisfile's own moves to a frame are
    not used, since a damaged stream can make them copy out of bounds.

    The length is where the pages a little before the end say they stand, and the
    frames decoded from there to the end: a last page that states too little, or
    nothing, loses nothing. Where pages were lost (damaged, so libogg dropped them)
    reading starts afresh at the first page after them, at the position it states: the
    gap is read as silence, so that every frame stands where the stream says it does
    and a move lands where reading would; nothing is read past the length, and a stream that ends
    before it reads as silence up to it. Chained streams are read on: a link of other
    channels is mixed to the first link's (a mono link on both sides of a stereo
    stream, a stereo one averaged for a mono stream), and the stream ends where a link
    of another rate, or of channels with no such mix, starts.
    Threading as AudioDecoder's. */
class VorbisDecoder final : public AudioDecoder
{
public:
    static std::unique_ptr<VorbisDecoder> open (juce::InputStream& file, const AudioContainer& container);

    ~VorbisDecoder() override;

    int read (float* interleaved, int numFrames) override;
    bool seek (juce::int64 frame) override;
    juce::int64 skip (juce::int64 numFrames) override;

private:
    explicit VorbisDecoder (std::unique_ptr<juce::InputStream> stream);

    bool linkIsOfTheStream (const vorbis_info* info) const;
    std::optional<juce::int64> findLinkOfAnotherFormat();
    juce::int64 findLength();
    bool reopen();
    void close();
    void startFrom (juce::int64 frame);
    juce::int64 advance (float* interleaved, juce::int64 numFrames);

    std::unique_ptr<juce::InputStream> stream;
    std::unique_ptr<OggVorbis_File> vorbis;
    bool isOpen = false;

    // Where the next frame read stands, the silence owed for a gap before the frames
    // the last decode gave, and those frames (libvorbis keeps them until it decodes
    // again); whether the stream has given all it has.
    juce::int64 position = 0;
    juce::int64 silenceOwed = 0;
    float** pending = nullptr;
    int pendingChannels = 0;
    int pendingFrom = 0;
    int pendingFrames = 0;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorbisDecoder)
};

} // namespace halcyra
