#pragma once

#include "BankBytes.h"
#include "RoomBank.h"

namespace halcyra::test
{

/** Three sources and four spots on two layers (two spots each), every response
    different and irLength samples long. */
TestBankSpec layeredRoomSpec (int irLength);

/** Parses makeBankBytes (spec) and fails the running test if it does not load. */
RoomBank makeLoadedBank (const TestBankSpec& spec);

/** Writes bytes to file, creating its folder. */
void writeBytes (const juce::File& file, const std::vector<uint8_t>& bytes);

} // namespace halcyra::test
