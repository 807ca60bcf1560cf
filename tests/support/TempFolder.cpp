/*
 * Temp folders that are deleted recursively on destruction, and can list their top-level entries.
 */
#include "TempFolder.h"

#include "RoomFolder.h"

namespace halcyra::test
{

TempFolder::TempFolder (const juce::String& prefix)
    : folder (createUniqueTempFolder (prefix))
{
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::String TempFolder::listing() const
{
    juce::StringArray names;

    // Top level only, without following symlinks.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (entry.getFileName());

    // Case-sensitive sort, so the listing's order is stable.
    names.sort (false);
    return names.joinIntoString (", ");
}

} // namespace halcyra::test
