#include "FlacWriter.h"
#include "ProcessorTestSupport.h"
#include "SndfileWriter.h"
#include "SourceAudioFormat.h"

#include <FLAC/stream_decoder.h>
#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <vector>

using namespace halcyra;

namespace
{
    // What the read-ahead thread asks for after a move.
    constexpr int readFrames = 512;

    /** Three seconds of 8-channel 44.1 kHz noise as 16-bit FLAC in blocks of 4096, and
        the same frames with one more after them numbered 268,435,455 blocks on, so
        that the file reaches just short of the 2^40 frames the player takes: the gap
        before that frame holds no bytes. Written once per run. */
    struct FarFrameFiles
    {
        FarFrameFiles()
        {
            constexpr double rate = 44100.0;
            constexpr int channels = 8, blockSize = 4096;
            const auto audio = test::noiseBuffer (channels, 3 * (int) rate, 13);
            test::writeFlac (withoutTheFarFrame.getFile(), audio, rate, blockSize, 16);
            test::writeFlacWithAFrameAt (withTheFarFrame.getFile(), audio, test::noiseBuffer (channels, blockSize, 14), rate, blockSize,
                                         268435455, 16);
        }

        const juce::TemporaryFile withoutTheFarFrame { ".flac" }, withTheFarFrame { ".flac" };
    };

    const FarFrameFiles& farFrameFiles()
    {
        static const FarFrameFiles instance;
        return instance;
    }

    /** Ten minutes of stereo 44.1 kHz noise as 16-bit FLAC (libsndfile's, blocks of
        4096), written once per run. */
    struct FlacTenMinutes
    {
        FlacTenMinutes()
        {
            test::writeWithSndfile (file.getFile(), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, test::noiseBuffer (2, 44100, 16), 44100.0, 600);
        }

        const juce::TemporaryFile file { ".flac" };
    };

    const FlacTenMinutes& flacTenMinutes()
    {
        static const FlacTenMinutes instance;
        return instance;
    }

    /** A minute of stereo 44.1 kHz noise as Ogg Vorbis at 128 kbit/s, written once per
        run. */
    struct VorbisMinute
    {
        VorbisMinute()
        {
            constexpr double rate = 44100.0;
            const auto audio = test::noiseBuffer (2, 60 * (int) rate, 15);
            auto stream = file.getFile().createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::OggVorbisAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 4));

            if (writer != nullptr)
            {
                stream.release();
                writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            }
        }

        const juce::TemporaryFile file { ".ogg" };
    };

    const VorbisMinute& vorbisMinute()
    {
        static const VorbisMinute instance;
        return instance;
    }

    /** Ten minutes of mono noise as MP3 at LAME's lowest VBR setting (-V 9) and
        22.05 kHz, MPEG-2 Layer III of frames whose bit reservoir spans several of
        them, written once per run. */
    struct Mp3TenMinutes
    {
        Mp3TenMinutes()
        {
            constexpr double rate = 22050.0;
            test::writeWithSndfile (file.getFile(), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, test::noiseBuffer (1, (int) rate, 17), rate, 600,
                                    test::Mp3Encoding { SF_BITRATE_MODE_VARIABLE, 0.9 });
        }

        const juce::TemporaryFile file { ".mp3" };
    };

    const Mp3TenMinutes& mp3TenMinutes()
    {
        static const Mp3TenMinutes instance;
        return instance;
    }

    // Where the position slider goes, one place after another, as parts of the length.
    constexpr double slider[] = { 0.1, 0.73, 0.35, 0.92, 0.5, 0.05, 0.61, 0.27, 0.84, 0.44 };

    /** Moves the player's reader to each of the places in turn, as parts of its
        length, and reads a block there, as the read-ahead thread does after the
        slider moved: each read ends elsewhere than the next one starts, so every one
        is a move. */
    template <size_t numPlaces>
    void moveAndRead (benchmark::State& state, const juce::TemporaryFile& file, const double (&places)[numPlaces])
    {
        const std::unique_ptr<juce::AudioFormatReader> reader (
            SourceAudioFormat().createReaderFor (file.getFile().createInputStream().release(), true));

        if (reader == nullptr)
        {
            state.SkipWithError ("the file cannot be read");
            return;
        }

        juce::AudioBuffer<float> block ((int) reader->numChannels, readFrames);
        size_t move = 0;

        for (auto _ : state)
        {
            const auto frame = (juce::int64) ((double) reader->lengthInSamples * places[move++ % numPlaces]);
            reader->read (&block, 0, readFrames, frame, true, true);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    }

    constexpr double threeQuarters[] = { 0.75 };

    /** A move to three quarters of the 8-channel FLAC, into the gap before its far
        frame, and the reference: the same move and read in the same frames without
        the far one. */
    void BM_MoveIntoAFarFlacGap (benchmark::State& state)           { moveAndRead (state, farFrameFiles().withTheFarFrame, threeQuarters); }
    void BM_MoveInTheFlacWithoutItsFarFrame (benchmark::State& state) { moveAndRead (state, farFrameFiles().withoutTheFarFrame, threeQuarters); }

    /** Moves along the slider in ten minutes of FLAC, and the reference: the same moves
        by libFLAC's own search (seek_absolute), which cannot land in a gap between
        frames, each handing over the frame it lands in. */
    void BM_FlacMovesInTenMinutes (benchmark::State& state)   { moveAndRead (state, flacTenMinutes().file, slider); }

    void BM_FlacMovesInTenMinutesWithLibFlacsSearch (benchmark::State& state)
    {
        const auto ignoreFrame = [] (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
        {
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        };

        const auto ignoreError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

        auto* decoder = FLAC__stream_decoder_new();

        if (FLAC__stream_decoder_init_file (decoder, flacTenMinutes().file.getFile().getFullPathName().toRawUTF8(), ignoreFrame, nullptr, ignoreError,
                                            nullptr) != FLAC__STREAM_DECODER_INIT_STATUS_OK
            || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
        {
            state.SkipWithError ("the file cannot be read");
        }
        else
        {
            const auto length = (double) FLAC__stream_decoder_get_total_samples (decoder);
            size_t move = 0;

            for (auto _ : state)
                FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) (length * slider[move++ % std::size (slider)]));
        }

        FLAC__stream_decoder_delete (decoder);
    }

    /** Moves along the slider in the Ogg Vorbis minute, and the reference: the same
        moves and reads by libvorbisfile's own ov_pcm_seek (the player reads Ogg Vorbis
        through libogg and libvorbis instead). */
    void BM_VorbisMoves (benchmark::State& state)   { moveAndRead (state, vorbisMinute().file, slider); }

    void BM_VorbisMovesWithOvPcmSeek (benchmark::State& state)
    {
        OggVorbis_File vorbis;

        if (ov_fopen (vorbisMinute().file.getFile().getFullPathName().toRawUTF8(), &vorbis) != 0)
        {
            state.SkipWithError ("the file cannot be read");
            return;
        }

        const auto length = (double) ov_pcm_total (&vorbis, -1);
        size_t move = 0;

        for (auto _ : state)
        {
            ov_pcm_seek (&vorbis, (ogg_int64_t) (length * slider[move++ % std::size (slider)]));

            for (int done = 0, link = 0; done < readFrames;)
            {
                float** pcm = nullptr;
                const auto got = ov_read_float (&vorbis, &pcm, readFrames - done, &link);

                if (got <= 0)
                    break;

                benchmark::DoNotOptimize (pcm[0][0]);
                done += (int) got;
            }
        }

        ov_clear (&vorbis);
    }

    /** Moves along the slider in ten minutes of low-bit-rate MP3, and the reference:
        the same moves and reads by libmpg123's own mpg123_seek, which decodes four
        frames before the target, on a handle that scanned the file for its frame
        index as the decoder's opening does. */
    void BM_Mp3MovesInTenMinutes (benchmark::State& state)   { moveAndRead (state, mp3TenMinutes().file, slider); }

    void BM_Mp3MovesInTenMinutesWithMpg123Seek (benchmark::State& state)
    {
        auto* handle = mpg123_new (nullptr, nullptr);
        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
        mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE | MPG123_GAPLESS, 0.0);

        if (mpg123_open (handle, mp3TenMinutes().file.getFile().getFullPathName().toRawUTF8()) != MPG123_OK
            || mpg123_scan (handle) != MPG123_OK)
        {
            state.SkipWithError ("the file cannot be read");
        }
        else
        {
            const auto length = (double) mpg123_length (handle);
            std::vector<float> block (readFrames);
            size_t move = 0;

            for (auto _ : state)
            {
                mpg123_seek (handle, (off_t) (length * slider[move++ % std::size (slider)]), SEEK_SET);
                size_t bytes = 0;

                for (size_t done = 0; done < block.size() * sizeof (float); done += bytes)
                    if (mpg123_read (handle, reinterpret_cast<unsigned char*> (block.data()) + done, block.size() * sizeof (float) - done, &bytes)
                            != MPG123_OK
                        || bytes == 0)
                        break;

                benchmark::DoNotOptimize (block.data());
            }
        }

        mpg123_delete (handle);
    }
}

BENCHMARK (BM_MoveIntoAFarFlacGap)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MoveInTheFlacWithoutItsFarFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FlacMovesInTenMinutes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FlacMovesInTenMinutesWithLibFlacsSearch)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VorbisMoves)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VorbisMovesWithOvPcmSeek)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Mp3MovesInTenMinutes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Mp3MovesInTenMinutesWithMpg123Seek)->Unit (benchmark::kMicrosecond);
