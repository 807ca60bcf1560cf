#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace halcyra::test
{

/** Builds a RIFF-like file (WAV, RF64, AIFF): chunks of any stated size, in either
    byte order. Header-only, so the fuzzers' seed writer needs no test library. */
class ChunkFile
{
public:
    ChunkFile (const char* form, const char* type, bool bigEndianSizes)
        : bigEndian (bigEndianSizes)
    {
        text (form);
        sizeAt = bytes.size();
        word (0);
        text (type);
    }

    /** A chunk holding content, its size stated truly unless statedSize is given. */
    ChunkFile& chunk (const char* id, const std::vector<uint8_t>& content, std::optional<uint32_t> statedSize = std::nullopt)
    {
        text (id);
        word (statedSize.value_or ((uint32_t) content.size()));
        bytes.insert (bytes.end(), content.begin(), content.end());

        if (! statedSize.has_value() && (content.size() & 1) != 0)
            bytes.push_back (0);

        return *this;
    }

    /** The file, its form's size stated truly unless formSize is given. */
    std::vector<uint8_t> finish (std::optional<uint32_t> formSize = std::nullopt)
    {
        auto result = bytes;
        put (result.data() + sizeAt, formSize.value_or ((uint32_t) (result.size() - 8)));
        return result;
    }

    std::vector<uint8_t> sizeWord (uint32_t value) const
    {
        std::vector<uint8_t> w (4);
        put (w.data(), value);
        return w;
    }

private:
    void text (const char* t)   { bytes.insert (bytes.end(), t, t + 4); }
    void word (uint32_t value)  { const auto w = sizeWord (value); bytes.insert (bytes.end(), w.begin(), w.end()); }

    void put (uint8_t* dest, uint32_t value) const
    {
        for (int i = 0; i < 4; ++i)
            dest[i] = (uint8_t) (value >> (8 * (bigEndian ? 3 - i : i)));
    }

    bool bigEndian;
    std::vector<uint8_t> bytes;
    size_t sizeAt = 0;
};

} // namespace halcyra::test
