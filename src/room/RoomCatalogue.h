#pragma once

#include "RoomEntry.h"

#include <vector>

namespace halcyra
{

/** The ordered list of rooms the plug-in knows: entry 0 is the built-in room, then
    every "*.bin" file found directly inside the room folders when the catalogue is
    constructed. Indices and ids are stable for the catalogue's life.

    Each room's bank is loaded the first time somebody asks for it and kept until the
    catalogue is destroyed; a failed load is remembered as a text and never retried.

    Threading: no lock. Callers must not use one catalogue from two threads at once (a
    load writes the entry and lastError). The banks it hands out are read-only and may
    be read from any thread for the catalogue's life.
*/
class RoomCatalogue final
{
public:
    /** Lists the built-in room and the bank files of the room folders; opens no file. */
    RoomCatalogue();
    ~RoomCatalogue();

    /** The loaded bank of room index, loading it on this thread on first request;
        null when the index is out of range or the bank fails (or failed) to load. */
    RoomBank* getRoom (int index);

    /** The room's id; empty when the index is out of range. */
    juce::String getRoomId (int index) const;

    /** The index of the entry whose id equals id in lower case; -1 when none does. */
    int indexOfId (const juce::String& id) const;

    /** The bank's name, or a name made from the id when the bank has none or fails to
        load. Loads the bank if that has not been tried yet. Empty when out of range. */
    juce::String getRoomDisplayName (int index);

    /** The one-time load behind getRoom() and getRoomDisplayName(). */
    RoomBank* loadEntry (RoomEntry& entry);

    /** Adds the bank file as a new room unless its id is taken. */
    void addBankFile (const juce::File& file);

    /** Adds folder to the room folders when it exists and is not listed yet. */
    void addCandidateFolder (const juce::File& folder);

    /** "my_great_hall" -> "My great hall"; an id with nothing left -> "Room". */
    static juce::String displayNameFromId (const juce::String& id);

    std::vector<RoomEntry> entries;
    juce::String lastError;

private:
    juce::Array<juce::File> folders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomCatalogue)
};

} // namespace halcyra
