#pragma once

#include "AudioContainer.h"
#include "AudioDecoder.h"

struct sf_private_tag;
struct SF_INFO;

namespace halcyra
{

/** WAV and AIFF through libsndfile, which reads only the stream the file's
    AudioContainer prepared: a header rebuilt around the format chunk and the audio
    the file holds, so libsndfile never parses a size the walk did not check.

    Only integer and float samples are taken (no mu-law, A-law or ADPCM). Threading
    as AudioDecoder's. */
class SndfileDecoder final : public AudioDecoder
{
public:
    static std::unique_ptr<SndfileDecoder> open (juce::InputStream& file, const AudioContainer& container);

    ~SndfileDecoder() override;

    int read (float* interleaved, int numFrames) override;

    /** After a move libsndfile fails, the file is opened afresh. */
    bool seek (juce::int64 frame) override;

private:
    explicit SndfileDecoder (std::unique_ptr<juce::InputStream> stream);

    bool reopen (SF_INFO& info);
    bool reopen();
    void close();

    std::unique_ptr<juce::InputStream> stream;
    sf_private_tag* file = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SndfileDecoder)
};

} // namespace halcyra
