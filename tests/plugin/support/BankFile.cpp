/*
 * Reads, writes and synthesises room banks for the tests. The format starts with a magic tag, a
 * fixed header, length-prefixed name and description, per-spot, per-source and per-height arrays,
 * and then every response's samples. A BankFile is either read from disk, failing softly with a
 * non-positive irLength, or built small from seeded noise. It can be written back in the float
 * sample format, which read accepts. ScopedRoomsFolder puts such files in a temporary folder named
 * by HALCYRA_ROOMS_DIR for its lifetime. The builtInBank accessor reads the built-in bank once per
 * process.
 */
#include "BankFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace halcyra::host
{

namespace
{
    constexpr const char* magic = "ROOMBNK3";

    // The length is read as an unsigned 32-bit value. If it exceeds the bytes left, an empty
    // string is returned instead of reading past the end.
    std::string readText (juce::MemoryInputStream& in)
    {
        const auto length = (size_t) (uint32_t) in.readInt();

        if (length > (size_t) in.getNumBytesRemaining())
            return {};

        std::string text (length, '\0');
        in.read (text.data(), (int) length);
        return text;
    }

    void writeText (juce::MemoryOutputStream& out, const std::string& text)
    {
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
    }
}

BankFile BankFile::read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    BankFile bank;

    // 60 bytes cover the fixed header: 8 of magic, six 32-bit integers and seven floats (8 + 24 +
    // 28).
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 60 || std::memcmp (bytes.getData(), magic, 8) != 0)
        return bank;

    juce::MemoryInputStream in (bytes, false);
    in.skipNextBytes (8);

    const auto sampleRate = in.readInt();
    const auto irLength = in.readInt();
    bank.numPositions = in.readInt();
    bank.numSources = in.readInt();
    bank.numHeights = in.readInt();
    bank.sampleFormat = in.readInt();
    bank.speedOfSound = in.readFloat();

    for (auto* field : { &bank.xMin, &bank.xMax, &bank.yMin, &bank.yMax, &bank.zMin, &bank.zMax })
        *field = in.readFloat();

    bank.name = readText (in);
    bank.description = readText (in);

    // Response k holds source k / numPositions at spot k % numPositions, as response() indexes
    // them.
    const auto numResponses = (size_t) bank.numSources * (size_t) bank.numPositions;
    const auto bytesPerSample = bank.sampleFormat == 0 ? 4 : 2;
    // Each spot takes 16 bytes (three position floats and a layer integer), each source 12 and
    // each height 4. Format 1 adds one float scale per response.
    const auto arrayBytes = (size_t) bank.numPositions * 16 + (size_t) bank.numSources * 12 + (size_t) bank.numHeights * 4
                          + (bank.sampleFormat == 1 ? numResponses * 4 : 0);

    // Every array and sample is size-checked against the remaining bytes before any is read. A
    // short or empty bank returns early.
    if (irLength <= 0 || numResponses == 0
        || (size_t) in.getNumBytesRemaining() < arrayBytes + numResponses * (size_t) irLength * (size_t) bytesPerSample)
        return bank;

    bank.micPositions.resize ((size_t) bank.numPositions * 3);
    bank.sourcePositions.resize ((size_t) bank.numSources * 3);
    bank.layers.resize ((size_t) bank.numPositions);
    bank.heights.resize ((size_t) bank.numHeights);

    for (auto& value : bank.micPositions)     value = in.readFloat();
    for (auto& value : bank.sourcePositions)  value = in.readFloat();
    for (auto& value : bank.layers)           value = in.readInt();
    for (auto& value : bank.heights)          value = in.readFloat();

    // Only format 1 has scales; each 16-bit sample of response k is multiplied by scales[k].
    std::vector<float> scales (bank.sampleFormat == 1 ? numResponses : 0);

    for (auto& value : scales)
        value = in.readFloat();

    bank.samples.resize (numResponses * (size_t) irLength);

    for (size_t k = 0; k < numResponses; ++k)
        for (size_t i = 0; i < (size_t) irLength; ++i)
            bank.samples[k * (size_t) irLength + i] = bank.sampleFormat == 0 ? in.readFloat()
                                                                             : (float) in.readShort() * scales[k];

    // Stored only after everything has been read, so a bank returned early never carries the
    // file's irLength.
    bank.sampleRate = sampleRate;
    bank.irLength = irLength;
    return bank;
}

juce::MemoryBlock BankFile::toVersion3Float() const
{
    juce::MemoryOutputStream out;
    out.write (magic, 8);

    // Always writes sample format 0, float samples, with no scale table, which read() accepts
    // back.
    for (auto value : { sampleRate, irLength, numPositions, numSources, numHeights, (int32_t) 0 })
        out.writeInt (value);

    for (auto value : { speedOfSound, xMin, xMax, yMin, yMax, zMin, zMax })
        out.writeFloat (value);

    writeText (out, name);
    writeText (out, description);

    for (auto value : micPositions)     out.writeFloat (value);
    for (auto value : sourcePositions)  out.writeFloat (value);
    for (auto value : layers)           out.writeInt (value);
    for (auto value : heights)          out.writeFloat (value);
    // For makeSmall (3, 2, 96, ...) this writes 6 × 96 floats, 2304 bytes of samples.
    for (auto value : samples)          out.writeFloat (value);

    return out.getMemoryBlock();
}

BankFile BankFile::makeSmall (int numPositions, int numSources, int irLength, int seed,
                              const std::string& name, const std::string& description)
{
    BankFile bank;
    bank.irLength = irLength;
    bank.numPositions = numPositions;
    bank.numSources = numSources;
    bank.xMax = 4.0f;
    bank.yMax = 3.0f;
    bank.zMax = 2.5f;
    bank.name = name;
    bank.description = description;
    // A single height, and every spot on layer 0, so all of them are candidates for nearestSpot.
    bank.heights = { 1.2f };
    bank.layers.assign ((size_t) numPositions, 0);

    for (int p = 0; p < numPositions; ++p)
        bank.micPositions.insert (bank.micPositions.end(),
                                  { 4.0f * ((float) p + 0.5f) / (float) numPositions, 1.0f + 0.5f * (float) (p % 2), 1.2f });

    for (int s = 0; s < numSources; ++s)
        bank.sourcePositions.insert (bank.sourcePositions.end(), { 0.5f + (float) s, 2.5f, 1.5f });

    juce::Random random (seed);
    // The time constant is a quarter of the length, so the envelope falls to e^-4, about 0.018, by
    // the last sample.
    const auto decay = (float) irLength / 4.0f;

    for (int k = 0; k < numPositions * numSources; ++k)
        for (int i = 0; i < irLength; ++i)
            bank.samples.push_back ((random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) i / decay));

    return bank;
}

int BankFile::nearestSpot (float u, float v) const
{
    // u and v are fractions of the room's x and y ranges.
    const auto x = (xMax - xMin) * u + xMin;
    const auto y = (yMax - yMin) * v + yMin;
    auto best = std::numeric_limits<float>::max();
    int result = -1;

    for (int p = 0; p < numPositions; ++p)
    {
        // Only spots on layer 0 count; if none does, -1 is returned.
        if (layers[(size_t) p] != 0)
            continue;

        const auto dx = micPositions[(size_t) p * 3] - x;
        const auto dy = micPositions[(size_t) p * 3 + 1] - y;
        // Squared distance in the horizontal plane; height is ignored, and the strict comparison
        // keeps the first of equal candidates.
        const auto distance = dx * dx + dy * dy;

        if (distance < best)
        {
            best = distance;
            result = p;
        }
    }

    return result;
}

float BankFile::engineGain() const
{
    std::vector<float> levels;

    // One level per response: the square root of its summed squared samples.
    for (size_t start = 0; start < samples.size(); start += (size_t) irLength)
    {
        double sum = 0.0;

        for (size_t i = start; i < start + (size_t) irLength; ++i)
            sum += (double) samples[i] * (double) samples[i];

        levels.push_back ((float) std::sqrt (sum));
    }

    std::sort (levels.begin(), levels.end());
    // Takes the middle level, or the upper of the two middle levels for an even count, and returns
    // the gain that brings it to 0.5. With six responses the fourth smallest is used.
    return 0.5f / levels[levels.size() / 2];
}

std::vector<float> BankFile::response (int source, int position, int count) const
{
    std::vector<float> result ((size_t) count, 0.0f);
    // Responses are stored source by source, and within a source spot by spot, irLength samples
    // each.
    const auto start = ((size_t) source * (size_t) numPositions + (size_t) position) * (size_t) irLength;

    // Samples beyond irLength stay zero, so a count longer than the response pads it with silence.
    for (size_t i = 0; i < (size_t) std::min (count, irLength); ++i)
        result[i] = samples[start + i];

    return result;
}

const BankFile& builtInBank()
{
    // A function-local static, read on the first call and shared by every later one.
    static const auto bank = BankFile::read (juce::File (HALCYRA_BUILTIN_BANK));
    return bank;
}

ScopedRoomsFolder::ScopedRoomsFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("halcyra-host-rooms-" + juce::String (getpid()) + "-"
                                            + juce::String::toHexString (juce::Random().nextInt64()), {}, false))
{
    folder.createDirectory();

    // Remembers an existing value so the destructor can put it back rather than unset it.
    if (const auto* previous = std::getenv ("HALCYRA_ROOMS_DIR"))
    {
        hadPreviousValue = true;
        previousValue = previous;
    }

    setenv ("HALCYRA_ROOMS_DIR", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedRoomsFolder::~ScopedRoomsFolder()
{
    // Restores the environment before deleting the folder, so the variable does not go on naming a
    // removed folder.
    if (hadPreviousValue)
        setenv ("HALCYRA_ROOMS_DIR", previousValue.toRawUTF8(), 1);
    else
        unsetenv ("HALCYRA_ROOMS_DIR");

    folder.deleteRecursively();
}

void ScopedRoomsFolder::add (const juce::String& fileName, const BankFile& bank)
{
    const auto bytes = bank.toVersion3Float();
    // Replaces any file of the same name with the bank in float format.
    folder.getChildFile (fileName).replaceWithData (bytes.getData(), bytes.getSize());
}

} // namespace halcyra::host
