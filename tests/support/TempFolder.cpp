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

} // namespace halcyra::test
