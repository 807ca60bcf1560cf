/*
 * Records two channels from JACK into a buffer sized at construction, so the process callback,
 * running on JACK's thread, only copies into it. The atomics carry state between that thread and
 * the test: start() lets process begin copying, process advances written after each copy, and
 * getRecording copies only the first written samples. A client that cannot open or activate leaves
 * client null, and connect then returns false.
 */
#include "JackRecorder.h"

#include <jack/jack.h>

namespace halcyra::host
{

JackRecorder::JackRecorder (int maxSamples)
    : buffer (2, maxSamples)
{
    buffer.clear();
    jack_status_t status {};
    // JackNoStartServer makes the open fail when no server is running, instead of starting one.
    client = jack_client_open ("halcyra-recorder", JackNoStartServer, &status);

    if (client == nullptr)
        return;

    for (int ch = 0; ch < 2; ++ch)
        ports[ch] = jack_port_register (client, ("in_" + juce::String (ch + 1)).toRawUTF8(),
                                        JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    jack_set_process_callback (client, &JackRecorder::process, this);
    jack_set_xrun_callback (client, &JackRecorder::xrun, this);

    // On a failed activation the client is closed and set to null, so isActive is false and the
    // destructor does not close it a second time.
    if (jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
    }
}

JackRecorder::~JackRecorder()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

bool JackRecorder::connect (const juce::String& sourcePort, int channel)
{
    return client != nullptr && jack_connect (client, sourcePort.toRawUTF8(), jack_port_name (ports[channel])) == 0;
}

int JackRecorder::process (unsigned int numFrames, void* self)
{
    auto& recorder = *static_cast<JackRecorder*> (self);

    if (! recorder.recording.load())
        return 0;

    const auto start = recorder.written.load();
    // The copy is clipped to the space left: with maxSamples 1000, written 900 and 256 frames, 100
    // samples are kept, and later periods keep none.
    const auto count = juce::jmin ((int) numFrames, recorder.buffer.getNumSamples() - start);

    if (count <= 0)
        return 0;

    for (int ch = 0; ch < 2; ++ch)
        recorder.buffer.copyFrom (ch, start, static_cast<const float*> (jack_port_get_buffer (recorder.ports[ch], numFrames)), count);

    // written is stored only after the copy, so a reader that loads it sees samples that are
    // already in the buffer.
    recorder.written.store (start + count);
    return 0;
}

int JackRecorder::xrun (void* self)
{
    ++static_cast<JackRecorder*> (self)->xruns;
    return 0;
}

juce::AudioBuffer<float> JackRecorder::getRecording() const
{
    // The copy holds as many samples as written held when it was loaded; later arrivals are not
    // included.
    juce::AudioBuffer<float> copy (2, written.load());

    for (int ch = 0; ch < 2; ++ch)
        copy.copyFrom (ch, 0, buffer, ch, 0, copy.getNumSamples());

    return copy;
}

} // namespace halcyra::host
