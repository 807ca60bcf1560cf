#pragma once

#include <juce_core/juce_core.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <vector>

namespace halcyra
{

/** A Vorbis stream's three headers as libvorbis reads them, and the two of them a
    decoder needs to read them again without the file: the identification and setup
    headers (the comment header, which may hold megabytes of pictures, only has to be
    there, and an empty one stands in for it).

    libvorbis builds its decoder from the headers, and may fail to (a setup header
    whose codebooks it cannot build): it then frees the codebooks but keeps their table,
    so that another build from the same headers would decode with codebooks that are
    not there. These headers are built from once; after a failed build they take no
    other.

    Threading: one thread at a time. */
class VorbisHeaders final
{
public:
    VorbisHeaders();
    ~VorbisHeaders();

    /** The identification and setup headers' bytes. */
    struct Packets
    {
        std::vector<unsigned char> identification, setup;
    };

    /** Takes the next of the three headers; false where libvorbis refuses it. Keeps
        the identification and setup headers' bytes. */
    bool take (const ogg_packet& packet);

    /** Forgets these headers, and takes the kept ones of a stream instead, the
        comment header an empty one; false where libvorbis refuses them. */
    bool takeAgain (const Packets& kept);

    /** Forgets the headers, ready for another stream's. */
    void forget();

    bool isWhole() const    { return count == 3; }

    /** Whether page starts a Vorbis stream: its first packet is an identification
        header. */
    static bool startsAStream (const ogg_page& page);

    /** Builds a decoder from the whole headers into dsp; false where libvorbis cannot,
        or where a build from them failed before (dsp is then left unset). A decoder
        built is the caller's to clear, before these headers are forgotten. */
    bool buildDecoder (vorbis_dsp_state& dsp);

    /** Whether libvorbis builds a decoder from the whole headers, which it then clears. */
    bool canBuildDecoder();

    vorbis_info info;
    vorbis_comment comment;
    Packets packets;

private:
    int count = 0;
    bool buildFailed = false;

    JUCE_DECLARE_NON_COPYABLE (VorbisHeaders)
};

} // namespace halcyra
