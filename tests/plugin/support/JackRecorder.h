#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

struct _jack_client;
struct _jack_port;

namespace halcyra::host
{

/** A JACK client with two input ports that records what reaches them, up to a fixed
    length, into memory. The JACK process callback only copies samples. */
class JackRecorder final
{
public:
    explicit JackRecorder (int maxSamples);
    ~JackRecorder();

    bool isActive() const noexcept { return client != nullptr; }

    /** Connects a port of another client ("Halcyra:out_1") to input channel. */
    bool connect (const juce::String& sourcePort, int channel);

    /** Starts keeping what arrives from now on. */
    void start() noexcept { recording = true; }

    /** The samples kept so far. */
    juce::AudioBuffer<float> getRecording() const;

    int getNumRecorded() const noexcept { return written.load(); }

    /** How many times the server reported a missed deadline since the client started. */
    int getNumXruns() const noexcept { return xruns.load(); }

private:
    static int process (unsigned int numFrames, void* self);
    static int xrun (void* self);

    _jack_client* client = nullptr;
    _jack_port* ports[2] {};
    juce::AudioBuffer<float> buffer;
    std::atomic<int> written { 0 };
    std::atomic<bool> recording { false };
    std::atomic<int> xruns { 0 };

    JUCE_DECLARE_NON_COPYABLE (JackRecorder)
};

} // namespace halcyra::host
