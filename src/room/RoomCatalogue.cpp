/*
 * Builds the list of rooms when the catalogue is constructed: the built-in room first, then one
 * entry per bank file found in a fixed series of folders, searched in that order. Banks are read
 * lazily through loadEntry, which tries each entry once. It reads the built-in room from embedded
 * data and every other room from its file, and it keeps either the bank or the error text.
 */
#include "RoomCatalogue.h"

#include "EmbeddedRoomBank.h"
#include "RoomBankReader.h"

namespace halcyra
{

RoomCatalogue::RoomCatalogue()
{
    RoomEntry builtIn;
    builtIn.id = "builtin";
    entries.push_back (std::move (builtIn));

    // This folder is added before every other, so its files win whenever another folder holds a
    // file of the same name, since addBankFile keeps the first id.
    const auto roomsDirVariable = juce::SystemStats::getEnvironmentVariable ("HALCYRA_ROOMS_DIR", {});

    // getChildFile keeps an absolute path as it is and resolves a relative one against
    // the working directory.
    if (roomsDirVariable.isNotEmpty())
        addCandidateFolder (juce::File::getCurrentWorkingDirectory().getChildFile (roomsDirVariable));

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    addCandidateFolder (executable.getSiblingFile ("rooms"));
    addCandidateFolder (executable.getParentDirectory().getSiblingFile ("rooms"));

    const auto application = juce::File::getSpecialLocation (juce::File::currentApplicationFile);
    addCandidateFolder (application.getChildFile ("Contents").getChildFile ("Resources").getChildFile ("rooms"));
    addCandidateFolder (application.getSiblingFile ("rooms"));

    addCandidateFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Halcyra").getChildFile ("rooms"));
    addCandidateFolder (juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                            .getChildFile ("Halcyra").getChildFile ("rooms"));

    // Only files directly inside each folder are listed; addBankFile skips any whose lower-cased
    // base name is already taken, builtin.bin included.
    for (const auto& folder : folders)
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.bin",
                                                       juce::File::FollowSymlinks::yes))
            addBankFile (file);
}

RoomCatalogue::~RoomCatalogue() = default;

void RoomCatalogue::addCandidateFolder (const juce::File& folder)
{
    // A folder reached by two of the constructor's paths is searched only once, and an empty path
    // or a missing folder is never added.
    if (folder == juce::File() || ! folder.isDirectory() || folders.contains (folder))
        return;

    folders.add (folder);
}

void RoomCatalogue::addBankFile (const juce::File& file)
{
    // Ids are stored in lower case; indexOfId lowers its argument too, so "Hall.bin" is found as
    // "hall".
    const auto id = file.getFileNameWithoutExtension().toLowerCase();

    if (indexOfId (id) >= 0)
        return;

    RoomEntry entry;
    entry.id = id;
    entry.file = file;
    entries.push_back (std::move (entry));
}

RoomBank* RoomCatalogue::loadEntry (RoomEntry& entry)
{
    if (entry.loadAttempted)
        return entry.bank.get();

    // Set before loading, so a failed load returns null on every later call without reading again.
    entry.loadAttempted = true;
    auto bank = std::make_unique<RoomBank>();
    bool ok = false;

    // Only the built-in entry has no file.
    if (entry.file == juce::File())
    {
        ok = loadEmbeddedRoomBank (*bank, entry.error);
    }
    else
    {
        juce::MemoryBlock block;

        if (entry.file.loadFileAsData (block))
            ok = parseRoomBank (*bank, block.getData(), block.getSize(), entry.error);
        else
            entry.error = "could not read " + entry.file.getFullPathName();
    }

    // lastError keeps the latest failure of any entry; a later success does not clear it.
    if (ok)
        entry.bank = std::move (bank);
    else
        lastError = entry.error;

    return entry.bank.get();
}

RoomBank* RoomCatalogue::getRoom (int index)
{
    if (index < 0 || index >= (int) entries.size())
        return nullptr;

    return loadEntry (entries[(size_t) index]);
}

juce::String RoomCatalogue::getRoomId (int index) const
{
    if (index < 0 || index >= (int) entries.size())
        return {};

    return entries[(size_t) index].id;
}

int RoomCatalogue::indexOfId (const juce::String& id) const
{
    const auto wanted = id.toLowerCase();

    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == wanted)
            return (int) i;

    return -1;
}

juce::String RoomCatalogue::getRoomDisplayName (int index)
{
    if (index < 0 || index >= (int) entries.size())
        return {};

    auto& entry = entries[(size_t) index];

    if (const auto* bank = loadEntry (entry); bank != nullptr && bank->name.isNotEmpty())
        return bank->name;

    return displayNameFromId (entry.id);
}

juce::String RoomCatalogue::displayNameFromId (const juce::String& id)
{
    const auto words = id.replaceCharacter ('_', ' ').trim();

    if (words.isEmpty())
        return "Room";

    // "_hall_" becomes " hall ", trims to "hall" and is returned as "Hall"; only the first letter
    // changes case.
    return words.substring (0, 1).toUpperCase() + words.substring (1);
}

} // namespace halcyra
