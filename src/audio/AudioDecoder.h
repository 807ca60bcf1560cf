#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace halcyra
{

/** One user file being decoded to interleaved 32-bit float frames by the library made
    for its kind: libsndfile for WAV, AIFF and FLAC, libvorbisfile for Ogg Vorbis and
    libmpg123 for MPEG audio, each reading the stream its AudioContainer prepares.

    A decoder reads on from where it stands and can be moved. How long the file is,
    is a claim until it is measured (measureLength): headers may claim more audio
    than a file holds, or less, or nothing at all.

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

    /** Decodes up to numFrames frames into interleaved (numFrames x channels floats)
        from where the decoder stands. Fewer only at the end of what the file holds,
        or where it cannot be read on. */
    virtual int read (float* interleaved, int numFrames) = 0;

    /** Moves to frame. False when the decoder cannot get there; it then stands
        somewhere unknown, but can still be moved. */
    virtual bool seek (juce::int64 frame) = 0;

    /** Moves to a frame shortly before the end of the file, found by going there by
        bytes, and returns it: for measuring a file whose end no move by frames can
        reach. -1 where the decoder cannot, and then it stands somewhere unknown. */
    virtual juce::int64 seekNearTheEnd()   { return -1; }

    /** The number of frames the file really decodes to, found as cheaply as the file
        allows: the count the decoder made itself where it made one; its claimed
        length when the frame the claim makes last is there and none after it, else the end found by probing frames, confirmed the same way,
        and where even that fails, counted by decoding to the end. Stops counting past
        `largest`. Leaves the decoder standing somewhere unknown. */
    juce::int64 measureLength (juce::int64 largest);

protected:
    AudioDecoder() = default;

    int numChannels = 0;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 16;

    /** The length the file's headers claim, or -1 when they claim none. */
    juce::int64 claimedLength = -1;

    /** Set where the decoder counted every frame itself when it opened the file:
        claimedLength is then the length, and no move is needed to find it. */
    bool claimIsCounted = false;

private:
    JUCE_DECLARE_NON_COPYABLE (AudioDecoder)
};

} // namespace halcyra
