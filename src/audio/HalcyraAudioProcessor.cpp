/*
 * Sets up the processor and runs its per-block signal path. The constructor caches raw parameter
 * pointers, which processBlock reads without locks, loads catalogue room 0 and starts the
 * read-ahead thread; prepareToPlay sizes the work buffers, prepares the engine and the transport,
 * restores the saved file state once and starts the 30 Hz position feed. Each block optionally
 * swaps the input for the standalone player's audio, then sums the input to mono, convolves it and
 * mixes the wet result back over a dry copy. Busy locks or an unloaded room leave the block as it
 * came in.
 */
#include "HalcyraAudioProcessor.h"

#include "SignalPath.h"
#include "SourceAudioFormat.h"

#include "HalcyraAudioProcessorEditor.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"


namespace halcyra
{

HalcyraAudioProcessor::HalcyraAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    // Each pointer stays valid for the life of parameters, so the audio thread can load from it
    // directly.
    micXValue        = parameters.getRawParameterValue (ParameterIds::micX);
    micYValue        = parameters.getRawParameterValue (ParameterIds::micY);
    heightValue      = parameters.getRawParameterValue (ParameterIds::height);
    sourceValue      = parameters.getRawParameterValue (ParameterIds::source);
    mixValue         = parameters.getRawParameterValue (ParameterIds::mix);
    outputTrimValue  = parameters.getRawParameterValue (ParameterIds::outputTrim);
    normaliseValue   = parameters.getRawParameterValue (ParameterIds::normalise);
    crossfadeMsValue = parameters.getRawParameterValue (ParameterIds::crossfadeMs);

    currentRoom = catalogue.getRoom (0);

    // A failed first load leaves currentRoom null; prepareToPlay tries again with
    // currentRoomIndex.
    if (currentRoom == nullptr)
        roomLoadError = catalogue.lastError;

    // User files are read by decoders made for damaged input, never by JUCE's own parsers:
    // see SourceAudioFormat.
    formatManager.registerFormat (new SourceAudioFormat(), true);
    readAheadThread.startThread();
}

HalcyraAudioProcessor::~HalcyraAudioProcessor()
{
    // Stopped first so the position feed cannot reach the engine while the members are torn down.
    stopTimer();

    {
        const juce::ScopedLock lock (playerLock);
        // Detached under playerLock, so processBlock's try-lock never finds the transport
        // half-released.
        transport.setSource (nullptr);
    }

    readAheadThread.stopThread (2000);
}

const juce::String HalcyraAudioProcessor::getName() const   { return "Halcyra"; }
bool HalcyraAudioProcessor::acceptsMidi() const              { return false; }
bool HalcyraAudioProcessor::producesMidi() const             { return false; }
bool HalcyraAudioProcessor::supportsMPE() const              { return false; }
bool HalcyraAudioProcessor::isMidiEffect() const             { return false; }
bool HalcyraAudioProcessor::hasEditor() const                { return true; }
int HalcyraAudioProcessor::getNumPrograms()                  { return 1; }
int HalcyraAudioProcessor::getCurrentProgram()               { return 0; }
void HalcyraAudioProcessor::setCurrentProgram (int)          {}
void HalcyraAudioProcessor::changeProgramName (int, const juce::String&) {}

// Hosts and validators reject a program without a name, so the single program has one.
const juce::String HalcyraAudioProcessor::getProgramName (int) { return "Default"; }

juce::AudioProcessorEditor* HalcyraAudioProcessor::createEditor()
{
    return new HalcyraAudioProcessorEditor (*this);
}

const RoomBank& HalcyraAudioProcessor::getCurrentRoomOrEmpty() const noexcept
{
    const auto* room = currentRoom.load();
    return room != nullptr ? *room : emptyRoom;
}

double HalcyraAudioProcessor::getTailLengthSeconds() const
{
    const auto& room = getCurrentRoomOrEmpty();

    if (! room.loaded)
        return 0.0;

    // jmax guards a zero rate; for example, 96000 samples at 48000 Hz give a 2 s tail.
    return (double) room.irLength / (double) juce::jmax (1, room.sampleRate);
}

bool HalcyraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in  = layouts.getMainInputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    // An input is required because the dry copy and the mono sum read from at least one input
    // channel.
    if (in.size() == 0)
        return false;

    return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();
}

void HalcyraAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    hostSampleRate = sampleRate;
    preparedSampleRate = sampleRate;
    preparedBlockSize = samplesPerBlock;
    // At least one channel, so dryBuffer is never sized to zero channels.
    preparedNumChannels = juce::jmax (1, getTotalNumOutputChannels());

    if (currentRoom == nullptr)
        currentRoom = catalogue.getRoom (currentRoomIndex);

    dryBuffer.setSize (preparedNumChannels, samplesPerBlock, false, false, true);
    monoBuffer.setSize (1, samplesPerBlock, false, false, true);

    prepareEngine();

    {
        const juce::ScopedLock lock (playerLock);
        transport.prepareToPlay (samplesPerBlock, sampleRate);
    }

    // Runs once only, because later re-preparations must not reload a file the user has since
    // changed.
    if (! fileStateRestored)
    {
        restoreFileState();
        fileStateRestored = true;
    }

    startTimerHz (30);
}

void HalcyraAudioProcessor::releaseResources()
{
    const juce::ScopedLock lock (playerLock);
    transport.releaseResources();
}

void HalcyraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();

    // Outputs without a matching input hold garbage from the host and are zeroed before they are
    // read or passed through.
    for (auto ch = ins; ch < outs; ++ch)
        buffer.clear (ch, 0, n);

    if (fileAsInput && wrapperType == wrapperType_Standalone)
    {
        const juce::ScopedTryLock playerTryLock (playerLock);

        // With no file attached, or the player busy, the block becomes silence rather than letting
        // the live input through.
        if (playerTryLock.isLocked() && readerSource != nullptr)
            transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
        else
            buffer.clear();
    }

    const juce::ScopedTryLock engineTryLock (engineLock);

    // Returning here leaves the buffer untouched: a busy engine or an unloaded room passes the
    // input through.
    if (! engineTryLock.isLocked() || ! getCurrentRoomOrEmpty().loaded)
        return;

    // The work buffers only ever grow, so a host that exceeds its announced block
    // size costs one allocation, not one per block.
    if (dryBuffer.getNumChannels() < outs || dryBuffer.getNumSamples() < n)
        dryBuffer.setSize (outs, n, false, false, true);

    if (monoBuffer.getNumSamples() < n)
        monoBuffer.setSize (1, n, false, false, true);

    const auto numIns = juce::jmax (1, ins);

    // Output channels beyond the last input repeat that input, so a mono input gives the same dry
    // signal on both sides of a stereo output.
    for (int ch = 0; ch < outs; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, juce::jmin (ch, numIns - 1), 0, n);

    auto* mono = monoBuffer.getWritePointer (0);
    juce::FloatVectorOperations::clear (mono, n);

    // With stereo in and out, count is 2 and the mono signal is (L + R) / 2; a single channel is
    // used unscaled.
    const auto count = juce::jmin (numIns, outs);

    for (int ch = 0; ch < count; ++ch)
        juce::FloatVectorOperations::add (mono, dryBuffer.getReadPointer (ch), n);

    if (count >= 2)
        juce::FloatVectorOperations::multiply (mono, 1.0f / (float) count, n);

    // The engine works on mono in place, so mono holds the wet signal from here on.
    engine.process (mono, n);

    // The mix parameter is a percentage: a setting of 50 gives a wet share of 0.5.
    const auto wet = mixValue->load() * 0.01f;
    const auto gain = SignalPath::trimGain (outputTrimValue->load());

    for (int ch = 0; ch < outs; ++ch)
        SignalPath::mixAndTrim (buffer.getWritePointer (ch), dryBuffer.getReadPointer (ch), mono, wet, gain, n);
}

} // namespace halcyra
