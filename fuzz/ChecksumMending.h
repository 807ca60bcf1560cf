#pragma once

#include <cstddef>
#include <cstdint>

namespace halcyra::fuzz
{

/** Makes the checksums of the Ogg pages or FLAC frames in a run of bytes good again
    after some of the bytes were changed. libogg drops a page, and libFLAC a frame,
    whose checksum fails, so changed bytes reach libvorbis's and libFLAC's decoding
    only where their checksums are mended.

    Works in place on the bytes it is handed, reads nothing outside them and keeps no
    state: any thread. Free of libFuzzer, so the tests can check it with libogg and
    libFLAC themselves. */
class ChecksumMending final
{
public:
    /** Mends the Ogg pages in the bytes; where none is whole, the FLAC frames after the
        first FLAC stream marker, if there is one. */
    static void mend (uint8_t* bytes, size_t size);

    /** Sets the CRC-32 of every whole Ogg page, each found where libogg finds it: the
        first capture pattern, then on from each whole page's end. Returns how many
        pages that was. */
    static int mendOggPages (uint8_t* bytes, size_t size);

    /** Sets the header CRC-8 and the CRC-16 of every FLAC frame: each frame starts at a
        sync code followed by a header whose fields parse, and ends where the next one
        starts or the bytes end. */
    static void mendFlacFrames (uint8_t* bytes, size_t size);

    ChecksumMending() = delete;
};

} // namespace halcyra::fuzz
