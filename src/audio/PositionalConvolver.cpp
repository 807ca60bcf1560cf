#include "PositionalConvolver.h"

#include <cmath>

namespace halcyra
{

namespace
{
    // Floors the level before dividing, so a silent response cannot divide by zero.
    constexpr float minimumLevel = 1e-9f;

    // Every response is brought to an L2 norm of one half, well clear of clipping for
    // typical programme material.
    constexpr float targetLevel = 0.5f;

    constexpr double halfPi = 1.5707963267948966;

    void processSlot (juce::dsp::Convolution& slot, juce::AudioBuffer<float>& scratch, int numSamples) noexcept
    {
        juce::dsp::AudioBlock<float> block (scratch.getArrayOfWritePointers(), 1, (size_t) numSamples);
        slot.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

float distanceBetween (const Point3& a, const Point3& b) noexcept
{
    const auto dx = a.x - b.x;
    const auto dy = a.y - b.y;
    const auto dz = a.z - b.z;
    return std::sqrt (dy * dy + dx * dx + dz * dz);
}

// Each juce::dsp::Convolution made without a loader starts a thread of its own, which
// polls in 10 ms sleeps, so stopping it costs up to that long: the slots share one.
PositionalConvolver::PositionalConvolver()
    : PositionalConvolver (std::make_unique<juce::dsp::ConvolutionMessageQueue>())
{
}

PositionalConvolver::PositionalConvolver (std::unique_ptr<juce::dsp::ConvolutionMessageQueue> loader)
    : ownLoader (std::move (loader)),
      convolvers { juce::dsp::Convolution { *ownLoader }, juce::dsp::Convolution { *ownLoader } }
{
}

PositionalConvolver::PositionalConvolver (juce::dsp::ConvolutionMessageQueue& loader)
    : convolvers { juce::dsp::Convolution { loader }, juce::dsp::Convolution { loader } }
{
}

PositionalConvolver::~PositionalConvolver() = default;

void PositionalConvolver::prepare (const juce::dsp::ProcessSpec& processSpec, const RoomBank* newRoom)
{
    // On Linux the position feed may run on JUCE's message thread while the host
    // prepares from its own: the position lock keeps a load from meeting a reset.
    const juce::ScopedLock lock (positionLock);

    room = newRoom;
    sampleRate = processSpec.sampleRate;
    maxBlockSize = (int) processSpec.maximumBlockSize;
    latencySamples = 0;
    spec = { sampleRate, (juce::uint32) maxBlockSize, 1 };

    for (auto& slot : convolvers)
    {
        slot.reset();
        slot.prepare (spec);
    }

    roomGain = targetLevel / juce::jmax (room->referenceLevel, minimumLevel);

    scratchA.setSize (1, maxBlockSize, false, false, true);
    scratchB.setSize (1, maxBlockSize, false, false, true);

    activeSlot = 0;
    currentPosition = -1;
    currentSource = 0;
    crossfadeProgress = 1.0;
    crossfading = false;
    pendingReady = false;
    pendingPosition = targetPosition = -1;
    pendingSource = targetSource = 0;
    activeLevel = pendingLevel = room->referenceLevel;
}

juce::AudioBuffer<float> PositionalConvolver::extractImpulseResponse (int sourceIndex, int positionIndex) const
{
    juce::AudioBuffer<float> buffer (1, juce::jmax (room->irLength, 0));

    if (room->irLength > 0)
        buffer.copyFrom (0, 0, room->getResponse (sourceIndex, positionIndex), room->irLength);

    return buffer;
}

void PositionalConvolver::loadResponse (juce::dsp::Convolution& slot, int sourceIndex, int positionIndex)
{
    // JUCE hands a new response to its background loader; the prepare() that follows
    // first runs every queued load on this thread and then builds the engine from it,
    // so the response is in force when prepare() returns. The reset() before the load
    // leaves no tail of earlier input in the slot.
    slot.reset();
    slot.loadImpulseResponse (extractImpulseResponse (sourceIndex, positionIndex),
                              (double) room->sampleRate,
                              juce::dsp::Convolution::Stereo::no,
                              juce::dsp::Convolution::Trim::no,
                              juce::dsp::Convolution::Normalise::no);
    slot.prepare (spec);
}

float PositionalConvolver::distanceOf (int sourceIndex, int positionIndex) const noexcept
{
    return distanceBetween (room->micPositions[(size_t) positionIndex], room->sourcePositions[(size_t) sourceIndex]);
}

void PositionalConvolver::setPositionImmediate (int sourceIndex, int heightIndex, float x, float y)
{
    const juce::ScopedLock lock (positionLock);
    const auto p = resolvePosition (sourceIndex, heightIndex, x, y);

    if (p < 0)
        return;

    activeSlot = 0;
    loadResponse (convolvers[0], sourceIndex, p);

    currentPosition = p;
    currentSource = sourceIndex;
    activeLevel = room->getResponseLevel (sourceIndex, p);
    currentDistance = distanceOf (sourceIndex, p);

    pendingPosition = targetPosition = p;
    pendingSource = targetSource = sourceIndex;
    crossfadeProgress = 1.0;
    crossfading = false;
    pendingReady = false;
}

void PositionalConvolver::setPositionTarget (int sourceIndex, int heightIndex, float x, float y)
{
    const juce::ScopedLock lock (positionLock);
    const auto p = resolvePosition (sourceIndex, heightIndex, x, y);

    if (p < 0)
        return;

    targetPosition = p;
    targetSource = sourceIndex;

    if (! crossfading && ! pendingReady && (p != currentPosition || sourceIndex != currentSource))
        loadPending (sourceIndex, p);
}

void PositionalConvolver::update()
{
    const juce::ScopedLock lock (positionLock);

    if (room == nullptr)
        return;

    if (! crossfading && ! pendingReady && (targetPosition != currentPosition || targetSource != currentSource))
        loadPending (targetSource, targetPosition);
}

void PositionalConvolver::loadPending (int sourceIndex, int positionIndex)
{
    loadResponse (convolvers[1 - activeSlot], sourceIndex, positionIndex);

    pendingSource = sourceIndex;
    pendingPosition = positionIndex;
    pendingLevel = room->getResponseLevel (sourceIndex, positionIndex);

    // Last: the audio thread may start the glide as soon as it sees this.
    pendingReady = true;
}

void PositionalConvolver::reset()
{
    for (auto& slot : convolvers)
        slot.reset();

    crossfadeProgress = 1.0;
    crossfading = false;
    pendingReady = false;
}

int PositionalConvolver::resolvePosition (int sourceIndex, int heightIndex, float x, float y) const noexcept
{
    // A request computed for the previous room can arrive just after a switch to a
    // room with fewer sources; it is dropped rather than read past the room's tables.
    if (room == nullptr || sourceIndex < 0 || sourceIndex >= room->numSources)
        return -1;

    return room->findNearestPosition (x, y, heightIndex);
}

int PositionalConvolver::nearestPosition (int heightIndex, float x, float y) const noexcept
{
    return room != nullptr ? room->findNearestPosition (x, y, heightIndex) : -1;
}

float PositionalConvolver::gainForLevel (float level) const noexcept
{
    return normaliseLevel ? targetLevel / juce::jmax (level, minimumLevel) : roomGain;
}

void PositionalConvolver::process (float* samples, int numSamples) noexcept
{
    if (room == nullptr || currentPosition < 0)
    {
        juce::FloatVectorOperations::clear (samples, juce::jmax (numSamples, 0));
        return;
    }

    if (pendingReady && ! crossfading)
    {
        crossfadeProgress = 0.0;
        crossfading = true;
    }

    const auto m = juce::jmin (numSamples, maxBlockSize);

    if (m <= 0)
        return;

    const bool xf = crossfading;
    const auto gainA = gainForLevel (activeLevel);

    juce::FloatVectorOperations::copy (scratchA.getWritePointer (0), samples, m);
    processSlot (convolvers[activeSlot], scratchA, m);

    if (! xf)
    {
        juce::FloatVectorOperations::multiply (samples, scratchA.getReadPointer (0), gainA, m);
        return;
    }

    // The pending level belongs to the audio thread only while a glide runs; outside
    // one the message thread may be writing it for the next glide.
    const auto gainB = gainForLevel (pendingLevel);

    juce::FloatVectorOperations::copy (scratchB.getWritePointer (0), samples, m);
    processSlot (convolvers[1 - activeSlot], scratchB, m);

    const auto step = 1.0 / juce::jmax ((double) glideMs.load (std::memory_order_relaxed) * 0.001 * sampleRate, 1.0);
    const auto* a = scratchA.getReadPointer (0);
    const auto* b = scratchB.getReadPointer (0);

    // The weights are sin t and cos t with t = progress * pi / 2. They are computed
    // exactly at the start of the block and then advanced by rotating through one
    // step's angle, which keeps them in double precision far below what the float
    // mix can resolve while costing a few multiplies instead of a sin and a cos.
    double sinT, cosT, sinStep, cosStep, sinEnd, cosEnd;
    ::sincos (juce::jlimit (0.0, 1.0, crossfadeProgress) * halfPi, &sinT, &cosT);
    ::sincos (step * halfPi, &sinStep, &cosStep);
    ::sincos (halfPi, &sinEnd, &cosEnd);

    for (int i = 0; i < m; ++i)
    {
        if (crossfadeProgress >= 1.0)
        {
            sinT = sinEnd;
            cosT = cosEnd;
        }

        samples[i] = ((float) sinT * gainB) * b[i] + ((float) cosT * gainA) * a[i];
        crossfadeProgress += step;

        const auto nextSin = sinT * cosStep + cosT * sinStep;
        cosT = cosT * cosStep - sinT * sinStep;
        sinT = nextSin;
    }

    if (crossfadeProgress >= 1.0)
    {
        activeSlot = 1 - activeSlot;
        currentPosition = pendingPosition;
        currentSource = pendingSource;
        activeLevel = pendingLevel;
        currentDistance = distanceOf (pendingSource, pendingPosition);
        crossfadeProgress = 1.0;
        crossfading = false;
        pendingReady = false;
    }
}

} // namespace halcyra
