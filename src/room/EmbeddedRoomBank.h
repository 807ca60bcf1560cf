#pragma once

#include "RoomBank.h"

namespace halcyra
{

/** Parses the built-in room from the embedded resource "roombank_bin" into bank.
    Returns false with error "roombank.bin is not embedded" when the resource is
    missing or empty, or with the reader's text when it is not a valid bank.
    Any thread: the resource is immutable static data. */
bool loadEmbeddedRoomBank (RoomBank& bank, juce::String& error);

} // namespace halcyra
