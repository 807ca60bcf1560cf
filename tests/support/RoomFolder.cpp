#include "RoomFolder.h"

#include <cstdlib>

namespace halcyra::test
{

RoomFolder::RoomFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("halcyra-rooms", {}, false))
{
    folder.createDirectory();

    if (const auto* previous = std::getenv ("HALCYRA_ROOMS_DIR"))
    {
        hadPreviousValue = true;
        previousValue = previous;
    }

    setenv ("HALCYRA_ROOMS_DIR", folder.getFullPathName().toRawUTF8(), 1);
}

RoomFolder::~RoomFolder()
{
    if (hadPreviousValue)
        setenv ("HALCYRA_ROOMS_DIR", previousValue.toRawUTF8(), 1);
    else
        unsetenv ("HALCYRA_ROOMS_DIR");

    folder.deleteRecursively();
}

juce::File RoomFolder::add (const juce::String& fileName, const TestBankSpec& spec)
{
    const auto file = folder.getChildFile (fileName);
    writeBytes (file, makeBankBytes (spec));
    return file;
}

} // namespace halcyra::test
