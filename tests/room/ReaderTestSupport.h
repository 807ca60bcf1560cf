/*
 * Shared helpers for the bank reader tests. They provide byte copies that hit an inaccessible page
 * on any read past their end, a parse wrapper over parseRoomBank, and little-endian writers for
 * patching fields. A Layout computes where each part of a bank built from a TestBankSpec begins.
 * The error strings are the reader's exact messages that the tests compare against.
 */
#pragma once

#include "RoomBankReader.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace halcyra::test
{

inline const char* const badMagic       = "not a roombank.bin (bad magic)";
inline const char* const headerCorrupt  = "roombank header is corrupt";
inline const char* const truncatedArray = "roombank truncated before IR payload";
inline const char* const truncatedIRs   = "roombank IR payload truncated";

/** A copy of some bytes that ends exactly where an inaccessible page begins, so a read
    one byte past the end stops the test with a fault instead of going unnoticed. */
class GuardedBytes
{
public:
    explicit GuardedBytes (const std::vector<uint8_t>& bytes)
        : size (bytes.size())
    {
        // The mapping is the data rounded up to whole pages plus one guard page. With 4096-byte
        // pages and 5000 bytes that is 2 + 1 pages, with the guard at 8192 and the data starting
        // at 3192.
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        const auto dataPages = (size + page - 1) / page;
        mappedSize = (dataPages + 1) * page;
        mapping = mmap (nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (mapping == MAP_FAILED)
            throw std::runtime_error ("mmap failed");

        auto* guard = static_cast<uint8_t*> (mapping) + dataPages * page;
        // The last page is made inaccessible, and the data is placed so that it ends exactly at
        // the guard page's first byte.
        mprotect (guard, page, PROT_NONE);
        start = guard - size;

        // For empty input the mapping is only the guard page and start points at it, so any read
        // at all stops the test.
        if (size > 0)
            std::memcpy (start, bytes.data(), size);
    }

    ~GuardedBytes() { munmap (mapping, mappedSize); }

    GuardedBytes (const GuardedBytes&) = delete;
    GuardedBytes& operator= (const GuardedBytes&) = delete;

    const uint8_t* data() const { return start; }
    size_t getSize() const      { return size; }

private:
    size_t size;
    size_t mappedSize = 0;
    void* mapping = nullptr;
    uint8_t* start = nullptr;
};

struct Parsed
{
    bool ok = false;
    juce::String error;
    RoomBank bank;
};

inline Parsed parse (const std::vector<uint8_t>& bytes)
{
    // The guarded copy is unmapped when parse returns, so the returned bank must own everything it
    // holds.
    GuardedBytes guarded (bytes);
    Parsed result;
    result.ok = parseRoomBank (result.bank, guarded.data(), guarded.getSize(), result.error);
    return result;
}

inline void putInt32 (std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, 4);

    // Writes little-endian whatever the host order. at() throws std::out_of_range when the field
    // would run past the buffer.
    for (size_t i = 0; i < 4; ++i)
        bytes.at (offset + i) = (uint8_t) (bits >> (8 * i));
}

inline void putFloat (std::vector<uint8_t>& bytes, size_t offset, float value)
{
    int32_t bits;
    // The float's bits pass through int32 unchanged.
    std::memcpy (&bits, &value, 4);
    putInt32 (bytes, offset, bits);
}

inline void putInt16 (std::vector<uint8_t>& bytes, size_t offset, int16_t value)
{
    bytes.at (offset) = (uint8_t) ((uint16_t) value & 0xff);
    bytes.at (offset + 1) = (uint8_t) ((uint16_t) value >> 8);
}

/** Where each part of a bank made by makeBankBytes (spec) starts. */
struct Layout
{
    size_t positions, arraysEnd, payload, total;

    explicit Layout (const TestBankSpec& spec)
    {
        // 60 fixed header bytes. Version 2 adds a 4-byte length and the name, and version 3 also
        // the description. Version 3 with name "abc" and description "de" gives 60 + 7 + 6 = 73.
        positions = 60;

        if (spec.version >= 2) positions += 4 + spec.name.size();
        if (spec.version >= 3) positions += 4 + spec.description.size();

        const auto p = (size_t) spec.numPositions, s = (size_t) spec.numSources;
        // Three floats per spot and per source, one 4-byte layer index per spot and one 4-byte
        // height per layer.
        arraysEnd = positions + p * 12 + s * 12 + p * 4 + (size_t) spec.numHeights * 4;
        // Format 1 inserts one 4-byte scale per response before the samples. The samples are 2
        // bytes each in format 1 and 4 bytes each in format 0.
        payload = arraysEnd + (spec.sampleFormat == 1 ? p * s * 4 : 0);
        total = payload + p * s * (size_t) spec.irLength * (spec.sampleFormat == 1 ? 2 : 4);
    }
};

inline std::vector<uint8_t> prefix (const std::vector<uint8_t>& bytes, size_t length)
{
    // length must not exceed bytes.size().
    return { bytes.begin(), bytes.begin() + (std::ptrdiff_t) length };
}

inline TestBankSpec specFor (int version, int sampleFormat)
{
    TestBankSpec spec;
    spec.version = version;
    spec.sampleFormat = sampleFormat;
    spec.micPositions = { { 0.5f, 1.0f, 1.1f }, { 1.5f, 2.0f, 1.2f }, { 2.5f, 0.25f, 1.3f } };
    spec.sourcePositions = { { 3.0f, 2.5f, 1.4f }, { 0.75f, 2.75f, 1.5f } };
    // Spot 0 lies on layer 0, and spots 1 and 2 on layer 1.
    spec.positionHeight = { 0, 1, 1 };
    spec.numHeights = 2;
    spec.heightValues = { 1.1f, 1.25f };
    // One scale per response, 3 spots × 2 sources.
    spec.scales = { 1.0f / 32767.0f, 2.0f / 32767.0f, 1.5f / 32767.0f, 1.0f / 16384.0f, 3.0f / 32767.0f, 1.25f / 32767.0f };
    return spec;
}

} // namespace halcyra::test
