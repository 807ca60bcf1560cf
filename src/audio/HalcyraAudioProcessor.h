#pragma once

#include "PositionalConvolver.h"
#include "RenderSettings.h"
#include "RoomCatalogue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

namespace halcyra
{

/** The plug-in's processor: buses, parameters, the room catalogue, the positional
    engine, the per-block signal path (dry copy, mono sum, convolution, mix and trim),
    the saved state with the per-room texts, and the standalone app's source player.

    Threads:
    - processBlock(): the host's audio thread only. It never waits: the engine lock
      and the player lock are only try-locked, and a busy lock turns the block into a
      pass-through (or silence for file input).
    - Everything else: the host's calling thread, which is JUCE's message thread
      under the plug-in wrappers; the 30 Hz position feed runs there too.
    Lock order: engineLock before the engine's positionLock; playerLock is never held
    together with either.
*/
class HalcyraAudioProcessor final : public juce::AudioProcessor,
                                    public juce::Timer
{
public:
    HalcyraAudioProcessor();
    ~HalcyraAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The 30 Hz position feed (message thread): copies the glide length and the
        normalisation switch into the engine, requests a glide to the parameters'
        position and mirrors the audible spot and its distance for the editor. */
    void timerCallback() override;

    /** Hands the engine the position the parameters describe in the current room:
        at once when immediate (callers hold engineLock), else as a glide target. */
    void updateEnginePosition (bool immediate);

    /** Switches to catalogue room index (clamped), loading it on this thread on first
        use, re-preparing and placing the engine. Silent on failure. Message thread. */
    void selectRoom (int index);

    /** Prepares the engine for the current room with the last preparation's settings
        and places it at once. */
    void prepareEngine();

    //==============================================================================
    /** The current room's label and description (message thread). The label falls
        back to the bank's name and then "Untitled Room"; the description to the
        bank's description. Setters store the trimmed text in the state tree. */
    juce::String getRoomLabel() const;
    void setRoomLabel (const juce::String& newLabel);
    juce::String getRoomDescription() const;
    void setRoomDescription (const juce::String& newDescription);

    /** Stores the trimmed description for catalogue room roomIndex, current or not
        (message thread). An index outside the catalogue stores nothing. */
    void setRoomDescription (int roomIndex, const juce::String& newDescription);

    /** The state-tree key of room id's label or description: the id's UTF-8 bytes in
        hex, so any id gives a valid XML attribute name. */
    static juce::Identifier roomLabelKey (const juce::String& roomId);
    static juce::Identifier roomDescriptionKey (const juce::String& roomId);

    //==============================================================================
    /** The standalone app's source player (message thread, except restoreFileState,
        which runs on the host's calling thread). loadAudioFile() returns an empty text
        on success, else the error text. */
    juce::String loadAudioFile (const juce::File& file);
    void restoreFileState();
    void saveFileState();
    void startPlayback();
    void stopPlayback();
    bool isPlaying() const;
    void setFileLooping (bool shouldLoop);
    void setFileAsInput (bool shouldUseFile);
    double getPlaybackLength() const;
    double getPlaybackPosition() const;
    void setPlaybackPosition (double seconds);
    juce::String getFileInfoText() const;

    /** Renders the source player's whole file through the current room at the
        current settings into a 24-bit WAV file at target. Message thread, synchronous;
        takes no lock and leaves the player and the live engine alone. The result is
        written beside target and moved into its place only once complete, so a failed
        bounce leaves an older file there as it was. Returns an empty text on success,
        else the error text. */
    juce::String renderToFile (const juce::File& target);

    /** The bank the engine plays, or the never-loaded emptyRoom when there is none. */
    const RoomBank& getCurrentRoomOrEmpty() const noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    RoomCatalogue catalogue;
    /** Written under engineLock (or before the first preparation); atomic because on
        Linux the position feed's timer may run on JUCE's own message thread while the
        host switches rooms or restores a state from its thread. */
    std::atomic<RoomBank*> currentRoom { nullptr };
    RoomBank emptyRoom;
    juce::String roomLoadError;
    PositionalConvolver engine;
    juce::CriticalSection engineLock;
    std::atomic<int> currentRoomIndex { 0 };
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    int preparedNumChannels = 2;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> monoBuffer;
    double hostSampleRate = 48000.0;
    std::atomic<int> activePositionIndex { -1 };
    std::atomic<float> activeDistance { 0.0f };
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readAheadThread { "room-file-read" };
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::AudioTransportSource transport;
    juce::CriticalSection playerLock;
    juce::File currentFile;
    std::atomic<bool> fileAsInput { false };
    bool fileLooping = false;
    double fileSampleRate = 48000.0;
    int fileNumChannels = 0;
    bool fileStateRestored = false;
    /** The background loader of every bounce's engine, made at the first bounce;
        message thread only, like the bounce. */
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> bounceLoader;

private:
    void prepareEngineLocked();
    /** Hands readerSource to the transport, stopped at its start; playerLock held. */
    void attachReaderSource();
    void matchParametersToTheirStoredValues();
    RenderSettings currentRenderSettings (const RoomBank& room) const;

    std::atomic<float>* micXValue = nullptr;
    std::atomic<float>* micYValue = nullptr;
    std::atomic<float>* heightValue = nullptr;
    std::atomic<float>* sourceValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* outputTrimValue = nullptr;
    std::atomic<float>* normaliseValue = nullptr;
    std::atomic<float>* crossfadeMsValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyraAudioProcessor)
};

} // namespace halcyra
