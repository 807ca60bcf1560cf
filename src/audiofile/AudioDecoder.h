#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>

namespace halcyra
{

/** One user file being decoded to interleaved 32-bit float frames by the library made
    for its kind: libsndfile for WAV and AIFF, libFLAC, libogg and libvorbis for Ogg Vorbis and
    libmpg123 for MPEG audio, each reading the stream its AudioContainer prepares.

    A decoder finds the file's length when it opens it, from the file's own structure
    and never from a header's claim: the audio a WAV or AIFF file holds, the end of the
    last FLAC frame or Ogg page there is, every MPEG frame counted. Reading from the
    start gives exactly that many frames, whatever damage lies between: a part that
    decodes to nothing is read as silence, and anything past the end is left unread.
    A decoder reads on from where it stands and can be moved.

    Threading: one thread at a time. The decoder reads the file it was opened on,
    which must outlive it. */
class AudioDecoder
{
public:
    virtual ~AudioDecoder() = default;

    /** A decoder for file when it is of a kind the player offers and its decoder
        opens it, else null. */
    static std::unique_ptr<AudioDecoder> open (juce::InputStream& file);

    int getNumChannels() const             { return numChannels; }
    double getSampleRate() const           { return sampleRate; }
    unsigned int getBitsPerSample() const  { return bitsPerSample; }

    /** The number of frames the file decodes to. */
    juce::int64 getLength() const          { return length; }

    /** Decodes up to numFrames frames into interleaved (numFrames x channels floats)
        from where the decoder stands. Fewer only at the end of the file (or, for a
        WAV or AIFF file, where it ends before it did when it was opened). */
    virtual int read (float* interleaved, int numFrames) = 0;

    /** Moves to frame. False when the decoder cannot get there; it then stands
        somewhere unknown, but can still be moved. A move costs at most what decoding
        the file's bytes up to frame costs, whatever length the frames claim. */
    virtual bool seek (juce::int64 frame) = 0;

    /** Passes over up to numFrames frames from where the decoder stands, as read()
        would give them, and returns how many that was: fewer only at the end of the
        file. Silence that stands for frames missing between the file's own (a gap
        however long) is passed as a count, without a sample being made. */
    virtual juce::int64 skip (juce::int64 numFrames);

    /** Reads on from where the decoder stands until it gives no more, and returns how
        many frames that was. */
    juce::int64 readToTheEnd()             { return skip (std::numeric_limits<juce::int64>::max()); }

protected:
    AudioDecoder() = default;

    /** Whether a frame or link of this rate and channel count belongs to the stream:
        of its rate, and of its channels or of ones ChannelMix mixes to them. Where one
        does not, the stream ends there. */
    bool isOfTheStream (double rate, int channels) const;

    int numChannels = 0;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 16;
    juce::int64 length = 0;

    // While a decoder measures its file, reading is not held to a length.
    static constexpr juce::int64 unmeasured = std::numeric_limits<juce::int64>::max();

private:
    JUCE_DECLARE_NON_COPYABLE (AudioDecoder)
};

} // namespace halcyra
