#pragma once

#include "RoomBank.h"

#include <cstddef>

namespace halcyra
{

/** Reads a whole room bank ("ROOMBNK1", "ROOMBNK2" or "ROOMBNK3") of size bytes at
    data into bank, which the caller passes default-constructed.

    Returns true with bank complete and loaded; otherwise false, bank.loaded false and
    error set to one of:
      "not a roombank.bin (bad magic)", "roombank header is corrupt",
      "roombank truncated before IR payload", "roombank IR payload truncated".

    Banks come from anywhere, so the reader never reads outside the data and never
    sizes an array from a count that the bytes present cannot back. Any thread; keeps
    no state between calls.
*/
bool parseRoomBank (RoomBank& bank, const void* data, size_t size, juce::String& error);

} // namespace halcyra
