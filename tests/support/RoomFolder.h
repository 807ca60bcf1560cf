#pragma once

#include "TestBanks.h"

#include <juce_core/juce_core.h>

namespace halcyra::test
{

/** A new, empty folder under the temp directory whose name no other test process can
    pick at the same moment (CTest runs tests in parallel processes). */
juce::File createUniqueTempFolder (const juce::String& prefix);

/** A temporary room folder that HALCYRA_ROOMS_DIR points at while the object lives;
    the folder and the variable's former value are restored on destruction. */
class RoomFolder final
{
public:
    RoomFolder();
    ~RoomFolder();

    /** Writes a bank file named fileName into the folder. */
    juce::File add (const juce::String& fileName, const TestBankSpec& spec);

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
    juce::String previousValue;
    bool hadPreviousValue = false;
};

} // namespace halcyra::test
