#include "SndfileAudioFormatReader.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace halcyra
{

namespace
{
    // No recording holds a sample past +96 dBFS; a damaged float file may hold any
    // value up to the largest float, which the resampler and the convolution after it
    // would turn into infinities. Clamped here, every stage stays finite.
    constexpr float loudestSample = 65536.0f;

    // The interleaved scratch buffer holds this many samples whatever the channel
    // count: 64 KiB, made once, so a read never allocates.
    constexpr int scratchSamples = 16384;

    // The first bytes of a file name its container. Only the parsers of the formats
    // the player offers ever see a user's file; libsndfile would otherwise try every
    // one of the two dozen it knows.
    constexpr int magicBytes = 12;

    bool startsWith (const char* bytes, const char* tag)
    {
        return std::memcmp (bytes, tag, std::strlen (tag)) == 0;
    }

    bool isMpegSync (const char* bytes)
    {
        return (unsigned char) bytes[0] == 0xff && ((unsigned char) bytes[1] & 0xe0) == 0xe0;
    }

    /** Whether the stream starts as a file of a kind the player offers. An ID3 tag may
        stand before MPEG audio or FLAC: then what follows the tag decides. */
    bool isOfferedContainer (juce::InputStream& stream)
    {
        char head[magicBytes] = {};

        if (stream.read (head, magicBytes) != magicBytes)
            return false;

        const auto riff = startsWith (head, "RIFF") || startsWith (head, "RIFX") || startsWith (head, "RF64");
        const auto wave = riff && std::memcmp (head + 8, "WAVE", 4) == 0;
        const auto aiff = startsWith (head, "FORM") && (std::memcmp (head + 8, "AIFF", 4) == 0 || std::memcmp (head + 8, "AIFC", 4) == 0);

        if (wave || aiff || startsWith (head, "fLaC") || startsWith (head, "OggS") || isMpegSync (head))
            return true;

        if (! startsWith (head, "ID3"))
            return false;

        // The tag's size: four bytes of seven bits each, after its ten-byte header, and
        // a ten-byte footer when its flags say so.
        const auto size = ((head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14) | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f);
        const auto footer = (head[5] & 0x10) != 0 ? 10 : 0;
        char audio[4] = {};

        return stream.setPosition (10 + size + footer) && stream.read (audio, 4) == 4
            && (startsWith (audio, "fLaC") || isMpegSync (audio));
    }

    bool isOfferedFormat (int format)
    {
        const auto subtype = format & SF_FORMAT_SUBMASK;
        const auto isPcmOrFloat = subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16
                               || subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_FLOAT
                               || subtype == SF_FORMAT_DOUBLE;

        switch (format & SF_FORMAT_TYPEMASK)
        {
            case SF_FORMAT_WAV:
            case SF_FORMAT_WAVEX:
            case SF_FORMAT_RF64:
            case SF_FORMAT_AIFF:
            case SF_FORMAT_FLAC:
                return isPcmOrFloat;
            case SF_FORMAT_OGG:
                return subtype == SF_FORMAT_VORBIS;
            case SF_FORMAT_MPEG:
                return subtype == SF_FORMAT_MPEG_LAYER_I || subtype == SF_FORMAT_MPEG_LAYER_II || subtype == SF_FORMAT_MPEG_LAYER_III;
            default:
                return false;
        }
    }

    unsigned int bitsOf (int format)
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:  return 8;
            case SF_FORMAT_PCM_24:  return 24;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:   return 32;
            case SF_FORMAT_DOUBLE:  return 64;
            default:                return 16;
        }
    }

    // libsndfile reaches the file only through these, so it reads whatever stream
    // JUCE's format manager hands over.
    juce::InputStream& streamOf (void* user)
    {
        return *static_cast<juce::InputStream*> (user);
    }

    sf_count_t streamLength (void* user)
    {
        return juce::jmax (juce::int64 { 0 }, streamOf (user).getTotalLength());
    }

    sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
    {
        auto& stream = streamOf (user);
        const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? streamLength (user) : 0;

        // A damaged header can ask for any offset: one that would land before the start
        // or past the largest position fails rather than wrapping around.
        if ((offset > 0 && base > std::numeric_limits<sf_count_t>::max() - offset) || base + offset < 0)
            return -1;

        stream.setPosition (base + offset);
        return stream.getPosition();
    }

    sf_count_t streamRead (void* destination, sf_count_t count, void* user)
    {
        auto& stream = streamOf (user);
        auto* bytes = static_cast<char*> (destination);
        sf_count_t done = 0;

        // InputStream::read returns an int, so a huge request goes in pieces.
        while (done < count)
        {
            const auto piece = (int) juce::jmin (count - done, sf_count_t { 1 << 30 });
            const auto got = stream.read (bytes + done, (size_t) piece);

            if (got <= 0)
                break;

            done += got;
        }

        return done;
    }

    sf_count_t streamTell (void* user)
    {
        return streamOf (user).getPosition();
    }

    // Files are only read, and libsndfile asks for a writer only in its writing modes.
    SF_VIRTUAL_IO streamIo { streamLength, streamSeek, streamRead, nullptr, streamTell };
}

SndfileAudioFormatReader::SndfileAudioFormatReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "Audio file")
{
}

SndfileAudioFormatReader::~SndfileAudioFormatReader()
{
    if (file != nullptr)
        sf_close (file);
}

std::unique_ptr<SndfileAudioFormatReader> SndfileAudioFormatReader::create (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<SndfileAudioFormatReader> reader (new SndfileAudioFormatReader (stream));

    if (reader->open())
        return reader;

    // The base class deletes the stream it was given; a caller that keeps its stream
    // takes it back first.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}

bool SndfileAudioFormatReader::open()
{
    if (! isOfferedContainer (*input) || ! input->setPosition (0))
        return false;

    SF_INFO info {};
    file = sf_open_virtual (&streamIo, SFM_READ, &info, input);

    // libsndfile gives the largest count there is for a length it cannot tell (an Ogg
    // stream whose last page is missing): nothing to loop or bounce by.
    if (file == nullptr || ! isOfferedFormat (info.format) || info.channels < 1
        || info.frames < 0 || info.frames == std::numeric_limits<sf_count_t>::max())
        return false;

    sampleRate = (double) info.samplerate;
    numChannels = (unsigned int) info.channels;
    lengthInSamples = info.frames;
    bitsPerSample = bitsOf (info.format);
    usesFloatingPointData = true;

    framesPerChunk = juce::jmax (1, scratchSamples / info.channels);
    interleaved.malloc ((size_t) framesPerChunk * (size_t) info.channels);
    return true;
}

bool SndfileAudioFormatReader::seekTo (juce::int64 frame)
{
    if (frame == nextFrame)
        return true;

    if (sf_seek (file, frame, SEEK_SET) != frame)
    {
        // Where the decoder now stands is unknown: the next read seeks again.
        nextFrame = -1;
        return false;
    }

    nextFrame = frame;
    return true;
}

bool SndfileAudioFormatReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                            juce::int64 startSampleInFile, int numSamples)
{
    numSamples = juce::jmax (0, numSamples);

    // Worked out in 64 bits: JUCE's own helper for this narrows a far-off start to an
    // int, which can turn it into a large positive count.
    const auto available = startSampleInFile < 0 ? 0
                         : (int) juce::jlimit (juce::int64 { 0 }, (juce::int64) numSamples, lengthInSamples - startSampleInFile);
    const auto channels = (int) numChannels;
    auto done = 0;

    if (available > 0 && seekTo (startSampleInFile))
    {
        while (done < available)
        {
            const auto wanted = juce::jmin (framesPerChunk, available - done);
            const auto got = (int) sf_readf_float (file, interleaved, wanted);

            if (got <= 0)
                break;

            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destChannels[ch] == nullptr)
                    continue;

                auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done;

                for (int i = 0; i < got; ++i)
                {
                    const auto sample = interleaved[(size_t) i * (size_t) channels + (size_t) ch];
                    dest[i] = std::isfinite (sample) ? juce::jlimit (-loudestSample, loudestSample, sample) : 0.0f;
                }
            }

            done += got;
            nextFrame += got;

            if (got < wanted)
                break;
        }
    }

    // Past the end, in a file that holds less than its header claims, or one that
    // cannot be read on from here: silence for the rest.
    for (int ch = 0; ch < numDestChannels; ++ch)
        if (destChannels[ch] != nullptr)
            juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done,
                                                numSamples - done);

    // A mono file read into a stereo buffer is copied to the right side by the caller,
    // which it skips after a false.
    return true;
}

} // namespace halcyra
