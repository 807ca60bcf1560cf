#pragma once

#include "RoomBank.h"

#include <memory>

namespace halcyra
{

/** One room of the catalogue. An entry owns its bank, so entries move and are never
    copied. */
struct RoomEntry
{
    juce::String id;                  ///< "builtin", or the bank file's base name in lower case
    juce::File file;                  ///< no path for the built-in room
    std::unique_ptr<RoomBank> bank;   ///< null before the first load and after a failed one
    bool loadAttempted = false;
    juce::String error;               ///< the text of the failed load; empty otherwise
};

} // namespace halcyra
