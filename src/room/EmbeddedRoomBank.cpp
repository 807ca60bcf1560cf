/*
 * Looks up the embedded bank resource by name and passes its bytes to parseRoomBank. A missing or
 * empty resource is reported here without reaching the reader.
 */
#include "EmbeddedRoomBank.h"

#include "RoomBankReader.h"

#include <BinaryData.h>

namespace halcyra
{

bool loadEmbeddedRoomBank (RoomBank& bank, juce::String& error)
{
    int size = 0;
    const auto* block = BinaryData::getNamedResource ("roombank_bin", size);

    if (block == nullptr || size <= 0)
    {
        error = "roombank.bin is not embedded";
        return false;
    }

    return parseRoomBank (bank, block, (size_t) size, error);
}

} // namespace halcyra
