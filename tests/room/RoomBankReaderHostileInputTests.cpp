// Banks as an attacker or a damaged download makes them: texts too long or cut short,
// broken UTF-8, and counts that no data could back.

#include "ReaderTestSupport.h"

namespace halcyra::test
{
namespace
{

// ---------------------------------------------------------------------------------------

TEST (RoomBankReader, ReadsATextOfExactlyTheLargestLengthWhole)
{
    // A length of 65536 characters is expected to be accepted in both texts.
    auto spec = specFor (3, 1);
    spec.name = std::string (65536, 'n');
    spec.description = std::string (65536, 'd');

    const auto parsed = parse (makeBankBytes (spec));
    ASSERT_TRUE (parsed.ok) << parsed.error;
    EXPECT_EQ (parsed.bank.name.length(), 65536);
    EXPECT_EQ (parsed.bank.description.length(), 65536);
    // The last spot's y sits just before the sources, so reading it correctly shows that the
    // positions were found right after both long texts.
    EXPECT_EQ (parsed.bank.micPositions[2].y, spec.micPositions[2].y);
}

struct OverlongTextCase
{
    int version;
    size_t nameLength;
    size_t descriptionLength;
};

TEST (RoomBankReader, ReportsACorruptHeaderForATextLongerThanItTakes)
{
    // Each case has a text of 65537 bytes or more. In version 2 that is the name; in version 3 it
    // is the name, the description or both.
    const OverlongTextCase cases[] = {
        { 2, 65537, 0 },
        { 3, 65537, 12 },
        { 3, 5, 65537 },
        { 3, 70000, 100000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("name " + std::to_string (c.nameLength) + ", description " + std::to_string (c.descriptionLength));
        auto spec = specFor (c.version, 1);
        spec.name = std::string (c.nameLength, 'n');
        spec.description = std::string (c.descriptionLength, 'd');

        // Every byte of the bank is present: the length alone makes it corrupt.
        const auto parsed = parse (makeBankBytes (spec));
        EXPECT_FALSE (parsed.ok);
        EXPECT_FALSE (parsed.bank.loaded);
        EXPECT_EQ (parsed.error, "roombank header is corrupt");
    }
}

struct TextPastEndCase
{
    uint32_t declaredLength;
    size_t bytesPresent;
};

TEST (RoomBankReader, ReportsACorruptHeaderWhenATextRunsPastTheEnd)
{
    // Each case declares more bytes than follow it. They range from one byte short up to lengths
    // that read as -1 or INT32_MIN when taken as signed 32-bit values.
    const TextPastEndCase cases[] = {
        { 100, 99 },
        { 100, 0 },
        { 65536, 65535 },
        { 65537, 65536 },
        { 200000, 1000 },
        { 0xffffffffu, 64 },
        { 0x80000000u, 16 },
    };

    for (int version : { 2, 3 })
    {
        for (const auto& c : cases)
        {
            auto spec = specFor (version, 0);
            spec.name = "";
            spec.description = "";
            // Only the 60-byte fixed header is kept. The texts are then appended by hand, so the
            // declared length and the bytes present can disagree.
            auto bytes = prefix (makeBankBytes (spec), 60);

            // Version 3 puts the long text second, behind an ordinary name.
            if (version == 3)
                bytes.insert (bytes.end(), { 2, 0, 0, 0, 'O', 'K' });

            // The length field goes at the end of what has been built so far, and bytesPresent
            // filler bytes follow it.
            bytes.resize (bytes.size() + 4);
            putInt32 (bytes, bytes.size() - 4, (int32_t) c.declaredLength);
            bytes.resize (bytes.size() + c.bytesPresent, 'x');

            const auto parsed = parse (bytes);
            EXPECT_FALSE (parsed.ok);
            EXPECT_EQ (parsed.error, headerCorrupt)
                << "version " << version << ": " << c.declaredLength << " declared, " << c.bytesPresent << " present";
        }
    }
}

TEST (RoomBankReader, DecodesBrokenUtf8AtTheVeryEndWithoutReadingPastIt)
{
    const std::string endings[] = {
        "\xe2\x82",
        "\xe2",
        "\xf0\x9f\x8e",
        "\xc3",
        "abc\xf4",
        "\xff\xfe",
        "\xed\xa0\x80",
    };

    for (int version : { 2, 3 })
    {
        for (const auto& ending : endings)
        {
            auto spec = specFor (version, 0);
            // Version 2 has only a name, so the broken ending goes there; version 3 carries it in
            // the description.
            spec.name = version == 2 ? ending : "Hall";
            spec.description = ending;
            // The bytes are cut at the end of the texts, so the last text byte is the last
            // readable one. Any look-ahead by the UTF-8 decoder hits the guard page.
            const auto bytes = prefix (makeBankBytes (spec), Layout (spec).positions);

            // The data stops right after the text, so the arrays are what is missing.
            const auto parsed = parse (bytes);
            EXPECT_FALSE (parsed.ok);
            EXPECT_EQ (parsed.error, truncatedArray) << "version " << version << ", " << ending.size() << "-byte text";
        }
    }
}

// ---------------------------------------------------------------------------------------

struct HostileCountsCase
{
    const char* what;
    int32_t irLength, numPositions, numSources, numHeights, sampleFormat;
    size_t bytesAfterHeader;
    const char* expected;
};

TEST (RoomBankReader, RejectsCountsTheDataCannotHoldWithoutAllocatingForThem)
{
    // Two cases are sized to wrap 64-bit arithmetic to exactly 0: (2^31-1) positions,
    // (2^31-6) sources and 16 layers in format 1 need 2^64 bytes of arrays, and 2^16 x
    // 2^16 responses of 2^30 floats need 2^64 bytes of payload.
    const HostileCountsCase cases[] = {
        { "2^31-1 positions",            16, 0x7fffffff, 1, 1, 0, 64, truncatedArray },
        { "2^31-1 sources",              16, 1, 0x7fffffff, 1, 1, 64, truncatedArray },
        { "2^31-1 layers",               16, 1, 1, 0x7fffffff, 0, 64, truncatedArray },
        { "2^31-1 squared scales",       16, 0x7fffffff, 0x7fffffff, 1, 1, 64, truncatedArray },
        { "arrays of 2^64 bytes",        16, 0x7fffffff, 0x7ffffffa, 16, 1, 64, truncatedArray },
        { "2^31-1 samples",              0x7fffffff, 1, 1, 1, 0, 4096, truncatedIRs },
        { "2^31-1 int16 samples",        0x7fffffff, 1, 1, 1, 1, 4096, truncatedIRs },
        { "payload of 2^64 bytes",       1 << 30, 1 << 16, 1 << 16, 1, 0, (size_t) (1 << 16) * 28 + 4, truncatedIRs },
    };

    for (const auto& c : cases)
    {
        TestBankSpec spec;
        spec.version = 1;
        // A version 1 header has no texts, so the counts patched below are followed directly by
        // the arrays.
        auto bytes = prefix (makeBankBytes (spec), 60);
        // The count fields sit at offsets 12 to 28 of the fixed header.
        putInt32 (bytes, 12, c.irLength);
        putInt32 (bytes, 16, c.numPositions);
        putInt32 (bytes, 20, c.numSources);
        putInt32 (bytes, 24, c.numHeights);
        putInt32 (bytes, 28, c.sampleFormat);
        // In the payload case, bytesAfterHeader holds exactly the arrays for 2^16 spots and 2^16
        // sources in format 0: 2^16 × (12 + 12 + 4) + 4 bytes. The reader therefore gets past the
        // arrays and must reject the payload size.
        bytes.resize (bytes.size() + c.bytesAfterHeader, 0);

        Parsed parsed;
        // NO_THROW would catch a failed allocation. The empty irData below shows that no samples
        // were stored for the declared sizes.
        EXPECT_NO_THROW (parsed = parse (bytes)) << c.what;
        EXPECT_FALSE (parsed.ok) << c.what;
        EXPECT_FALSE (parsed.bank.loaded) << c.what;
        EXPECT_EQ (parsed.error, c.expected) << c.what;
        EXPECT_TRUE (parsed.bank.irData.empty()) << c.what;
    }
}

} // namespace
} // namespace halcyra::test
