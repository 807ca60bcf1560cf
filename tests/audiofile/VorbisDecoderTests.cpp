#include "AudioChecks.h"
#include "AudioDecoder.h"
#include "AudioFiles.h"
#include "ProcessorTestSupport.h"
#include "TempFolder.h"
#include "TestBanks.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 44100.0;

    std::vector<uint8_t> oggOf (const juce::AudioBuffer<float>& signal)
    {
        const TempFolder folder ("halcyra-vorbis-link");
        const auto file = folder.file ("link.ogg");
        writeAudioFile (file, AudioFileFormat::oggVorbis, signal, rate);
        return bytesOf (file);
    }

    std::vector<uint8_t> joined (std::vector<uint8_t> first, const std::vector<uint8_t>& then)
    {
        first.insert (first.end(), then.begin(), then.end());
        return first;
    }

    /** An Ogg Vorbis file, and the frame where its second link starts, if it has one. */
    struct VorbisFile
    {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        juce::int64 linkStart = -1;
    };

    void PrintTo (const VorbisFile& row, std::ostream* os)   { *os << row.name; }

    // Neither link ends on a page's or a block's boundary.
    constexpr int firstLink = 3 * 44100 + 77;
    constexpr int secondLink = 2 * 44100 + 1234;

    const VorbisFile vorbisFiles[] = {
        { "plain", [] { return oggOf (testSignal (2, 10 * 44100 + 321, rate)); } },
        { "chain of two stereo links", [] { return joined (oggOf (testSignal (2, firstLink, rate)), oggOf (noiseBuffer (2, secondLink, 5))); },
          firstLink },
        { "chain of a stereo and a mono link", [] { return joined (oggOf (testSignal (2, firstLink, rate)), oggOf (noiseBuffer (1, secondLink, 6))); },
          firstLink },
        { "page lost half way", []
          {
              // One byte spoiled: libogg drops the page it is in, and the frames after it
              // stand where their pages say.
              auto bytes = oggOf (testSignal (2, 10 * 44100, rate));
              bytes[bytes.size() / 2] ^= 0x5a;
              return bytes;
          } },
    };

    class VorbisMoves : public ::testing::TestWithParam<VorbisFile>
    {
    };
}

// Moves go by byte to a page before the frame and decode on from there: wherever they
// land, they give what reading from the start gives there, sample for sample.
TEST_P (VorbisMoves, GiveWhatReadingFromTheStartGivesAnywhere)
{
    const auto& row = GetParam();
    const TempFolder folder ("halcyra-vorbis-moves");
    const auto file = folder.file ("moves.ogg");
    writeBytes (file, row.make());

    juce::FileInputStream stream (file);
    const auto decoder = AudioDecoder::open (stream);
    ASSERT_NE (decoder, nullptr);
    const auto length = decoder->getLength();
    const auto channels = decoder->getNumChannels();
    std::vector<float> whole ((size_t) length * (size_t) channels);
    ASSERT_EQ (decoder->read (whole.data(), (int) length), length);

    // Spread over the whole length, then the edges: the first frames, the last, and
    // either side of where a second link starts. Visited out of order, so that every
    // read is a move.
    std::vector<juce::int64> starts;
    constexpr int spread = 41;

    for (int i = 0; i < spread; ++i)
        starts.push_back (((i * 17) % spread) * length / spread + i);

    for (const auto start : { juce::int64 { 1 }, juce::int64 { 0 }, length - 1, length - 700 })
        starts.push_back (start);

    if (row.linkStart > 0)
        for (const auto start : { row.linkStart - 1, row.linkStart + 1, row.linkStart, row.linkStart - 300 })
            starts.push_back (start);

    constexpr int span = 1500;
    std::vector<float> read ((size_t) span * (size_t) channels);

    for (const auto start : starts)
    {
        const auto frames = (int) juce::jmin ((juce::int64) span, length - start);
        ASSERT_TRUE (decoder->seek (start)) << "to frame " << start;
        ASSERT_EQ (decoder->read (read.data(), frames), frames) << "from frame " << start;
        EXPECT_EQ (maxAbsDifference (read.data(), whole.data() + (size_t) start * (size_t) channels, (size_t) frames * (size_t) channels), 0.0f)
            << "from frame " << start;
    }
}

INSTANTIATE_TEST_SUITE_P (PlainChainedAndDamaged, VorbisMoves, ::testing::ValuesIn (vorbisFiles),
                          [] (const auto& row) { return testNameOf (row.param.name); });
