/*
 * Carries the parameter values into the convolution engine and switches rooms. A timer clamps the
 * glide, passes the normalise switch on, sets a gliding target and lets the engine load it, then
 * reads back the position and distance the engine now plays. Preparing the engine and switching
 * rooms rebuild it under the engine lock and then jump to the position at once, without a glide.
 */
#include "HalcyraAudioProcessor.h"

#include "ParameterIds.h"
#include "SignalPath.h"

namespace halcyra
{

namespace
{
    // The glide lengths the engine accepts, whatever a host writes into the parameter.
    constexpr float shortestGlideMs = 5.0f;
    constexpr float longestGlideMs = 400.0f;

    // Truncates toward zero, then clamps into 0 to count - 1, and a count of zero or less gives 0.
    // For example, 3.7 with four entries gives 3, and 9 with four gives 3.
    int truncatedIndex (float value, int count) noexcept
    {
        return juce::jlimit (0, juce::jmax (0, count - 1), (int) value);
    }
}

void HalcyraAudioProcessor::timerCallback()
{
    const auto glide = crossfadeMsValue->load();
    // The same 5 to 400 ms range the parameter declares, enforced again for whatever value a host
    // writes.
    engine.glideMs.store (glide < shortestGlideMs ? shortestGlideMs : (glide > longestGlideMs ? longestGlideMs : glide),
                          std::memory_order_relaxed);
    engine.normaliseLevel = normaliseValue->load() > 0.5f;

    // A target rather than a jump, so moves from the controls glide. update() then loads a target
    // that had to wait while an earlier glide ran.
    updateEnginePosition (false);
    engine.update();

    // Read after update(), so these show what the engine plays, which lags the controls until a
    // glide ends.
    activePositionIndex = engine.currentPosition.load();
    activeDistance = engine.currentDistance.load();
}

void HalcyraAudioProcessor::updateEnginePosition (bool immediate)
{
    const auto& room = getCurrentRoomOrEmpty();

    if (! room.loaded)
        return;

    const auto sourceRaw = sourceValue->load();
    const auto heightRaw = heightValue->load();
    const auto sourceIndex = truncatedIndex (sourceRaw, room.numSources);
    const auto heightIndex = truncatedIndex (heightRaw, room.numHeights);
    const auto mic = SignalPath::pointInBox (room, micXValue->load(), micYValue->load());

    if (immediate)
        engine.setPositionImmediate (sourceIndex, heightIndex, mic.x, mic.y);
    else
        engine.setPositionTarget (sourceIndex, heightIndex, mic.x, mic.y);
}

void HalcyraAudioProcessor::prepareEngineLocked()
{
    // Block size is floored at 0 and channels at 1, so a host's zero or negative values cannot
    // wrap round as unsigned.
    engine.prepare ({ preparedSampleRate, (juce::uint32) juce::jmax (0, preparedBlockSize),
                      (juce::uint32) juce::jmax (1, preparedNumChannels) },
                    currentRoom);
    setLatencySamples (engine.latencySamples);
}

void HalcyraAudioProcessor::prepareEngine()
{
    if (currentRoom == nullptr || preparedSampleRate <= 0.0)
        return;

    const juce::ScopedLock lock (engineLock);
    prepareEngineLocked();
    updateEnginePosition (true);
}

void HalcyraAudioProcessor::selectRoom (int index)
{
    const auto n = (int) catalogue.entries.size();
    index = juce::jlimit (0, juce::jmax (0, n - 1), index);

    if (index == currentRoomIndex)
        return;

    // Loading happens before the engine lock is taken, so the audio thread never
    // waits for a file to be read or parsed.
    auto* bank = catalogue.getRoom (index);

    if (bank == nullptr)
        return;

    {
        const juce::ScopedLock lock (engineLock);

        currentRoom = bank;
        currentRoomIndex.exchange (index);

        if (preparedSampleRate > 0.0)
            prepareEngineLocked();

        if (auto* sourceParameter = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (ParameterIds::source)))
        {
            const auto last = juce::jmax (0, bank->numSources - 1);
            // The source value still counts the old room's sources. With 6 set and a new room of
            // four sources, the host is moved to 3.
            const auto current = (int) sourceParameter->convertFrom0to1 (sourceParameter->getValue());

            if (current > last)
                sourceParameter->setValueNotifyingHost (sourceParameter->convertTo0to1 ((float) last));
        }

        updateEnginePosition (true);
    }

    parameters.state.setProperty ("roomId", catalogue.getRoomId (index), nullptr);
}

} // namespace halcyra
