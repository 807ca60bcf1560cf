/*
 * Checks the room bank embedded in the binary against both its parsed form and its raw bytes. A
 * fixture parses the bank once per suite and keeps a pointer to the embedded resource. Its helpers
 * read little-endian integers, floats, int16 samples and per-response scales straight from fixed
 * offsets. The tests cover the header fields, the byte layout and the measured microphone and
 * source coordinates. They also check acoustic properties of all 210 responses: peak level, how
 * the scale falls with distance by rank correlation, direct-sound arrival time and reverberation
 * time.
 */
#include "EmbeddedRoomBank.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace halcyra::test
{
namespace
{

// Responses are stored source-major: response k belongs to source k / numPositions and spot k %
// numPositions, 30 × 7 = 210 in all.
constexpr int numPositions = 30;
constexpr int numSources = 7;
constexpr int numResponses = numPositions * numSources;
constexpr int irLength = 20000;
// Worked from the layout: 60 header bytes plus the 29-byte name and the 119-byte description, each
// behind a 4-byte length, end at 216. The 30 spots and 7 sources of 12 bytes each, 30 layer
// indices and one layer height bring this to 784, where the scales start.
constexpr size_t scalesOffset = 784;
// The 210 four-byte scales end here. The payload of 210 × 20000 int16 samples at 2 bytes each runs
// to 1624 + 8400000 = 8401624, the size SetUp demands.
constexpr size_t payloadOffset = 1624;

/** The built-in room, parsed once for the suite, next to its raw embedded bytes. */
class BuiltInRoom : public ::testing::Test
{
protected:
    // Runs once before the suite. A failed load is not reported here but kept in loadError, so
    // every test's SetUp fails with that message instead.
    static void SetUpTestSuite()
    {
        bank = std::make_unique<RoomBank>();
        loadError = {};
        loadEmbeddedRoomBank (*bank, loadError);
        raw = reinterpret_cast<const uint8_t*> (BinaryData::getNamedResource ("roombank_bin", rawSize));
    }

    static void TearDownTestSuite() { bank.reset(); }

    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs, so no test reads bank or raw
        // when loading failed or the resource has an unexpected size.
        ASSERT_TRUE (bank->loaded) << loadError;
        ASSERT_EQ (rawSize, 8401624);
    }

    static uint32_t rawUInt32 (size_t offset)
    {
        // Little-endian, assembled byte by byte so the result depends neither on the host's byte
        // order nor on alignment.
        return (uint32_t) raw[offset] | ((uint32_t) raw[offset + 1] << 8)
             | ((uint32_t) raw[offset + 2] << 16) | ((uint32_t) raw[offset + 3] << 24);
    }

    static float rawFloat (size_t offset)
    {
        const auto bits = rawUInt32 (offset);
        float value;
        // memcpy reinterprets the bits as a float without breaking aliasing rules.
        std::memcpy (&value, &bits, 4);
        return value;
    }

    static int rawSample (int k, int i)
    {
        // Sample i of response k, with the responses laid end to end at 2 bytes a sample.
        const auto offset = payloadOffset + ((size_t) k * irLength + (size_t) i) * 2;
        // The uint16 and then int16 casts restore the sign: bytes 0x00 0x80 form 32768, which is
        // read back as -32768.
        return (int) (int16_t) (uint16_t) (raw[offset] | (raw[offset + 1] << 8));
    }

    static float rawScale (int k) { return rawFloat (scalesOffset + (size_t) k * 4); }

    /** Straight-line distance from the source to the microphone spot of response k. */
    static double distance (int k)
    {
        // k / numPositions picks the source and k % numPositions the spot; for k = 37 that is
        // source 1, spot 7.
        const auto& s = bank->sourcePositions[(size_t) (k / numPositions)];
        const auto& p = bank->micPositions[(size_t) (k % numPositions)];
        return std::sqrt ((double) (s.x - p.x) * (s.x - p.x) + (double) (s.y - p.y) * (s.y - p.y)
                          + (double) (s.z - p.z) * (s.z - p.z));
    }

    // Decoded floats follow the same source-major order as the raw payload.
    static const float* response (int k) { return bank->irData.data() + (size_t) k * irLength; }

    static inline std::unique_ptr<RoomBank> bank;
    static inline juce::String loadError;
    static inline const uint8_t* raw = nullptr;
    static inline int rawSize = 0;
};

TEST_F (BuiltInRoom, HeaderDescribesTheDEchorateShoebox)
{
    EXPECT_EQ (std::memcmp (raw, "ROOMBNK3", 8), 0);
    EXPECT_EQ (bank->sampleRate, 48000);
    EXPECT_EQ (bank->irLength, irLength);
    EXPECT_EQ (bank->numPositions, numPositions);
    EXPECT_EQ (bank->numSources, numSources);
    EXPECT_EQ (bank->numHeights, 1);
    EXPECT_EQ (bank->heightValues, std::vector<float> { 1.1437f });
    EXPECT_EQ (bank->sampleFormat, 1);
    EXPECT_EQ (bank->speedOfSound, 343.0f);
    EXPECT_EQ (bank->xMin, 0.0f);
    EXPECT_EQ (bank->xMax, 5.741f);
    EXPECT_EQ (bank->yMin, 0.0f);
    EXPECT_EQ (bank->yMax, 5.763f);
    EXPECT_EQ (bank->zMin, 0.0f);
    EXPECT_EQ (bank->zMax, 2.353f);
    EXPECT_EQ (bank->name, "dEchorate - Ceiling + 4 walls");
    EXPECT_EQ (bank->description,
               "dEchorate shoebox with the ceiling and all four walls reflective (floor still absorptive) "
               "-- the live end of the sweep.");
}

TEST_F (BuiltInRoom, RawBytesSitAtTheWorkedOffsets)
{
    // The name length sits at 60 and the description length at 93, right after the 29 name bytes.
    EXPECT_EQ (rawUInt32 (60), 29u);
    EXPECT_EQ (std::memcmp (raw + 64, "dEchorate - Ceiling + 4 walls", 29), 0);
    EXPECT_EQ (rawUInt32 (93), 119u);
    // Positions start at 216, so 0.858 is the x of spot 0 and 216 + 29 × 12 + 8 is the z of spot
    // 29. The same steps from 576 reach source 0's x and source 6's z.
    EXPECT_EQ (rawFloat (216), 0.858f);
    EXPECT_EQ (rawFloat (216 + 29 * 12 + 8), 1.460f);
    EXPECT_EQ (rawFloat (576), 0.960f);
    EXPECT_EQ (rawFloat (576 + 6 * 12 + 8), 1.380f);

    // With a single layer, every spot's layer index is 0.
    for (int p = 0; p < numPositions; ++p)
        EXPECT_EQ (rawUInt32 (660 + (size_t) p * 4), 0u) << "layer index of spot " << p;

    // The only layer height sits at 780, just before the scales.
    EXPECT_EQ (rawFloat (780), 1.1437f);
    EXPECT_EQ (payloadOffset + (size_t) numResponses * irLength * 2, (size_t) rawSize);

    // Each decoded response is its own block of int16 samples times its own scale.
    for (int k = 0; k < numResponses; ++k)
    {
        const auto* x = response (k);
        const auto peak = std::max_element (x, x + irLength, [] (float a, float b) { return std::abs (a) < std::abs (b); });
        const auto i = (int) (peak - x);
        // Exact equality means the decoder must form the same float product of the int16 value and
        // its scale. The peak and the last sample test both a loud point and a quiet one.
        EXPECT_EQ (*peak, (float) rawSample (k, i) * rawScale (k)) << "response " << k;
        EXPECT_EQ (x[irLength - 1], (float) rawSample (k, irLength - 1) * rawScale (k)) << "response " << k;
    }
}

TEST_F (BuiltInRoom, MicrophoneAndSourcePositionsMatchTheMeasuredLayout)
{
    const float heights[] = { 1.039f, 0.980f, 1.163f, 1.310f, 0.910f, 1.460f };
    // The spots come in six runs of five, and each run shares one height, hence heights[p / 5].
    const float spots[numPositions][2] = {
        { 0.858f, 3.910f }, { 0.895f, 3.924f }, { 0.942f, 3.942f }, { 1.002f, 3.966f }, { 1.096f, 4.002f },
        { 0.817f, 2.244f }, { 0.803f, 2.207f }, { 0.786f, 2.160f }, { 0.764f, 2.098f }, { 0.730f, 2.004f },
        { 2.183f, 1.726f }, { 2.218f, 1.708f }, { 2.262f, 1.684f }, { 2.320f, 1.654f }, { 2.408f, 1.607f },
        { 3.343f, 2.357f }, { 3.364f, 2.391f }, { 3.391f, 2.434f }, { 3.425f, 2.488f }, { 3.479f, 2.573f },
        { 3.771f, 3.965f }, { 3.744f, 3.936f }, { 3.709f, 3.900f }, { 3.665f, 3.852f }, { 3.596f, 3.780f },
        { 3.130f, 3.372f }, { 3.097f, 3.396f }, { 3.057f, 3.426f }, { 3.005f, 3.464f }, { 2.924f, 3.524f },
    };
    const Point3 sources[numSources] = {
        { 0.960f, 4.769f, 1.437f }, { 0.876f, 0.868f, 1.430f }, { 4.644f, 0.812f, 1.408f }, { 4.692f, 4.735f, 1.429f },
        { 1.523f, 0.723f, 1.184f }, { 4.447f, 2.069f, 1.214f }, { 3.651f, 1.004f, 1.380f },
    };

    ASSERT_EQ (bank->micPositions.size(), (size_t) numPositions);
    ASSERT_EQ (bank->sourcePositions.size(), (size_t) numSources);

    for (size_t p = 0; p < (size_t) numPositions; ++p)
    {
        EXPECT_EQ (bank->micPositions[p].x, spots[p][0]) << "spot " << p;
        EXPECT_EQ (bank->micPositions[p].y, spots[p][1]) << "spot " << p;
        EXPECT_EQ (bank->micPositions[p].z, heights[p / 5]) << "spot " << p;
        EXPECT_EQ (bank->positionHeight[p], 0) << "spot " << p;
    }

    for (size_t s = 0; s < (size_t) numSources; ++s)
    {
        EXPECT_EQ (bank->sourcePositions[s].x, sources[s].x) << "source " << s;
        EXPECT_EQ (bank->sourcePositions[s].y, sources[s].y) << "source " << s;
        EXPECT_EQ (bank->sourcePositions[s].z, sources[s].z) << "source " << s;
    }
}

TEST_F (BuiltInRoom, EveryResponsePeaksAtFullInt16Scale)
{
    for (int k = 0; k < numResponses; ++k)
    {
        int peak = 0;
        for (int i = 0; i < irLength; ++i)
            peak = std::max (peak, std::abs (rawSample (k, i)));

        // Every response's int16 samples reach exactly 32767 in magnitude, so the loudness is
        // carried only by the scale.
        EXPECT_EQ (peak, 32767) << "response " << k;
    }
}

/** Ranks with ties sharing their mean rank. */
std::vector<double> ranks (const std::vector<double>& values)
{
    // Sorted indices are grouped into runs of equal value, and a run from sorted position i to j
    // gets the zero-based mean (i + j) / 2. For values {5, 3, 5} the order is 1, 0, 2 and the
    // ranks are 1.5, 0, 1.5.
    std::vector<size_t> order (values.size());
    std::iota (order.begin(), order.end(), 0);
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return values[a] < values[b]; });

    std::vector<double> result (values.size());
    for (size_t i = 0; i < order.size();)
    {
        auto j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]])
            ++j;

        for (auto t = i; t <= j; ++t)
            result[order[t]] = 0.5 * (double) (i + j);

        i = j + 1;
    }

    return result;
}

double pearson (const std::vector<double>& a, const std::vector<double>& b)
{
    // Product-moment correlation of a and b; applied to ranks it gives Spearman's rank
    // correlation.
    const auto n = (double) a.size();
    const auto meanA = std::accumulate (a.begin(), a.end(), 0.0) / n;
    const auto meanB = std::accumulate (b.begin(), b.end(), 0.0) / n;
    double ab = 0.0, aa = 0.0, bb = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }

    return ab / std::sqrt (aa * bb);
}

TEST_F (BuiltInRoom, ScalesFallWithSourceToMicrophoneDistance)
{
    std::vector<double> scales, distances;

    for (int k = 0; k < numResponses; ++k)
    {
        const auto scale = rawScale (k);
        EXPECT_GE (scale, 5.4e-8f) << "response " << k;
        EXPECT_LE (scale, 7.2e-7f) << "response " << k;
        scales.push_back (scale);
        distances.push_back (distance (k));
    }

    // A rank correlation below -0.9 means the scale falls almost monotonically as the distance
    // grows, without assuming any particular law of decay.
    EXPECT_LT (pearson (ranks (scales), ranks (distances)), -0.9);
}

TEST_F (BuiltInRoom, DirectSoundArrivesAtTheFlightTimeOfTheDistance)
{
    for (int k = 0; k < numResponses; ++k)
    {
        const auto* x = response (k);
        float peak = 0.0f;
        for (int i = 0; i < irLength; ++i)
            peak = std::max (peak, std::abs (x[i]));

        int first = 0;
        // The direct sound is taken to be the first sample that reaches a quarter of the
        // response's peak magnitude.
        while (first < irLength && std::abs (x[first]) < 0.25f * peak)
            ++first;

        // Flight time in samples: a 1 m path gives 1 / 343 × 48000 ≈ 139.9, rounded to 140.
        const auto expected = (int) std::lround (distance (k) / 343.0 * 48000.0);
        EXPECT_NEAR (first, expected, 2) << "response " << k << " (source " << k / numPositions
                                         << ", spot " << k % numPositions << ")";
    }
}

/** Reverberation time from the Schroeder decay of x, fitted between -5 and -25 dB. */
double reverberationTime (const float* x, int length, double sampleRate)
{
    std::vector<double> energy ((size_t) length);
    double sum = 0.0;

    // Backward integration: energy[i] is the energy from sample i to the end, so energy[0] is the
    // total and the curve never rises.
    for (int i = length - 1; i >= 0; --i)
    {
        sum += (double) x[i] * (double) x[i];
        energy[(size_t) i] = sum;
    }

    double sumT = 0.0, sumDb = 0.0, sumTT = 0.0, sumTDb = 0.0;
    int n = 0;

    for (int i = 0; i < length; ++i)
    {
        // Level of the remaining energy relative to the total. Points outside -5 to -25 dB are
        // left out of the fit.
        const auto db = 10.0 * std::log10 (energy[(size_t) i] / energy[0]);

        if (db > -5.0 || db < -25.0)
            continue;

        const auto t = i / sampleRate;
        sumT += t; sumDb += db; sumTT += t * t; sumTDb += t * db;
        ++n;
    }

    // Least-squares slope in dB per second. -60 / slope extrapolates it to a 60 dB fall; a slope
    // of -80 dB/s gives 0.75 s.
    const auto slope = (n * sumTDb - sumT * sumDb) / (n * sumTT - sumT * sumT);
    return -60.0 / slope;
}

TEST_F (BuiltInRoom, EveryResponseDecaysWithALiveRoomReverberationTime)
{
    for (int k = 0; k < numResponses; ++k)
    {
        const auto rt60 = reverberationTime (response (k), irLength, 48000.0);
        EXPECT_GE (rt60, 0.6) << "response " << k;
        EXPECT_LE (rt60, 0.9) << "response " << k;
    }
}

} // namespace
} // namespace halcyra::test
