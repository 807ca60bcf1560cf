/*
 * Tests RoomCatalogue, which lists a built-in room at index 0 followed by one entry per bank file
 * found in room folders, with ids taken from file names regardless of case. Each test writes bank
 * bytes into a private folder named by HALCYRA_ROOMS_DIR, then constructs a catalogue, which scans
 * at that point. It then checks the entries, id lookup and display names. getRoom loads an entry
 * once: loadAttempted, error and lastError keep the outcome, and later calls hand back the same
 * bank or the same failure. The fixture restores the environment, the working directory and any
 * folder it created.
 */
#include "RoomCatalogue.h"
#include "RoomFolder.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace halcyra::test
{
namespace
{

// Set, changed or unset by each test before it constructs a catalogue, since scanning happens at
// construction.
const char* const roomsVariable = "HALCYRA_ROOMS_DIR";

// Bytes of a valid bank carrying the given name. The version defaults to 3, and the display-name
// cases also use versions 1 and 2.
std::vector<uint8_t> bankNamed (const std::string& name, int version = 3)
{
    TestBankSpec spec;
    spec.version = version;
    spec.name = name;
    return makeBankBytes (spec);
}

/** Gives each test its own room folder under the temp directory, points
    HALCYRA_ROOMS_DIR at it and puts the variable, the working directory and the file
    system back afterwards. */
class RoomCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old value, if there was one, is saved before it is overwritten so TearDown can put
        // it back.
        if (const char* previous = std::getenv (roomsVariable))
            previousRoomsDir = std::string (previous);

        previousWorkingDirectory = juce::File::getCurrentWorkingDirectory();
        // An ASSERT inside SetUp stops the test when the temp folder or its rooms child could not
        // be made.
        root = createUniqueTempFolder ("halcyra-catalogue-test");
        ASSERT_TRUE (root.isDirectory());
        rooms = root.getChildFile ("rooms");
        ASSERT_TRUE (rooms.createDirectory());
        // The final argument 1 makes setenv overwrite any existing value.
        setenv (roomsVariable, rooms.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // This is restored first because a test may have made root the working directory, and root
        // is deleted below.
        previousWorkingDirectory.setAsCurrentWorkingDirectory();

        // When there was no earlier value the variable is unset rather than set to an empty
        // string.
        if (previousRoomsDir)
            setenv (roomsVariable, previousRoomsDir->c_str(), 1);
        else
            unsetenv (roomsVariable);

        root.deleteRecursively();

        // Only a folder this fixture created is removed, never one that already sat beside the
        // program.
        if (createdBesideExecutable)
            besideExecutable().deleteRecursively();
    }

    static juce::File besideExecutable()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("rooms");
    }

    /** Creates the "rooms" folder next to the test program; false when one is already
        there, since it is not the test's to fill or remove. */
    bool createRoomsBesideExecutable()
    {
        if (besideExecutable().exists())
            return false;

        // The flag is set only when createDirectory succeeds, so TearDown never deletes a folder
        // it did not make.
        createdBesideExecutable = besideExecutable().createDirectory().wasOk();
        return createdBesideExecutable;
    }

    /** True when a room folder the tests do not control holds a bank file. */
    static bool otherFoldersHoldBanks()
    {
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        // These folders count as outside the tests' control. A .bin file in any of them would add
        // entries that the built-in-only test does not expect.
        const juce::File others[] = {
            besideExecutable(),
            executable.getParentDirectory().getSiblingFile ("rooms"),
            juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Halcyra/rooms"),
            juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("Halcyra/rooms"),
        };

        for (const auto& folder : others)
            if (folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFiles, "*.bin") > 0)
                return true;

        return false;
    }

    static int countEntriesWithId (const RoomCatalogue& catalogue, const juce::String& id)
    {
        int count = 0;
        // Counting, rather than finding, lets a duplicate id show up as a count above 1.
        for (const auto& entry : catalogue.entries)
            count += entry.id == id ? 1 : 0;
        return count;
    }

    std::optional<std::string> previousRoomsDir;
    juce::File previousWorkingDirectory;
    juce::File root;
    juce::File rooms;
    bool createdBesideExecutable = false;
};

TEST_F (RoomCatalogueTest, ListsOnlyTheBuiltInRoomWhenNoFolderHoldsBanks)
{
    if (otherFoldersHoldBanks())
        GTEST_SKIP() << "a room folder outside the test's control holds banks";

    // With the variable unset and the skip above ruling out other folders, nothing but the
    // built-in room should remain.
    unsetenv (roomsVariable);
    RoomCatalogue catalogue;

    ASSERT_EQ (catalogue.entries.size(), 1u);
    EXPECT_EQ (catalogue.getRoomId (0), "builtin");
    // The built-in room has no file, shown as a default juce::File. Ids outside the entries give
    // an empty string.
    EXPECT_EQ (catalogue.entries[0].file, juce::File());
    EXPECT_EQ (catalogue.getRoomId (1), "");
    EXPECT_EQ (catalogue.getRoomId (-1), "");
}

TEST_F (RoomCatalogueTest, ListsEveryBankFileOfTheFolderNamedByTheVariable)
{
    // Only .bin files directly inside the folder count, so notes.txt and nested/deep.bin are
    // written only to show that they are left out.
    writeBytes (rooms.getChildFile ("Hall.bin"), bankNamed ("Hall"));
    writeBytes (rooms.getChildFile ("studio_b.bin"), bankNamed ("Studio"));
    writeBytes (rooms.getChildFile ("notes.txt"), bankNamed ("Not a room"));
    writeBytes (rooms.getChildFile ("nested").getChildFile ("deep.bin"), bankNamed ("Too deep"));

    RoomCatalogue catalogue;

    EXPECT_EQ (catalogue.getRoomId (0), "builtin");
    // An id is the file name without .bin, in lower case. For example, Hall.bin becomes hall.
    const auto hall = catalogue.indexOfId ("hall");
    const auto studio = catalogue.indexOfId ("studio_b");
    ASSERT_GT (hall, 0);
    ASSERT_GT (studio, 0);
    EXPECT_EQ (catalogue.entries[(size_t) hall].file, rooms.getChildFile ("Hall.bin"));
    EXPECT_EQ (catalogue.entries[(size_t) studio].file, rooms.getChildFile ("studio_b.bin"));
    EXPECT_EQ (catalogue.indexOfId ("notes"), -1);
    EXPECT_EQ (catalogue.indexOfId ("deep"), -1);
    // Scanning only lists files; no bank is read until it is asked for.
    EXPECT_FALSE (catalogue.entries[(size_t) hall].loadAttempted);
}

TEST_F (RoomCatalogueTest, ResolvesARelativeFolderAgainstTheWorkingDirectory)
{
    writeBytes (root.getChildFile ("relative-rooms").getChildFile ("attic.bin"), bankNamed ("Attic"));
    // The relative folder name has to resolve against this working directory, giving
    // root/relative-rooms.
    ASSERT_TRUE (root.setAsCurrentWorkingDirectory());
    setenv (roomsVariable, "relative-rooms", 1);

    RoomCatalogue catalogue;

    const auto attic = catalogue.indexOfId ("attic");
    ASSERT_GT (attic, 0);
    EXPECT_EQ (catalogue.entries[(size_t) attic].file, root.getChildFile ("relative-rooms/attic.bin"));
    // lastError is added to the failure message to show why a load failed.
    ASSERT_NE (catalogue.getRoom (attic), nullptr) << catalogue.lastError;
}

TEST_F (RoomCatalogueTest, ListsEachFileOnceWhenTheSameFolderIsNamedTwice)
{
    if (! createRoomsBesideExecutable())
        GTEST_SKIP() << "a rooms folder already sits next to the test program";

    writeBytes (besideExecutable().getChildFile ("one.bin"), bankNamed ("One"));
    writeBytes (besideExecutable().getChildFile ("two.bin"), bankNamed ("Two"));
    // The trailing slash names the folder beside the program in a second spelling. Each of its
    // files must still appear once.
    setenv (roomsVariable, (besideExecutable().getFullPathName() + "/").toRawUTF8(), 1);

    RoomCatalogue catalogue;

    EXPECT_EQ (countEntriesWithId (catalogue, "one"), 1);
    EXPECT_EQ (countEntriesWithId (catalogue, "two"), 1);
    EXPECT_EQ (countEntriesWithId (catalogue, "builtin"), 1);
}

TEST_F (RoomCatalogueTest, KeepsTheFirstFolderSBankWhenIdsDifferOnlyInCase)
{
    if (! createRoomsBesideExecutable())
        GTEST_SKIP() << "a rooms folder already sits next to the test program";

    // Both files map to the id hall. The entry that survives is the one in the variable's folder,
    // and the other is dropped.
    writeBytes (rooms.getChildFile ("Hall.bin"), bankNamed ("First hall"));
    writeBytes (besideExecutable().getChildFile ("hall.bin"), bankNamed ("Second hall"));

    RoomCatalogue catalogue;

    EXPECT_EQ (countEntriesWithId (catalogue, "hall"), 1);
    const auto hall = catalogue.indexOfId ("hall");
    ASSERT_GT (hall, 0);
    EXPECT_EQ (catalogue.entries[(size_t) hall].file, rooms.getChildFile ("Hall.bin"));
    // The display name comes from the surviving file's bank name, so the second file is never
    // used.
    EXPECT_EQ (catalogue.getRoomDisplayName (hall), "First hall");
}

TEST_F (RoomCatalogueTest, NeverListsABankFileCalledBuiltIn)
{
    // A file whose id would be builtin is left out, so index 0 stays the built-in room with no
    // file.
    writeBytes (rooms.getChildFile ("BuiltIn.bin"), bankNamed ("Impostor"));

    RoomCatalogue catalogue;

    EXPECT_EQ (countEntriesWithId (catalogue, "builtin"), 1);
    EXPECT_EQ (catalogue.indexOfId ("BUILTIN"), 0);
    EXPECT_EQ (catalogue.entries[0].file, juce::File());

    // The built-in room loads without any file and reports 30 positions.
    const auto* builtIn = catalogue.getRoom (0);
    ASSERT_NE (builtIn, nullptr) << catalogue.lastError;
    EXPECT_EQ (builtIn->numPositions, 30);
    EXPECT_EQ (catalogue.getRoomDisplayName (0), "dEchorate - Ceiling + 4 walls");
}

TEST_F (RoomCatalogueTest, FindsIdsWhateverTheirCase)
{
    writeBytes (rooms.getChildFile ("Great_Hall.bin"), bankNamed ("Hall"));

    RoomCatalogue catalogue;
    const auto hall = catalogue.indexOfId ("great_hall");

    ASSERT_GT (hall, 0);
    EXPECT_EQ (catalogue.getRoomId (hall), "great_hall");
    EXPECT_EQ (catalogue.indexOfId ("GREAT_HALL"), hall);
    EXPECT_EQ (catalogue.indexOfId ("Great_Hall"), hall);
    EXPECT_EQ (catalogue.indexOfId ("BUILTIN"), 0);
    EXPECT_EQ (catalogue.indexOfId ("BuiltIn"), 0);
    // Case is ignored but spaces are not, so "great hall" does not match great_hall. An empty id
    // matches nothing, not even the built-in room.
    EXPECT_EQ (catalogue.indexOfId ("great hall"), -1);
    EXPECT_EQ (catalogue.indexOfId ("nowhere"), -1);
    EXPECT_EQ (catalogue.indexOfId (""), -1);
}

struct DisplayNameCase
{
    const char* fileName;
    int version;
    const char* bankName;
    const char* expected;
};

TEST_F (RoomCatalogueTest, NamesARoomAfterItsBankOrElseItsFile)
{
    // Version 0 marks a file written as four bytes that are not a bank. Unloadable files, and
    // banks of versions 1 and 2 with no name, fall back to displayNameFromId of the file id. A
    // stored bank name is used exactly as stored.
    const DisplayNameCase cases[] = {
        { "my_great_hall.bin", 1, "",               "My great hall" },
        { "__.bin",            1, "",               "Room" },
        { "cellar.bin",        2, "",               "Cellar" },
        { "x.bin",             2, "Cathedral Nave", "Cathedral Nave" },
        { "studio_b.bin",      3, "Studio B \xe2\x80\x93 Live", "Studio B \xe2\x80\x93 Live" },
        { "broken_room.bin",   0, "",               "Broken room" },
    };

    for (const auto& c : cases)
    {
        const auto file = rooms.getChildFile (c.fileName);

        if (c.version == 0)
            writeBytes (file, { 'n', 'o', 'p', 'e' });
        else
            writeBytes (file, bankNamed (c.bankName, c.version));
    }

    RoomCatalogue catalogue;

    for (const auto& c : cases)
    {
        // The id is rebuilt from the file name. Lookup ignores case, so the file name's own
        // spelling finds it.
        const auto index = catalogue.indexOfId (juce::String (c.fileName).upToLastOccurrenceOf (".bin", false, false));
        ASSERT_GT (index, 0) << c.fileName;
        EXPECT_EQ (catalogue.getRoomDisplayName (index), juce::String::fromUTF8 (c.expected)) << c.fileName;
        // Asking for a display name loads the bank, and the attempt is recorded even when the load
        // fails.
        EXPECT_TRUE (catalogue.entries[(size_t) index].loadAttempted) << c.fileName;
    }

    // An index just below or just past the entries gives an empty name.
    EXPECT_EQ (catalogue.getRoomDisplayName (-1), "");
    EXPECT_EQ (catalogue.getRoomDisplayName ((int) catalogue.entries.size()), "");
}

TEST_F (RoomCatalogueTest, LoadsNothingForAnIndexOutOfRange)
{
    writeBytes (rooms.getChildFile ("hall.bin"), bankNamed ("Hall"));
    RoomCatalogue catalogue;
    const auto size = (int) catalogue.entries.size();

    // Both int extremes are included so that no index can wrap round into range.
    for (int index : { -1, size, size + 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_EQ (catalogue.getRoom (index), nullptr) << index;

    // A refused index must not load any entry or set lastError.
    for (const auto& entry : catalogue.entries)
    {
        EXPECT_FALSE (entry.loadAttempted) << entry.id;
        EXPECT_EQ (entry.bank, nullptr) << entry.id;
    }

    EXPECT_EQ (catalogue.lastError, "");
}

struct CorruptFileCase
{
    const char* what;
    std::vector<uint8_t> bytes;
    const char* expectedError;
};

// Each damaged case keeps only a prefix of one valid bank, so reading fails at a different stage.
// The expected strings are the reader's own messages, passed on unchanged.
std::vector<CorruptFileCase> corruptFiles()
{
    const auto valid = bankNamed ("Hall");
    auto cut = [&] (size_t length) { return std::vector<uint8_t> (valid.begin(), valid.begin() + (std::ptrdiff_t) length); };

    return {
        { "empty file",         {},                    "not a roombank.bin (bad magic)" },
        { "foreign file",       { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' }, "not a roombank.bin (bad magic)" },
        { "cut in the header",  cut (40),              "roombank header is corrupt" },
        { "cut in the arrays",  cut (valid.size() - 3 * 2 * 8 * 4 - 1), "roombank truncated before IR payload" },
        { "one byte short",     cut (valid.size() - 1), "roombank IR payload truncated" },
    };
}

// What is done to the damaged file after the first failed load. Neither action may change what the
// catalogue reports.
enum class Afterwards { fileDeleted, fileRepaired };

class RoomCatalogueCorruptFile : public RoomCatalogueTest,
                                 public ::testing::WithParamInterface<Afterwards> {};

TEST_P (RoomCatalogueCorruptFile, ReportsTheReaderSTextOnceAndNeverReadsTheFileAgain)
{
    for (const auto& c : corruptFiles())
    {
        SCOPED_TRACE (c.what);
        const auto file = rooms.getChildFile ("damaged.bin");

        // The empty case is created with File::create so that a zero-length file exists on disk.
        if (c.bytes.empty())
        {
            ASSERT_TRUE (file.create());
        }
        else
        {
            writeBytes (file, c.bytes);
        }

        // A new catalogue for each case, so every case starts with no load attempted.
        RoomCatalogue catalogue;
        const auto index = catalogue.indexOfId ("damaged");
        ASSERT_GT (index, 0);

        EXPECT_EQ (catalogue.getRoom (index), nullptr);
        const auto& entry = catalogue.entries[(size_t) index];
        EXPECT_TRUE (entry.loadAttempted);
        EXPECT_EQ (entry.error, c.expectedError);
        EXPECT_EQ (catalogue.lastError, c.expectedError);

        // Whether the file is deleted or replaced by a good bank, the catalogue must keep the
        // first error and not read the file again.
        if (GetParam() == Afterwards::fileDeleted)
        {
            ASSERT_TRUE (file.deleteFile());
        }
        else
        {
            writeBytes (file, bankNamed ("Hall"));
        }

        EXPECT_EQ (catalogue.getRoom (index), nullptr);
        EXPECT_EQ (catalogue.entries[(size_t) index].error, c.expectedError);
        EXPECT_EQ (catalogue.lastError, c.expectedError);
        // With no bank, the name falls back to the file id, so damaged becomes Damaged.
        EXPECT_EQ (catalogue.getRoomDisplayName (index), "Damaged");
    }
}

// The name generator gives the two instances readable suffixes instead of numbers.
INSTANTIATE_TEST_SUITE_P (AfterTheFirstLoad, RoomCatalogueCorruptFile,
                          ::testing::Values (Afterwards::fileDeleted, Afterwards::fileRepaired),
                          [] (const auto& testParam)
                          { return testParam.param == Afterwards::fileDeleted ? "FileDeleted" : "FileRepaired"; });

TEST_F (RoomCatalogueTest, ReportsAFileThatVanishedAfterTheScanByItsFullPath)
{
    const auto file = rooms.getChildFile ("gone.bin");
    writeBytes (file, bankNamed ("Gone"));
    RoomCatalogue catalogue;
    const auto index = catalogue.indexOfId ("gone");
    ASSERT_GT (index, 0);
    ASSERT_TRUE (file.deleteFile());

    EXPECT_EQ (catalogue.getRoom (index), nullptr);
    // A file missing at load time reports "could not read" followed by its full path, and the
    // entry keeps the same text.
    EXPECT_EQ (catalogue.lastError, "could not read " + file.getFullPathName());
    EXPECT_EQ (catalogue.entries[(size_t) index].error, catalogue.lastError);
}

TEST_F (RoomCatalogueTest, HandsOutTheSameBankOnEveryCallAfterTheFirstLoad)
{
    const auto file = rooms.getChildFile ("hall.bin");
    writeBytes (file, bankNamed ("Hall"));
    RoomCatalogue catalogue;
    const auto index = catalogue.indexOfId ("hall");
    ASSERT_GT (index, 0);

    auto* first = catalogue.getRoom (index);
    ASSERT_NE (first, nullptr) << catalogue.lastError;
    EXPECT_TRUE (first->loaded);
    EXPECT_EQ (first->name, "Hall");

    // After the first load, rewriting or deleting the file has no effect. The same bank pointer
    // comes back and keeps its original name.
    writeBytes (file, bankNamed ("Changed"));
    EXPECT_EQ (catalogue.getRoom (index), first);
    EXPECT_EQ (catalogue.getRoomDisplayName (index), "Hall");

    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (catalogue.getRoom (index), first);
    // lastError stays empty after a successful load and after a cached one.
    EXPECT_EQ (catalogue.lastError, "");
}

TEST_F (RoomCatalogueTest, AddsABankFileOnlyUnderAnIdNotYetTaken)
{
    writeBytes (rooms.getChildFile ("hall.bin"), bankNamed ("Hall"));
    RoomCatalogue catalogue;
    const auto before = catalogue.entries.size();

    // Neither file exists, and both are refused because hall and builtin are already taken,
    // whatever their case.
    catalogue.addBankFile (root.getChildFile ("elsewhere/HALL.bin"));
    catalogue.addBankFile (root.getChildFile ("elsewhere/BuiltIn.bin"));
    EXPECT_EQ (catalogue.entries.size(), before);

    const auto extra = root.getChildFile ("elsewhere/Extra_Room.bin");
    writeBytes (extra, bankNamed ("Extra"));
    // A new id is added at the end of the entries and is not loaded until getRoom is called.
    catalogue.addBankFile (extra);
    ASSERT_EQ (catalogue.entries.size(), before + 1);
    EXPECT_EQ (catalogue.entries.back().id, "extra_room");
    EXPECT_EQ (catalogue.entries.back().file, extra);
    EXPECT_FALSE (catalogue.entries.back().loadAttempted);

    const auto* bank = catalogue.getRoom ((int) before);
    ASSERT_NE (bank, nullptr) << catalogue.lastError;
    EXPECT_EQ (bank->name, "Extra");
}

TEST_F (RoomCatalogueTest, IgnoresAFolderThatDoesNotExist)
{
    RoomCatalogue catalogue;
    const auto before = catalogue.entries.size();

    // A folder that does not exist and a default File both add nothing.
    catalogue.addCandidateFolder (root.getChildFile ("missing"));
    catalogue.addCandidateFolder (juce::File());
    EXPECT_EQ (catalogue.entries.size(), before);

    setenv (roomsVariable, root.getChildFile ("missing").getFullPathName().toRawUTF8(), 1);
    RoomCatalogue withMissingFolder;
    EXPECT_EQ (withMissingFolder.indexOfId ("builtin"), 0);
    // Scanning a missing folder named by the variable must not create it.
    EXPECT_FALSE (root.getChildFile ("missing").exists());
}

TEST (RoomCatalogueNames, MakesADisplayNameFromAnId)
{
    // Underscores become spaces, leading and trailing ones disappear, and only the first character
    // is capitalised. An id with nothing left becomes Room, and a leading digit stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        { "my_great_hall", "My great hall" },
        { "hall", "Hall" },
        { "_hall_", "Hall" },
        { "__", "Room" },
        { "", "Room" },
        { "2nd_floor", "2nd floor" },
    };

    for (const auto& [id, expected] : cases)
        EXPECT_EQ (RoomCatalogue::displayNameFromId (id), expected) << id;
}

} // namespace
} // namespace halcyra::test
