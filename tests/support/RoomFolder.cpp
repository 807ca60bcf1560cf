/*
 * Makes uniquely named temp folders and a scoped room folder: construction creates the folder and
 * points HALCYRA_ROOMS_DIR at it, destruction puts the variable back and deletes the folder.
 */
#include "RoomFolder.h"

#include <cstdlib>

#include <unistd.h>

namespace halcyra::test
{

juce::File createUniqueTempFolder (const juce::String& prefix)
{
    // The process id plus a random 64-bit hex keeps parallel processes apart;
    // getNonexistentChildFile still picks another name if this one exists.
    const auto name = prefix + "-" + juce::String (getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt64());
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

RoomFolder::RoomFolder()
    : folder (createUniqueTempFolder ("halcyra-rooms"))
{

    // Kept so the destructor can restore it rather than unset it.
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
