// libFuzzer target for the room-bank reader: every input must either load into a bank
// whose arrays agree with its counts or be refused with one of the reader's four texts,
// without reading outside the input (ASan) or undefined behaviour (UBSan).

#include "RoomBankReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    bool isReaderError (const juce::String& error)
    {
        return error == "not a roombank.bin (bad magic)"
            || error == "roombank header is corrupt"
            || error == "roombank truncated before IR payload"
            || error == "roombank IR payload truncated";
    }
}

// A report from a check compiled as recoverable (JUCE's sources, for instance) stops the
// run as well, so every finding leaves a crash file behind.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    halcyra::RoomBank bank;
    juce::String error;
    const auto ok = halcyra::parseRoomBank (bank, data, size, error);

    check (ok == bank.loaded);

    if (! ok)
    {
        check (isReaderError (error));
        return 0;
    }

    check (bank.irLength > 0 && bank.numPositions > 0 && bank.numSources > 0 && bank.numHeights > 0);
    check (bank.sampleFormat == 0 || bank.sampleFormat == 1);

    const auto numPositions = (size_t) bank.numPositions;
    const auto numResponses = (size_t) bank.numSources * numPositions;

    check (bank.micPositions.size() == numPositions);
    check (bank.positionHeight.size() == numPositions);
    check (bank.sourcePositions.size() == (size_t) bank.numSources);
    check (bank.heightValues.size() == (size_t) bank.numHeights);
    check (bank.irData.size() == numResponses * (size_t) bank.irLength);
    check (bank.irLevels.size() == numResponses);
    check (bank.referenceLevel > 0.0f);
    check (bank.name.length() <= 65536 && bank.description.length() <= 65536);

    // Standing on a measured spot finds a spot of the same layer at distance zero: that
    // one, or an earlier one whose squared distance rounds to zero as well.
    const auto last = bank.numPositions - 1;
    const auto& spot = bank.micPositions[(size_t) last];
    const auto layer = bank.positionHeight[(size_t) last];
    const auto nearest = bank.findNearestPosition (spot.x, spot.y, layer);

    if (std::isfinite (spot.x) && std::isfinite (spot.y))
    {
        check (nearest >= 0 && nearest <= last);
        const auto& found = bank.micPositions[(size_t) nearest];
        const auto dx = found.x - spot.x;
        const auto dy = found.y - spot.y;
        check (dx * dx + dy * dy == 0.0f && bank.positionHeight[(size_t) nearest] == layer);
    }
    else
    {
        check (nearest >= -1 && nearest <= last);
    }

    return 0;
}
