#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace halcyra::host
{

/** A room bank as it lies in a file (version 3): the header, the texts, the arrays and
    every response decoded to float32, response k = source * numPositions + position. */
struct BankFile
{
    int32_t sampleRate = 48000;
    int32_t irLength = 0;
    int32_t numPositions = 0;
    int32_t numSources = 0;
    int32_t numHeights = 1;
    int32_t sampleFormat = 0;
    float speedOfSound = 343.0f;
    float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f, zMin = 0.0f, zMax = 0.0f;
    std::string name;
    std::string description;
    std::vector<float> micPositions;      ///< x, y, z per position
    std::vector<float> sourcePositions;   ///< x, y, z per source
    std::vector<int32_t> layers;          ///< the height layer of each position
    std::vector<float> heights;
    std::vector<float> samples;           ///< numSources * numPositions * irLength

    /** Reads a version 3 bank; an empty bank (irLength 0) when the file is not one. */
    static BankFile read (const juce::File& file);

    /** The bytes of this bank as version 3 with float32 samples (format 0). */
    juce::MemoryBlock toVersion3Float() const;

    /** A small bank: positions on one layer spread across a 4 m by 3 m box, and
        responses of irLength distinct decaying samples, different for every seed. */
    static BankFile makeSmall (int numPositions, int numSources, int irLength, int seed,
                               const std::string& name, const std::string& description);

    /** The measured spot nearest (over x and y) to the point at fractions u, v of the
        box on layer 0, the lowest index on ties. */
    int nearestSpot (float u, float v) const;

    /** 0.5 divided by the upper median (element n / 2 of the ascending list) of every
        response's level, the square root of its sum of squares. */
    float engineGain() const;

    /** The first count samples of a response, zero-padded past its end. */
    std::vector<float> response (int source, int position, int count) const;
};

/** The built-in room that was embedded into the plug-in. */
const BankFile& builtInBank();

/** A temporary folder of room banks that HALCYRA_ROOMS_DIR names while the object lives.
    Plug-in instances list the folder when they are constructed. */
class ScopedRoomsFolder final
{
public:
    ScopedRoomsFolder();
    ~ScopedRoomsFolder();

    /** Writes bank as fileName ("<room id>.bin"). */
    void add (const juce::String& fileName, const BankFile& bank);

private:
    juce::File folder;
    juce::String previousValue;
    bool hadPreviousValue = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedRoomsFolder)
};

} // namespace halcyra::host
