#pragma once

#include "AudioContainer.h"
#include "AudioDecoder.h"
#include "OggPageReader.h"

#include <vector>

namespace halcyra
{

/** Ogg Vorbis: libogg finds the pages and their packets, libvorbis decodes each packet,
    and where each frame stands is this decoder's own reading of the pages.

    A chained stream is read link by link, each link as it decodes on its own: every
    packet's audio, those on the page that ends the headers and those of a link that
    fits on one page included. A link's frames are counted from where its first page of
    audio says its audio starts, whatever position that is (a recording of a live
    stream starts an hour in, say): the stream holds no silence for where it was joined.
    Frames that a link's first page says stand before position 0 are left out, and a
    link's last page cuts its last packet's audio where it says the link ends (a link
    that fits on one page is cut at its end, not its start); a position no packet's audio
    reaches adds nothing. A link of other channels is mixed to the
    first link's (a mono link on both sides of a stereo stream, a stereo one averaged for
    a mono stream); the stream ends where a link of another rate or of channels with no
    such mix starts. Only a Vorbis stream whose three headers come whole starts a link:
    the first page of any other (a damaged stream's) is passed over, and the link read
    goes on. Other logical streams beside a link's Vorbis stream (video, metadata) are
    passed over too.

    Where pages were lost (damaged, so libogg dropped them), decoding starts afresh
    after them, and the frames after them stand where their pages say: the gap is read
    as silence. A stream never moves back: a page that says its frames stand before
    those already read gives them after.

    The length is found when the decoder opens the file, by walking the whole stream's
    pages the way reading does, without decoding: reading from the start gives exactly
    that many frames. The walk keeps a place to start afresh from every few kilobytes; a
    move starts from the last one before the frame and passes the packets up to it
    without decoding them, so it lands on any frame exactly and costs a few pages'
    walking and two packets' decoding.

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
    struct Library;

    explicit VorbisDecoder (std::unique_ptr<juce::InputStream> stream);

    /** A link of the stream: the byte its first page starts at, the frame its audio
        starts at, and the granule position it counts that frame as. */
    struct Link
    {
        juce::int64 firstByte = 0;
        juce::int64 start = 0;
        juce::int64 startGranule = 0;
    };

    /** A place reading can start afresh from: a link's first page, or a page whose
        first packet that starts on it starts its audio at `position`, after a packet of
        `previousBlock` samples (-1: none that decodes before it). */
    struct RestartPoint
    {
        juce::int64 byte = 0;
        int link = 0;
        juce::int64 position = 0;
        int previousBlock = -1;
        bool isLinkStart = false;
    };

    bool measure();
    void startLink (int index);
    void restartAt (const RestartPoint& point);
    enum class NextLink
    {
        begun,
        passedOver,
        endsTheStream
    };

    NextLink beginNextLink (const ogg_page& page, juce::int64 byte);
    bool acceptLink();
    bool nextPage();
    void takePage (ogg_page& page, juce::int64 byte);
    void placePage (const ogg_page& page);
    void keepRestartPoint (const ogg_page& page, juce::int64 byte);
    juce::int64 takePacket (float* interleaved, juce::int64 framesLeft);
    juce::int64 advance (float* interleaved, juce::int64 numFrames);

    std::unique_ptr<juce::InputStream> stream;
    OggPageReader pages;
    std::unique_ptr<Library> library;

    // The links, the places to start afresh from, and the byte where a link that is not
    // of the stream starts.
    std::vector<Link> links;
    std::vector<RestartPoint> restartPoints;
    juce::int64 streamEnd = unmeasured;
    bool measuring = false;

    // The link being read: its index, its Vorbis stream's serial number (once its first
    // page is seen), whether a page other than a first page was seen, whether its audio
    // started and whether its last page was taken; how many frames its start leaves out,
    // and the frame its end stands at.
    int link = 0;
    int serial = 0;
    bool hasSerial = false;
    bool pastFirstPages = false;
    bool audioStarted = false;
    bool linkEnded = false;
    juce::int64 dropOwed = 0;
    juce::int64 linkEnd = unmeasured;

    // The block size of the packet before the next one taken (-1: none, so the next
    // decodes to nothing), and whether the next page's position is taken on trust.
    int lastBlock = -1;
    bool trustPosition = false;

    // Where the next frame read stands, the silence owed before the next frames, the
    // frames of the last packet decoded not yet read (in the channels of the link
    // being read, which changes only once they are), and whether the stream ended.
    juce::int64 position = 0;
    juce::int64 silenceOwed = 0;
    float** pending = nullptr;
    int pendingDecoded = 0;
    int pendingFrom = 0;
    int pendingEnd = 0;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorbisDecoder)
};

} // namespace halcyra
