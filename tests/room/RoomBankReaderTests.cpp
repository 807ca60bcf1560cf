/*
 * Tests parseRoomBank on banks produced by makeBankBytes, each parsed from a guarded copy so that
 * any read past the end hits an inaccessible page. A round trip over every version and sample
 * format checks each field and sample. Further tests pin where the positions start after the texts
 * and which message each kind of bad magic, truncation or impossible header field yields. Others
 * check that trailing bytes are ignored and how int16 and float samples are decoded.
 */
#include "ReaderTestSupport.h"

namespace halcyra::test
{
namespace
{

// ---------------------------------------------------------------------------------------

struct VersionAndFormat
{
    int version;
    int sampleFormat;
};

// Versions 1 to 3 crossed with sample formats 0 and 1.
const VersionAndFormat allVersionsAndFormats[] = { { 1, 0 }, { 1, 1 }, { 2, 0 }, { 2, 1 }, { 3, 0 }, { 3, 1 } };

std::string nameOfVersionAndFormat (const ::testing::TestParamInfo<VersionAndFormat>& testParam)
{
    // Gives parameter names such as Version2Format1.
    return "Version" + std::to_string (testParam.param.version) + "Format" + std::to_string (testParam.param.sampleFormat);
}

class RoomBankReaderRoundTrip : public ::testing::TestWithParam<VersionAndFormat> {};

TEST_P (RoomBankReaderRoundTrip, ReadsEveryFieldTheWriterPutThere)
{
    auto spec = specFor (GetParam().version, GetParam().sampleFormat);
    // A name with non-ASCII UTF-8 bytes, so the check below needs the name decoded as UTF-8.
    spec.name = "Salle \xc3\xa0 manger \xe2\x80\x93 B";
    spec.sampleRate = 44100;
    spec.speedOfSound = 340.5f;

    const auto parsed = parse (makeBankBytes (spec));
    ASSERT_TRUE (parsed.ok) << parsed.error;
    const auto& bank = parsed.bank;

    EXPECT_TRUE (bank.loaded);
    EXPECT_EQ (bank.sampleRate, 44100);
    EXPECT_EQ (bank.irLength, spec.irLength);
    EXPECT_EQ (bank.numPositions, 3);
    EXPECT_EQ (bank.numSources, 2);
    EXPECT_EQ (bank.numHeights, 2);
    EXPECT_EQ (bank.sampleFormat, spec.sampleFormat);
    EXPECT_EQ (bank.speedOfSound, 340.5f);

    const float box[] = { bank.xMin, bank.xMax, bank.yMin, bank.yMax, bank.zMin, bank.zMax };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (box[i], spec.box[i]) << "box value " << i;

    // Version 1 has no texts and version 2 only a name, so the missing texts must come back empty.
    EXPECT_EQ (bank.name, spec.version >= 2 ? juce::String::fromUTF8 (spec.name.c_str()) : juce::String());
    EXPECT_EQ (bank.description, spec.version >= 3 ? juce::String (spec.description) : juce::String());

    ASSERT_EQ (bank.micPositions.size(), 3u);
    ASSERT_EQ (bank.sourcePositions.size(), 2u);
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ (bank.micPositions[p].x, spec.micPositions[p].x);
        EXPECT_EQ (bank.micPositions[p].y, spec.micPositions[p].y);
        EXPECT_EQ (bank.micPositions[p].z, spec.micPositions[p].z);
    }
    for (size_t s = 0; s < 2; ++s)
    {
        EXPECT_EQ (bank.sourcePositions[s].x, spec.sourcePositions[s].x);
        EXPECT_EQ (bank.sourcePositions[s].y, spec.sourcePositions[s].y);
        EXPECT_EQ (bank.sourcePositions[s].z, spec.sourcePositions[s].z);
    }
    EXPECT_EQ (bank.positionHeight, spec.positionHeight);
    EXPECT_EQ (bank.heightValues, spec.heightValues);

    // Six responses, 2 sources × 3 spots.
    ASSERT_EQ (bank.irData.size(), (size_t) (6 * spec.irLength));
    ASSERT_EQ (bank.irLevels.size(), 6u);

    // Response k = s * numPositions + p: each one carries its own samples (and, in
    // format 1, its own scale), so a swapped index shows up as a wrong sample.
    for (int s = 0; s < 2; ++s)
    {
        for (int p = 0; p < 3; ++p)
        {
            const auto k = s * 3 + p;
            const auto* response = bank.getResponse (s, p);
            // getResponse (s, p) must point into irData at k × irLength.
            EXPECT_EQ (response, bank.irData.data() + k * spec.irLength);

            for (int i = 0; i < spec.irLength; ++i)
            {
                const auto expected = testSample (k, i);
                // In format 1 each sample is rounded to an int16 step of size scale, so the error
                // is at most half a step. 0.51 leaves room for float rounding, while format 0 must
                // match exactly.
                const auto tolerance = spec.sampleFormat == 1 ? 0.51f * spec.scales[(size_t) k] : 0.0f;
                EXPECT_NEAR (response[i], expected, tolerance) << "response " << k << " sample " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (VersionsAndFormats, RoomBankReaderRoundTrip,
                          ::testing::ValuesIn (allVersionsAndFormats), nameOfVersionAndFormat);

// ---------------------------------------------------------------------------------------

struct TextLayoutCase
{
    int version;
    std::string name;
    std::string description;
    size_t positionsOffset;
};

TEST (RoomBankReader, ReadsThePositionsStraightAfterTheTexts)
{
    // Expected offsets: 60 fixed bytes, plus 4 + length for the name from version 2 and for the
    // description from version 3. For "abc" and "de" that gives 60 + 7 + 6 = 73.
    const TextLayoutCase cases[] = {
        { 1, "ignored", "ignored", 60 },
        { 2, "", "ignored", 64 },
        { 2, "Hall", "ignored", 68 },
        { 3, "", "", 68 },
        { 3, "abc", "", 71 },
        { 3, "abc", "de", 73 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("version " + std::to_string (c.version) + " name \"" + c.name + "\"");
        auto spec = specFor (c.version, 0);
        spec.name = c.name;
        spec.description = c.description;
        auto bytes = makeBankBytes (spec);
        // This overwrites the x of the first spot; reading 7.25 back shows that the reader began
        // the positions at exactly this offset.
        putFloat (bytes, c.positionsOffset, 7.25f);

        const auto parsed = parse (bytes);
        ASSERT_TRUE (parsed.ok) << parsed.error;
        EXPECT_EQ (parsed.bank.micPositions[0].x, 7.25f);
        EXPECT_EQ (parsed.bank.name, c.version >= 2 ? juce::String (c.name) : juce::String());
        EXPECT_EQ (parsed.bank.description, c.version >= 3 ? juce::String (c.description) : juce::String());
    }
}

TEST (RoomBankReader, ReportsBadMagicForShortOrForeignData)
{
    const auto valid = makeBankBytes (specFor (3, 0));

    // Anything shorter than the 8-byte magic counts as bad magic, including no bytes at all.
    for (size_t length = 0; length < 8; ++length)
    {
        const auto parsed = parse (prefix (valid, length));
        EXPECT_FALSE (parsed.ok) << length;
        EXPECT_FALSE (parsed.bank.loaded) << length;
        EXPECT_EQ (parsed.error, badMagic) << length << " bytes";
    }

    // Near misses: other version digits, lower case, a trailing space, a shifted magic and a
    // foreign header.
    for (const char* magic : { "ROOMBNK4", "ROOMBNK0", "roombnk1", "ROOMBNK ", "XROOMBNK", "RIFF\0\0\0\0" })
    {
        auto bytes = valid;
        std::memcpy (bytes.data(), magic, 8);
        const auto parsed = parse (bytes);
        EXPECT_FALSE (parsed.ok) << magic;
        EXPECT_FALSE (parsed.bank.loaded) << magic;
        EXPECT_EQ (parsed.error, badMagic) << magic;
    }

    RoomBank bank;
    juce::String error;
    // An empty input given as a null pointer also reports bad magic.
    EXPECT_FALSE (parseRoomBank (bank, nullptr, 0, error));
    EXPECT_EQ (error, badMagic);
}

class RoomBankReaderTruncation : public ::testing::TestWithParam<VersionAndFormat> {};

TEST_P (RoomBankReaderTruncation, NamesThePartWhereTheDataEnds)
{
    const auto spec = specFor (GetParam().version, GetParam().sampleFormat);
    const auto bytes = makeBankBytes (spec);
    const Layout layout (spec);
    ASSERT_EQ (bytes.size(), layout.total);

    // Texts belong to the header; the last array before the samples (heights, or the
    // scales in format 1) still counts as missing arrays when the data stops after it.
    for (size_t length = 8; length < layout.total; ++length)
    {
        // Lengths run from 8 up to one byte short of the whole bank. Before the positions the
        // header is incomplete, before the payload an array is, and after that the samples are.
        // Lengths below 8 give bad magic instead.
        const auto* expected = length < layout.positions ? headerCorrupt
                             : length < layout.payload   ? truncatedArray
                                                         : truncatedIRs;
        const auto parsed = parse (prefix (bytes, length));
        EXPECT_FALSE (parsed.ok) << length;
        EXPECT_FALSE (parsed.bank.loaded) << length;
        EXPECT_EQ (parsed.error, expected) << "data cut to " << length << " of " << layout.total << " bytes";
    }

    // At arraysEnd format 1 still lacks its scales, while in format 0 arraysEnd equals payload and
    // only the samples are missing.
    EXPECT_EQ (parse (prefix (bytes, layout.arraysEnd)).error,
               spec.sampleFormat == 1 ? truncatedArray : truncatedIRs);
}

TEST_P (RoomBankReaderTruncation, IgnoresBytesAfterThePayload)
{
    const auto spec = specFor (GetParam().version, GetParam().sampleFormat);

    // Small and odd extras as well as a large one; the samples must match those of the exact-size
    // bank.
    for (size_t extra : { 1, 2, 3, 4, 1000 })
    {
        auto bytes = makeBankBytes (spec);
        const auto reference = parse (bytes);
        bytes.resize (bytes.size() + extra, 0xab);

        const auto parsed = parse (bytes);
        ASSERT_TRUE (parsed.ok) << parsed.error;
        EXPECT_EQ (parsed.bank.irData, reference.bank.irData) << extra << " extra bytes";
    }
}

INSTANTIATE_TEST_SUITE_P (VersionsAndFormats, RoomBankReaderTruncation,
                          ::testing::ValuesIn (allVersionsAndFormats), nameOfVersionAndFormat);

// ---------------------------------------------------------------------------------------

struct HeaderFieldCase
{
    const char* field;
    size_t offset;
    int32_t value;
};

TEST (RoomBankReader, ReportsACorruptHeaderForImpossibleCountsOrFormatEvenWithEveryBytePresent)
{
    // Zero and negative counts, and sample formats other than 0 and 1, the last one with the value
    // in the high byte.
    const HeaderFieldCase cases[] = {
        { "irLength",     12, 0 },
        { "irLength",     12, -8 },
        { "numPositions", 16, 0 },
        { "numPositions", 16, -1 },
        { "numSources",   20, 0 },
        { "numSources",   20, INT32_MIN },
        { "numHeights",   24, 0 },
        { "numHeights",   24, -2 },
        { "sampleFormat", 28, 2 },
        { "sampleFormat", 28, -1 },
        { "sampleFormat", 28, 0x01000000 },
    };

    for (int sampleFormat : { 0, 1 })
    {
        for (const auto& c : cases)
        {
            auto bytes = makeBankBytes (specFor (3, sampleFormat));
            putInt32 (bytes, c.offset, c.value);
            // 4096 trailing zero bytes mean the bank is never short of data, so only the header
            // value can cause the rejection.
            bytes.resize (bytes.size() + 4096, 0);

            const auto parsed = parse (bytes);
            EXPECT_FALSE (parsed.ok);
            EXPECT_FALSE (parsed.bank.loaded);
            EXPECT_EQ (parsed.error, headerCorrupt) << c.field << " = " << c.value << ", format " << sampleFormat;
        }
    }
}

TEST (RoomBankReader, LoadsABankWhoseSampleRateIsZero)
{
    auto spec = specFor (2, 1);
    // A zero sample rate is stored as read, not rejected.
    spec.sampleRate = 0;
    const auto parsed = parse (makeBankBytes (spec));
    ASSERT_TRUE (parsed.ok) << parsed.error;
    EXPECT_EQ (parsed.bank.sampleRate, 0);
}

struct Int16Case
{
    int16_t sample;
    float scale;
    float expected;
};

TEST (RoomBankReader, DecodesInt16SamplesAsTheValueTimesTheScale)
{
    // Includes the most negative int16, which must scale like any other value (-32768 × 0.5 =
    // -16384), and 0 times a huge scale, which must stay 0.
    const Int16Case cases[] = {
        { -32768, 0.5f,   -16384.0f },
        { -32768, 1.0f,   -32768.0f },
        { 32767,  1.0f,    32767.0f },
        { 1,      0.25f,   0.25f },
        { -1,     3.0f,   -3.0f },
        { 12345,  1.0f / 32767.0f, 12345.0f * (1.0f / 32767.0f) },
        { 0,      1.0e30f, 0.0f },
    };

    TestBankSpec spec;
    spec.version = 1;
    spec.sampleFormat = 1;
    spec.numPositions = 1;
    spec.numSources = 1;
    spec.irLength = 1;
    // One response of one sample: its scale sits at arraysEnd and the sample at payload.
    const Layout layout (spec);

    for (const auto& c : cases)
    {
        auto bytes = makeBankBytes (spec);
        putFloat (bytes, layout.arraysEnd, c.scale);
        putInt16 (bytes, layout.payload, c.sample);

        const auto parsed = parse (bytes);
        ASSERT_TRUE (parsed.ok) << parsed.error;
        EXPECT_EQ (parsed.bank.irData[0], c.expected) << c.sample << " x " << c.scale;
    }
}

TEST (RoomBankReader, CopiesFloatSamplesBitForBit)
{
    TestBankSpec spec;
    spec.numPositions = 1;
    spec.numSources = 1;
    spec.irLength = 5;
    // Negative zero and a subnormal are included. memcmp also tells negative zero from positive
    // zero, which float comparison treats as equal.
    spec.samples = { -0.0f, 1.0e-40f, 3.4e38f, -1.5f, 0.1f };

    const auto parsed = parse (makeBankBytes (spec));
    ASSERT_TRUE (parsed.ok) << parsed.error;
    ASSERT_EQ (parsed.bank.irData.size(), 5u);
    EXPECT_EQ (std::memcmp (parsed.bank.irData.data(), spec.samples.data(), 5 * sizeof (float)), 0);
}

} // namespace
} // namespace halcyra::test
