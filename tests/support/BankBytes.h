#pragma once

#include "Point3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halcyra::test
{

/** What a test bank holds. Defaults give a small valid version 3, format 0 bank. */
struct TestBankSpec
{
    int version = 3;
    int sampleFormat = 0;
    int32_t sampleRate = 48000;
    int32_t irLength = 8;
    int32_t numPositions = 3;
    int32_t numSources = 2;
    int32_t numHeights = 1;
    float speedOfSound = 343.0f;
    float box[6] = { 0.0f, 4.0f, 0.0f, 3.0f, 0.0f, 2.5f };
    std::string name = "Test Room";
    std::string description = "A room made by a test.";
    std::vector<Point3> micPositions;       ///< empty: spread along x
    std::vector<Point3> sourcePositions;    ///< empty: spread along y
    std::vector<int32_t> positionHeight;    ///< empty: all on layer 0
    std::vector<float> heightValues;        ///< empty: 1.2 m for every layer
    std::vector<float> samples;             ///< empty: sample(k, i) below
    std::vector<float> scales;              ///< format 1; empty: 1/32767 each
};

/** A deterministic, distinct sample for response k at index i, in [-1, 1]. */
float testSample (int64_t k, int64_t i);

/** The bytes of the bank the spec describes, laid out exactly as the reader expects
    (for format 1 the samples are quantised to int16 with the spec's scales). */
std::vector<uint8_t> makeBankBytes (const TestBankSpec& spec);

} // namespace halcyra::test
