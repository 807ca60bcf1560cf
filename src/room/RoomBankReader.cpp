/*
 * Parses a room bank held in memory into a RoomBank: an eight-byte magic picks version 1 to 3, and
 * a fixed header of counts, format code, speed of sound and bounding box follows. Version 2 and
 * later then add the name, and version 3 adds the description; the position, source and height
 * arrays come next, then the per-response scales of the 16-bit format, then the response samples.
 * Every read goes through one ByteCursor. Each array is checked against the bytes left before
 * anything is sized. Samples are decoded through SampleIterator straight into bank.irData,
 * numPositions × numSources responses of irLength samples, back to back.
 */
#include "RoomBankReader.h"

#include "ByteCursor.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace halcyra
{

namespace
{
    constexpr size_t magicSize = 8;
    // Three 32-bit floats per point, in the order readPoint takes them.
    constexpr size_t pointBytes = 12;
    // The size of one int32 or float field, and of one per-response scale.
    constexpr size_t valueBytes = 4;

    // Maps the magic to 1, 2 or 3 by its place in the list and anything else to 0, which
    // parseRoomBank rejects; exactly magicSize bytes are compared, so magic needs no terminator.
    int versionFromMagic (const char* magic) noexcept
    {
        static constexpr const char* magics[] = { "ROOMBNK1", "ROOMBNK2", "ROOMBNK3" };

        for (int i = 0; i < 3; ++i)
            if (std::memcmp (magic, magics[i], magicSize) == 0)
                return i + 1;

        return 0;
    }

    // Sets the text and returns false, so each failure is a single return statement.
    bool fail (juce::String& error, const char* text)
    {
        error = text;
        return false;
    }

    Point3 readPoint (ByteCursor& cursor) noexcept
    {
        Point3 p;
        p.x = cursor.readFloat();
        p.y = cursor.readFloat();
        p.z = cursor.readFloat();
        return p;
    }

    // Assembles the four bytes low byte first and copies the bit pattern into a float, so the
    // result is the same on any host byte order and the bytes need no alignment.
    float littleEndianFloat (const uint8_t* bytes) noexcept
    {
        const auto bits = (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    // Sample formats for SampleIterator: bytes is the stride through the payload and decode turns
    // one stored sample into a float; the 32-bit float format ignores the scale.
    struct Float32Sample
    {
        static constexpr size_t bytes = 4;
        static float decode (const uint8_t* p, float) noexcept   { return littleEndianFloat (p); }
    };

    struct Int16Sample
    {
        static constexpr size_t bytes = 2;

        // The scale carries the response's whole amplitude: no division by 32768.
        static float decode (const uint8_t* p, float scale) noexcept
        {
            // The two bytes form a little-endian uint16 and the int16 cast gives its sign, so
            // bytes 0x00 0x80 become -32768 × scale.
            return (float) (int16_t) (uint16_t) ((uint16_t) p[0] | (uint16_t) (p[1] << 8)) * scale;
        }
    };

    /** Decodes stored samples one by one, so a vector can be filled from the file's
        bytes without being zero-filled first. */
    template <typename Format>
    struct SampleIterator
    {
        using iterator_category = std::random_access_iterator_tag;
        using value_type = float;
        using difference_type = std::ptrdiff_t;
        using pointer = const float*;
        using reference = float;  // a decoded value: nothing to refer to

        // Points at the next stored sample; each step moves it by Format::bytes.
        const uint8_t* position;
        float scale;

        float operator*() const noexcept                      { return Format::decode (position, scale); }
        SampleIterator& operator++() noexcept                 { position += Format::bytes; return *this; }
        SampleIterator operator++ (int) noexcept              { auto old = *this; ++*this; return old; }
        SampleIterator& operator--() noexcept                 { position -= Format::bytes; return *this; }
        SampleIterator& operator+= (difference_type n) noexcept { position += n * (difference_type) Format::bytes; return *this; }
        // Counts samples, not bytes, so vector::insert can size the insertion once: two iterators
        // 960 bytes apart over 16-bit samples are 480 samples apart.
        difference_type operator- (const SampleIterator& other) const noexcept
        {
            return (position - other.position) / (difference_type) Format::bytes;
        }

        bool operator== (const SampleIterator& other) const   { return position == other.position; }
        bool operator!= (const SampleIterator& other) const   { return position != other.position; }
    };
}

bool parseRoomBank (RoomBank& bank, const void* data, size_t size, juce::String& error)
{
    // Cleared first, so every failing return leaves the bank marked not loaded.
    bank.loaded = false;
    ByteCursor cursor (data, size);

    char magic[magicSize];

    if (! cursor.readBytes (magic, magicSize))
        return fail (error, "not a roombank.bin (bad magic)");

    const auto version = versionFromMagic (magic);

    if (version == 0)
        return fail (error, "not a roombank.bin (bad magic)");

    // The header values are read unchecked here; the isOk() test and the range checks below judge
    // them all together.
    bank.sampleRate   = cursor.readInt32();
    bank.irLength     = cursor.readInt32();
    bank.numPositions = cursor.readInt32();
    bank.numSources   = cursor.readInt32();
    bank.numHeights   = cursor.readInt32();
    bank.sampleFormat = cursor.readInt32();
    bank.speedOfSound = cursor.readFloat();

    uint8_t box[6 * valueBytes];

    // The box fields are written only when all 24 bytes were read.
    if (cursor.readBytes (box, sizeof (box)))
    {
        float* fields[] = { &bank.xMin, &bank.xMax, &bank.yMin, &bank.yMax, &bank.zMin, &bank.zMax };

        for (size_t i = 0; i < 6; ++i)
            *fields[i] = littleEndianFloat (box + i * valueBytes);
    }

    // Emptied, so a version-1 bank carries no text and a version-2 bank no description.
    bank.name = {};
    bank.description = {};

    if (version >= 2)
        cursor.readText (bank.name);

    if (version >= 3)
        cursor.readText (bank.description);

    if (! cursor.isOk() || bank.irLength <= 0 || bank.numPositions <= 0 || bank.numSources <= 0
        || bank.numHeights <= 0 || (bank.sampleFormat != 0 && bank.sampleFormat != 1))
        return fail (error, "roombank header is corrupt");

    // The counts are positive by now, so widening keeps their values and the products below stay
    // within 64 bits.
    const auto numPositions = (uint64_t) bank.numPositions;
    const auto numSources   = (uint64_t) bank.numSources;
    const auto numHeights   = (uint64_t) bank.numHeights;
    const auto numResponses = numPositions * numSources;   // < 2^62: no overflow
    // Only format 1, 16-bit samples, stores one float scale per response.
    const auto scaleCount   = bank.sampleFormat == 1 ? numResponses : 0;

    // The arrays are checked against the bytes present before anything is sized, so a
    // header that declares billions of positions costs no memory; the text is the one
    // the element-by-element reads would reach. The scales (up to 2^64 - 2^34 bytes) are
    // checked apart from the rest (below 2^37 bytes), so the sum can never wrap.
    const auto arrayBytes = numPositions * (pointBytes + valueBytes) + numSources * pointBytes
                          + numHeights * valueBytes;
    const auto remainingBeforeArrays = (uint64_t) cursor.getRemaining();

    // With 4 positions, 3 sources and 2 heights, the arrays take 4 × 16 + 3 × 12 + 2 × 4 = 108
    // bytes and the 12 scales take 48 more, so at least 156 bytes must remain here.
    if (arrayBytes > remainingBeforeArrays
        || scaleCount > (remainingBeforeArrays - arrayBytes) / valueBytes)
        return fail (error, "roombank truncated before IR payload");

    // The arrays are sized only once their counts are proven; the reads below fill them in file
    // order, which differs from this order: mic points, source points, per-position height
    // indices, then height values.
    bank.micPositions.assign ((size_t) numPositions, {});
    bank.positionHeight.assign ((size_t) numPositions, 0);
    bank.sourcePositions.assign ((size_t) numSources, {});
    bank.heightValues.assign ((size_t) numHeights, 0.0f);

    for (auto& p : bank.micPositions)     p = readPoint (cursor);
    for (auto& p : bank.sourcePositions)  p = readPoint (cursor);
    for (auto& h : bank.positionHeight)   h = cursor.readInt32();
    for (auto& h : bank.heightValues)     h = cursor.readFloat();

    // The scales are not copied: this pointer into data is kept and each scale is decoded as its
    // response is converted, so data must stay valid for the whole call.
    const auto* scales = cursor.getPosition();
    cursor.skip ((size_t) scaleCount * valueBytes);

    if (! cursor.isOk())
        return fail (error, "roombank truncated before IR payload");

    const auto irLength = (uint64_t) bank.irLength;
    // Format 0 stores 32-bit floats and format 1 stores 16-bit integers.
    const auto bytesPerSample = (uint64_t) (bank.sampleFormat == 0 ? 4 : 2);
    const auto remaining = (uint64_t) cursor.getRemaining();

    // Compared by division so that counts whose product overflows 64 bits are
    // rejected like any other payload the data cannot hold.
    if (remaining / bytesPerSample / irLength < numResponses)
        return fail (error, "roombank IR payload truncated");

    // The check above proved this many samples fit: 12 responses of 480 16-bit samples need 11,520
    // bytes, and with 11,519 left it computes 11,519 / 2 / 480 = 11 < 12 and fails.
    const auto numSamples = numResponses * irLength;
    const auto* payload = cursor.getPosition();
    cursor.skip ((size_t) (numSamples * bytesPerSample));

    // The samples are converted straight into storage that was reserved, not resized,
    // so the 16.8 MB of the built-in room are written once instead of zeroed first.
    bank.irData.clear();
    bank.irData.reserve ((size_t) numSamples);

    if (bank.sampleFormat == 0)
    {
        // The whole float payload is one range, which insert sizes from the iterator distance and
        // writes sample by sample.
        bank.irData.insert (bank.irData.end(), SampleIterator<Float32Sample> { payload, 1.0f },
                            SampleIterator<Float32Sample> { payload + numSamples * 4, 1.0f });
    }
    else
    {
        // Response k uses its own scale, the k-th float after the arrays, and its own irLength × 2
        // bytes of payload.
        for (uint64_t k = 0; k < numResponses; ++k)
        {
            const auto scale = littleEndianFloat (scales + k * valueBytes);
            const auto* in = payload + k * irLength * 2;
            bank.irData.insert (bank.irData.end(), SampleIterator<Int16Sample> { in, scale },
                                SampleIterator<Int16Sample> { in + irLength * 2, scale });
        }
    }

    // Levels are computed only after irData is complete, and loaded is set last, so in this
    // function a bank marked loaded always has its levels.
    bank.computeLevels();
    bank.loaded = true;
    return true;
}

} // namespace halcyra
