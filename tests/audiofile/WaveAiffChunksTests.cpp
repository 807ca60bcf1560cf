/*
 * Builds WAV, AIFF and RF64 files chunk by chunk around one mono 16-bit ramp, with chunk sizes or
 * layouts that are damaged or unusual, and checks what SourceAudioFormat's reader makes of each.
 * Each case's make assembles fresh bytes through ChunkFile; the test opens them from memory. A
 * case without an expected count must be refused. Any other case must give a mono 48000 Hz reader
 * of exactly that many frames whose samples match the ramp exactly.
 */
#include "ChunkFile.h"
#include "ProcessorTestSupport.h"
#include "SourceAudioFormat.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // The audio of every file here: a ramp of 1000 mono 16-bit samples.
    constexpr int frames = 1000;

    // Frame i gives (i - 500) * 32, so frame 0 is -16000 and frame 999 is 15968, well inside 16
    // bits. Each value is a multiple of 32, so dividing by 32768 is exact in float, which lets the
    // test compare with == rather than a tolerance.
    int16_t rampSample (int i)
    {
        return (int16_t) ((i - frames / 2) * 32);
    }

    // Takes a by value and appends b to that copy, so byte pieces can be chained with + without
    // changing either operand.
    std::vector<uint8_t> operator+ (std::vector<uint8_t> a, const std::vector<uint8_t>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // Writes each sample as two bytes, low byte first for WAV and high byte first for AIFF. For
    // example, frame 0's -16000 is 0xC180, written as 0x80, 0xC1 or as 0xC1, 0x80.
    std::vector<uint8_t> rampBytes (bool bigEndian)
    {
        std::vector<uint8_t> data;

        for (int i = 0; i < frames; ++i)
        {
            const auto sample = (uint16_t) rampSample (i);
            data.push_back ((uint8_t) (bigEndian ? sample >> 8 : sample));
            data.push_back ((uint8_t) (bigEndian ? sample : sample >> 8));
        }

        return data;
    }

    // The format chunk every WAV case shares; the test expects files built on it to read as one
    // channel at 48000 Hz.
    const std::vector<uint8_t> waveFormat { 1, 0, 1, 0, 0x80, 0xbb, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0 };

    // One channel, the frame count, 16 bits, 48000 Hz as an 80-bit extended float.
    const std::vector<uint8_t> aiffCommon { 0, 1, 0, 0, 0x03, 0xe8, 0, 16, 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };

    // AIFF files are built with the flag true and always paired with the big-endian ramp, while
    // WAV files use false and the little-endian one.
    ChunkFile wave()     { return ChunkFile ("RIFF", "WAVE", false); }
    ChunkFile aiff()     { return ChunkFile ("FORM", "AIFF", true); }

    // An AIFF sound chunk's body opens with eight bytes (offset and block size) before its
    // samples. Zeros here put the first sample straight after them.
    std::vector<uint8_t> sound (const std::vector<uint8_t>& audio)
    {
        return std::vector<uint8_t> (8, 0) + audio;
    }

    /** A LIST chunk of INFO holding one sub-chunk that states subSize and holds four bytes. */
    std::vector<uint8_t> infoList (uint32_t subSize)
    {
        // The sub-chunk's size word is written with a WAV ChunkFile's sizeWord, so it takes WAV
        // byte order. With 4 it covers its four bytes exactly; with 5 it claims one byte more than
        // it holds.
        const std::vector<uint8_t> info { 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M' };
        return info + ChunkFile ("RIFF", "WAVE", false).sizeWord (subSize) + std::vector<uint8_t> { 'a', 'b', 'c', 0 };
    }

    /** A chunk structure and what is read of it: the ramp's first `expected` frames,
        or nothing (refused) without a value. */
    struct ChunkCase
    {
        // Also becomes the test's name through testNameOf.
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        // With no value, the file must be refused; with a value, it is the frame count the reader
        // must report.
        std::optional<int> expected;
    };

    // Lets googletest show a failing case by its name rather than its bytes.
    void PrintTo (const ChunkCase& row, std::ostream* os)   { *os << row.name; }

    // Built once when the namespace is set up; the cases' lambdas read these shared vectors
    // instead of building their own.
    const auto ramp = rampBytes (false);
    const auto bigRamp = rampBytes (true);

    const ChunkCase chunkCases[] = {
        // Damaged inside chunks libsndfile would walk: never shown to it.
        { "WAV LIST sub-chunk that wraps", [] { return wave().chunk ("fmt ", waveFormat).chunk ("LIST", infoList (0xfffffff7)).chunk ("data", ramp).finish(); }, frames },
        { "WAV LIST sub-chunk one past its parent", [] { return wave().chunk ("fmt ", waveFormat).chunk ("LIST", infoList (5)).chunk ("data", ramp).finish(); }, frames },
        { "WAV LIST sub-chunk one past the file", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", ramp).chunk ("LIST", infoList (5)).finish(); }, frames },
        { "WAV cue chunk of 2^31 points", [] { return wave().chunk ("fmt ", waveFormat).chunk ("cue ", { 0, 0, 0, 0x80, 1, 2, 3, 4 }).chunk ("data", ramp).finish(); }, frames },
        { "WAV chunk after the audio past the file", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", ramp).chunk ("junk", { 1, 2 }, 0xfffffff0).finish(); }, frames },
        { "AIFF markers past their chunk", [] { return aiff().chunk ("COMM", aiffCommon).chunk ("MARK", { 0xff, 0xff, 0, 1, 0, 0, 0, 0, 200, 'a' }).chunk ("SSND", sound (bigRamp)).finish(); }, frames },
        { "AIFF comments past their chunk", [] { return aiff().chunk ("COMM", aiffCommon).chunk ("COMT", { 0, 2, 0, 0, 0, 0, 0, 0, 0xff, 0xf7, 'x', 'y' }).chunk ("SSND", sound (bigRamp)).finish(); }, frames },
        { "AIFF chunk after the audio past the file", [] { return aiff().chunk ("COMM", aiffCommon).chunk ("SSND", sound (bigRamp)).chunk ("APPL", { 1, 2 }, 0xfffffff7).finish(); }, frames },

        // A chunk before the audio that runs past the file leaves no audio to find.
        { "WAV chunk before the format that wraps", [] { return wave().chunk ("LIST", infoList (4), 0xfffffff7).chunk ("fmt ", waveFormat).chunk ("data", ramp).finish(); }, std::nullopt },
        { "WAV chunk before the audio past the file", [] { return wave().chunk ("fmt ", waveFormat).chunk ("LIST", infoList (4), 0x7ffffff0).chunk ("data", ramp).finish(); }, std::nullopt },
        { "AIFF chunk before the audio that wraps", [] { return aiff().chunk ("COMM", aiffCommon).chunk ("MARK", { 0, 0 }, 0xfffffff9).chunk ("SSND", sound (bigRamp)).finish(); }, std::nullopt },
        { "WAV format chunk cut short", [] { return wave().chunk ("data", ramp).chunk ("fmt ", { 1, 0, 1, 0 }, 16).finish(); }, std::nullopt },

        // What recorders and editors really write.
        { "WAV RIFF size 0", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", ramp).finish (0); }, frames },
        { "WAV RIFF size 0xFFFFFFFF", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", ramp).finish (0xffffffff); }, frames },
        { "WAV data size 0, never finalised", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", ramp, 0).finish (0); }, frames },
        { "WAV data size 0xFFFFFFFF", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", ramp, 0xffffffff).finish (0xffffffff); }, frames },
        { "WAV data size past the end", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", ramp, 1000000).finish(); }, frames },
        { "WAV cut in the middle of a frame", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", ramp + std::vector<uint8_t> { 7 }, 4000).finish(); }, frames },
        { "WAV format after the audio", [] { return wave().chunk ("data", ramp).chunk ("fmt ", waveFormat).finish(); }, frames },
        { "WAV empty data and a chunk after it", [] { return wave().chunk ("fmt ", waveFormat).chunk ("data", {}).chunk ("LIST", infoList (4)).finish(); }, 0 },
        { "RF64 with its sizes in ds64", [] {
              // The header and data sizes below are stated as 0xFFFFFFFF, so the case passes only
              // if the reader finds the 1000 frames through this ds64 chunk.
              const std::vector<uint8_t> ds64 { 0, 0, 0, 0, 0, 0, 0, 0, 0xd0, 0x07, 0, 0, 0, 0, 0, 0, 0xe8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
              return ChunkFile ("RF64", "WAVE", false).chunk ("ds64", ds64).chunk ("fmt ", waveFormat).chunk ("data", ramp, 0xffffffff).finish (0xffffffff);
          }, frames },
        { "AIFF FORM size 0", [] { return aiff().chunk ("COMM", aiffCommon).chunk ("SSND", sound (bigRamp)).finish (0); }, frames },
        { "AIFF sound size 0, never finalised", [] { return aiff().chunk ("COMM", aiffCommon).chunk ("SSND", sound (bigRamp), 0).finish (0); }, frames },
        { "AIFF sound size past the end", [] { return aiff().chunk ("COMM", aiffCommon).chunk ("SSND", sound (bigRamp), 100000).finish(); }, frames },
    };


    // Has no state of its own: each test gets its ChunkCase through GetParam.
    class ChunkStructures : public ::testing::TestWithParam<ChunkCase>
    {
    };
}

TEST_P (ChunkStructures, AreRefusedOrPlayTheAudioTheyHold)
{
    // row.make builds new bytes on every call, so no test sees another's file.
    const auto& row = GetParam();
    const auto bytes = row.make();
    // The memory stream copies the bytes. createReaderFor is told to delete the stream if opening
    // fails, and a successful reader owns it, so nothing leaks either way.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        SourceAudioFormat().createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), true));

    // A refused file must yield no reader, and nothing more is checked.
    if (! row.expected.has_value())
    {
        EXPECT_EQ (reader, nullptr);
        return;
    }

    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, *row.expected);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 48000.0);

    // One frame longer than expected, so the read asks for a frame past the reported end; only the
    // first expected frames are compared.
    juce::AudioBuffer<float> audio (1, *row.expected + 1);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    // Frame 0, for example, must read exactly -16000 / 32768 = -0.48828125.
    for (int i = 0; i < *row.expected; ++i)
        ASSERT_EQ (audio.getSample (0, i), rampSample (i) / 32768.0f) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P (WaveAndAiff, ChunkStructures, ::testing::ValuesIn (chunkCases),
                          [] (const auto& row) { return testNameOf (row.param.name); });
