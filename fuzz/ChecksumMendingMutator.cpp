// The audio-file fuzzer's mutator: libFuzzer's own mutations, then, for half of them
// (chosen by the seed libFuzzer hands over, so a run can be repeated), the Ogg pages'
// or FLAC frames' checksums mended, so that the changed bytes get past libogg's and
// libFLAC's checks to libvorbis's setup and packet decoding and libFLAC's subframes.
// Left out of the build with HALCYRA_FUZZ_CHECKSUM_MENDING=OFF, to measure what it adds.

#include "ChecksumMending.h"

#include <cstddef>
#include <cstdint>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    const auto mutated = LLVMFuzzerMutate (data, size, maxSize);

    if ((seed & 1) != 0)
        halcyra::fuzz::ChecksumMending::mend (data, mutated);

    return mutated;
}
