#pragma once

#include "AudioContainer.h"
#include "AudioDecoder.h"
#include "OggPageReader.h"
#include "VorbisHeaders.h"
#include "VorbisLinkCandidate.h"

#include <vector>

namespace halcyra
{

/** Ogg Vorbis: libogg finds the pages and their packets, libvorbis decodes each packet,
    and where each frame stands is this decoder's own reading of the pages.

    A chained stream is read link by link, each link as it decodes on its own: every
    packet's audio, those on the page that ends the headers and those of a link that
    fits on one page included. A link's frames are counted from where its first page of
    audio says its audio starts, whatever position that is (a recording of a live
    stream starts an hour in, say): the stream holds no silence for where it was
    joined. The page that ends the headers is that page only where its audio packets
    give frames: a single one there says nothing, and reading starts at the next page
    as libvorbisfile's does. Frames the first page of audio says stand before position
    0 are left out (at most those of its first packet that gives any), as libvorbis
    trims a stream's start. After that, positions are counted as libvorbis counts them,
    each from the one before: a page marked as the stream's last cuts its last
    packet's audio where it says the link ends, counted from the position the page
    before it stated (a link that fits on one page is cut at its end, not its start);
    a position no packet's audio reaches adds nothing. Such a page ends nothing: where
    more of the stream's pages follow in the link (an encoder marked several so), they
    are read on. Other positions place no frames: one that runs ahead of the packets
    adds no silence, one that falls behind them takes no frames away; but where
    libvorbis loses count at a packet it cannot decode between two it decodes (an
    empty one), the next position says which frames of the packet it ends stand before
    where the count starts afresh, and those are left out, as at a stream's start.

    A link of other channels is mixed to the first link's (a mono link on both sides of
    a stereo stream, a stereo one averaged for a mono stream); the stream ends where a
    link of another rate or of channels with no such mix starts. Of a group of first
    pages after others, the first that starts a Vorbis stream starts the next link where
    that stream's three headers come whole, of any size, before the next group; a link
    whose headers come whole but that libvorbis cannot build a decoder for holds no
    audio. Any other first page (a damaged stream's) is passed over, and the link read
    goes on. Other logical streams beside a link's Vorbis stream (video, metadata) are
    passed over too.

    Where pages were lost (damaged, so libogg dropped them), decoding starts afresh
    after them; there, and where libogg dropped a packet a page wrongly claims to
    continue, the frames after stand where the next page that states a position says:
    the gap is read as silence. A stream never moves back: a page that says its frames
    stand before those already read gives them after.

    The length is found when the decoder opens the file, by walking the whole stream's
    pages the way reading does, without decoding: reading from the start gives exactly
    that many frames. The walk reads each page at most twice, whatever the pages hold:
    once, and once more where a link's headers came whole after pages of the link
    before it were counted. It keeps each link's identification and setup headers, and
    a place to start afresh from every few kilobytes: a move builds the link's decoder
    from the headers kept (or keeps the one it has), starts from the last place before
    the frame and passes the packets up to it without decoding them, so it lands on any
    frame exactly and costs a few pages' walking and two packets' decoding, whatever
    the size of the link's headers.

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

    /** A link of the stream: the byte its first page starts at, its Vorbis stream's
        serial number, the frame its audio starts at and the granule position it counts
        that frame as, its headers kept, whether libvorbis builds a decoder from them (a
        link it cannot holds no audio), and the place to start reading it from, the
        page that ends its headers. */
    struct Link
    {
        juce::int64 firstByte = 0;
        int serial = 0;
        juce::int64 start = 0;
        juce::int64 startGranule = 0;
        VorbisHeaders::Packets headers;
        bool decodes = false;
        size_t startPoint = 0;
    };

    /** A place reading can start afresh from, with the link's headers known: the page
        that ends a link's headers, or a page whose first packet that starts on it
        starts its audio at `position`, after a packet of `previousBlock` samples (-1:
        none that decodes before it), where libvorbis counted the positions before it
        from (`granuleOffset`); and whether the link's first pages were past there. */
    struct RestartPoint
    {
        juce::int64 byte = 0;
        int link = 0;
        juce::int64 position = 0;
        int previousBlock = -1;
        juce::int64 granuleOffset = 0;
        bool isLinkStart = false;
        bool pastFirstPages = true;
    };

    bool measure();
    void startLink (int index);
    void holdLink (int index);
    void restartAt (const RestartPoint& point);
    enum class NextLink
    {
        begun,
        passedOver,
        endsTheStream
    };

    NextLink beginNextLink (const ogg_page& page, juce::int64 byte);
    NextLink watchForNextLink (ogg_page& page, juce::int64 byte, bool mayStartALink);
    NextLink goBackToCandidate();
    bool acceptLink (juce::int64 byte);
    bool nextPage();
    void takePage (ogg_page& page, juce::int64 byte);
    void placePage (const ogg_page& page, juce::int64 byte);
    void keepRestartPoint (const ogg_page& page, juce::int64 byte, juce::int64 offsetBefore);
    juce::int64 takePacket (float* interleaved, juce::int64 framesLeft);
    juce::int64 advance (float* interleaved, juce::int64 numFrames);

    std::unique_ptr<juce::InputStream> stream;
    OggPageReader pages;
    std::unique_ptr<Library> library;

    // The links, the places to start afresh from, and the byte where a link that is not
    // of the stream starts; while measuring, the first page that may start the next
    // link.
    std::vector<Link> links;
    std::vector<RestartPoint> restartPoints;
    juce::int64 streamEnd = unmeasured;
    bool measuring = false;
    std::unique_ptr<VorbisLinkCandidate> candidate;

    // The link being read: its index, its Vorbis stream's serial number (once its first
    // page is seen), whether a page other than a first page was seen and whether its
    // audio started; how many frames of the page taken last are left out, from which
    // of its packets on (its start's, or where libvorbis counts afresh), and where the
    // packets of the page taken last that is marked last end.
    int link = 0;
    int serial = 0;
    bool hasSerial = false;
    bool pastFirstPages = false;
    bool audioStarted = false;
    juce::int64 dropOwed = 0;
    int dropFrom = 0;
    juce::int64 linkEnd = unmeasured;

    // The link whose headers and decoder the library holds (-1: none).
    int heldLink = -1;

    // The block size of the packet before the next one taken (-1: none, so the next
    // decodes to nothing), and whether the next page's position is taken on trust.
    int lastBlock = -1;
    bool trustPosition = false;

    // How libvorbis counts the link's frames: the frame the last position it saw
    // ends at, less that position (where a page marked last counts its end from);
    // whether a packet it cannot decode came after audio, so that it counts afresh
    // from the end of the next, and whether it did so since the last position it saw.
    // And whether pages or a packet were lost since the last page that stated a
    // position, so that the next one says where its frames stand.
    juce::int64 granuleOffset = 0;
    bool countLost = false;
    bool countRestarted = false;
    bool lostPages = false;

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
