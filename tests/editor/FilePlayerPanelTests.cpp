/*
 * Checks the standalone file player panel: its layout, its time format, how its tick follows the
 * processor's loaded file and transport, slider seeking, loading and bouncing through the chooser
 * callbacks, and its file dialogs. The fixture prepares a standalone processor and builds a panel
 * on it. It replaces the panel's showMessage with a recorder, so each warning or info box lands in
 * shown instead of on screen. Tests call the panel's choose and load methods directly, then tick
 * it through the probe and read both the controls and the processor state.
 */
#include "AudioFiles.h"
#include "EditorProbe.h"
#include "EditorTestSupport.h"
#include "FilePlayerPanel.h"
#include "HalcyraAudioProcessor.h"
#include "PlayerPanelProbe.h"
#include "ProcessorTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 48000.0;

    // One recorded message box, holding the icon, title and text passed to showMessage.
    struct Shown
    {
        juce::MessageBoxIconType icon;
        juce::String title, message;
    };

    /** The titles of JUCE's own file dialog windows on the screen. */
    juce::StringArray openFileDialogs()
    {
        juce::StringArray titles;
        auto& desktop = juce::Desktop::getInstance();

        // Only top-level desktop components are scanned, so a dialog nested inside another
        // component is not counted.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
                titles.add (dialog->getName());

        return titles;
    }

    /** The first component of the type among parent's children, their children and so on. */
    template <typename Type>
    Type* findChildOfType (juce::Component& parent)
    {
        // Searches depth-first in child order: each child is checked, then its whole subtree,
        // before the next sibling. Returns null when nothing matches.
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;

            if (auto* found = findChildOfType<Type> (*child))
                return found;
        }

        return nullptr;
    }

    /** A panel of the standalone app's processor, with a folder for its files and the
        message boxes it would show kept for inspection. */
    class FilePlayerPanelTest : public ::testing::Test
    {
    protected:
        FilePlayerPanelTest()
        {
            // Prepared through the test helper at 48 kHz with 256-sample blocks before the panel
            // is used.
            prepareAsWrapper (*processor, rate, 256);
            panel.setBounds (0, 0, 884, 132);
            // Records each box the panel would show, so tests can assert on the count, icon, title
            // and message without a modal window.
            panel.showMessage = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
            {
                shown.push_back ({ icon, title, message });
            };
        }

        ~FilePlayerPanelTest() override
        {
            // Runs before the members are destroyed. The panel and its probe, declared after the
            // processor, are destroyed before it.
            processor->releaseResources();
        }

        juce::File writeWav (const juce::String& name, double seconds, int channels = 2)
        {
            const auto file = folder.file (name);
            // The signal has seconds × 48000 frames, truncated; for example, 0.25 s gives 12000
            // frames.
            writeAudioFile (file, AudioFileFormat::wav, testSignal (channels, (int) (rate * seconds), rate), rate);
            return file;
        }

        // Member order matters here: the panel and its probe take the processor by reference, so
        // the processor must be built before them.
        TempFolder folder { "halcyra-panel" };
        std::unique_ptr<HalcyraAudioProcessor> processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        FilePlayerPanel panel { *processor };
        PlayerPanelProbe inspector { panel };
        std::vector<Shown> shown;
    };
}

TEST_F (FilePlayerPanelTest, LaysOutItsThreeRows)
{
    // At 884 by 132 the rows sit at y 22, 48 and 84, with a 14-pixel margin on each side.
    // infoLabel, bounceButton and totalLabel all end at x 870, which is 884 − 14.
    const std::map<std::string, juce::Rectangle<int>> expected {
        { "fileLabel", { 14, 22, 656, 20 } },      { "infoLabel", { 670, 22, 200, 20 } },
        { "loadButton", { 14, 48, 110, 28 } },     { "playButton", { 130, 48, 72, 28 } },
        { "stopButton", { 208, 48, 64, 28 } },     { "loopToggle", { 278, 48, 60, 28 } },
        { "useAsSourceToggle", { 660, 48, 118, 28 } }, { "bounceButton", { 786, 48, 84, 28 } },
        { "elapsedLabel", { 14, 84, 40, 20 } },    { "positionSlider", { 60, 84, 764, 20 } },
        { "totalLabel", { 830, 84, 40, 20 } },
    };

    const auto controls = inspector.controls();

    for (const auto& [name, bounds] : expected)
        EXPECT_EQ (controls.at (name)->getBounds(), bounds) << name;

    // Too narrow: "Use as source" gives way first, and nothing gets a negative size.
    panel.setSize (400, 60);

    // At 400 by 60, every control must still have a non-negative width and height.
    for (const auto& [name, control] : inspector.controls())
        EXPECT_TRUE (control->getWidth() >= 0 && control->getHeight() >= 0) << name;

    // The map taken before the resize holds pointers to the same controls, so it reads the new
    // width here.
    EXPECT_EQ (controls.at ("useAsSourceToggle")->getWidth(), 0);
}

TEST (FilePlayerPanel, FormatsTimesAsMinutesAndSeconds)
{
    // Times round to the nearest second, with halves rounding up: 0.49 gives 0:00, 0.5 gives 0:01,
    // and 59.5 carries into 1:00. Negative, NaN and infinite inputs all show 0:00. Minutes are not
    // folded into hours, so 3725 s shows as 62:05.
    const std::pair<double, const char*> cases[] = {
        { -3.0, "0:00" }, { std::numeric_limits<double>::quiet_NaN(), "0:00" },
        { std::numeric_limits<double>::infinity(), "0:00" }, { 0.0, "0:00" }, { 0.49, "0:00" }, { 0.5, "0:01" },
        { 59.5, "1:00" }, { 59.9, "1:00" }, { 60.0, "1:00" }, { 61.0, "1:01" }, { 3599.0, "59:59" },
        { 3600.0, "60:00" }, { 3725.0, "62:05" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (FilePlayerPanel::formatTime (seconds), text) << seconds;

    // Beyond any playable file the count saturates rather than wrapping.
    EXPECT_EQ (FilePlayerPanel::formatTime (1.0e300), "150000000000000000:00");
}

TEST_F (FilePlayerPanelTest, FollowsTheLoadedFileAndThePlayer)
{
    // Before any file is loaded, the panel shows the placeholder name, empty info and a zero
    // length, with the transport and slider disabled.
    inspector.tick();
    EXPECT_EQ (inspector.fileLabel().getText(), "No file loaded");
    EXPECT_TRUE (inspector.infoLabel().getText().isEmpty());
    EXPECT_EQ (inspector.totalLabel().getText(), "0:00");
    EXPECT_FALSE (inspector.playButton().isEnabled());
    EXPECT_FALSE (inspector.positionSlider().isEnabled());

    // A file loaded without the panel (as a restored state loads one) shows at the next tick.
    const auto file = writeWav ("take one.wav", 2.0);
    // Looping is set on the processor itself, so the toggle below can only have picked it up from
    // the processor at the tick.
    processor->setFileLooping (true);
    ASSERT_TRUE (processor->loadAudioFile (file).isEmpty());
    inspector.tick();
    EXPECT_EQ (inspector.fileLabel().getText(), "take one.wav");
    EXPECT_EQ (inspector.infoLabel().getText(), processor->getFileInfoText());
    EXPECT_TRUE (inspector.loopToggle().getToggleState());
    // The 2 s file shows 0:02 as its length.
    EXPECT_EQ (inspector.totalLabel().getText(), "0:02");
    EXPECT_TRUE (inspector.playButton().isEnabled());
    EXPECT_TRUE (inspector.positionSlider().isEnabled());

    // Play reads "Pause" while playing, and stops and rewinds like Stop.
    inspector.playButton().triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (processor->isPlaying());
    inspector.tick();
    EXPECT_EQ (inspector.playButton().getButtonText(), "Pause");

    // Seeking to 1 s first lets the position check below tell a rewind apart from a pause.
    processor->setPlaybackPosition (1.0);
    inspector.playButton().triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE (processor->isPlaying());
    EXPECT_EQ (processor->getPlaybackPosition(), 0.0);
    inspector.tick();
    EXPECT_EQ (inspector.playButton().getButtonText(), "Play");

    // A file that vanishes from disk disables the transport; its name stays.
    ASSERT_TRUE (file.deleteFile());
    inspector.tick();
    EXPECT_FALSE (inspector.playButton().isEnabled());
    EXPECT_FALSE (inspector.stopButton().isEnabled());
    EXPECT_EQ (inspector.fileLabel().getText(), "take one.wav");
}

TEST_F (FilePlayerPanelTest, TheSliderSeeksOnlyWhileDragged)
{
    ASSERT_TRUE (processor->loadAudioFile (writeWav ("long.wav", 4.0)).isEmpty());
    auto& slider = inspector.positionSlider();

    // With no drag in progress, a value change does not seek, so the position stays at 0.
    slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (processor->getPlaybackPosition(), 0.0);

    slider.onDragStart();
    EXPECT_TRUE (inspector.isScrubbing());
    // The slider value is a fraction of the length, so 0.25 of the 4 s file seeks to 1.0 s.
    slider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (processor->getPlaybackPosition(), 1.0, 0.01);

    // While dragged, the timer leaves the slider where the hand put it.
    processor->setPlaybackPosition (3.0);
    inspector.tick();
    EXPECT_EQ (slider.getValue(), 0.25);

    slider.onDragEnd();
    inspector.tick();
    // Once the drag ends the tick resumes: 3.0 / 4.0 gives 0.75, and elapsed reads 0:03.
    EXPECT_NEAR (slider.getValue(), 0.75, 0.01);
    EXPECT_EQ (inspector.elapsedLabel().getText(), "0:03");
}

TEST_F (FilePlayerPanelTest, ALoadedFileBecomesTheRoomsInput)
{
    // Starts with file-as-input off, so the load visibly turns it on in both the toggle and the
    // processor's flag.
    processor->setFileAsInput (false);
    inspector.tick();

    panel.loadChosenFile (writeWav ("vocal.wav", 0.5, 1));
    EXPECT_EQ (inspector.fileLabel().getText(), "vocal.wav");
    EXPECT_TRUE (inspector.useAsSourceToggle().getToggleState());
    EXPECT_TRUE (processor->fileAsInput.load());
    EXPECT_TRUE (shown.empty());

    // Cancelling changes nothing.
    panel.loadChosenFile (juce::File());
    EXPECT_EQ (processor->currentFile.getFileName(), "vocal.wav");
    EXPECT_TRUE (shown.empty());
}

TEST_F (FilePlayerPanelTest, AFileThatCannotBeReadLeavesThePlayingFilePlaying)
{
    const auto playing = writeWav ("playing.wav", 2.0);
    panel.loadChosenFile (playing);
    processor->startPlayback();

    const auto realWav = writeWav ("real.wav", 0.5);
    // The first 30 bytes of a valid WAV give a file whose header starts correctly but ends early.
    juce::MemoryBlock header;
    realWav.loadFileAsData (header);
    header.setSize (30);

    struct Broken { const char* name; std::function<void (const juce::File&)> write; };
    // Four kinds of unreadable file: seeded random bytes, an empty file, a cut-off WAV header, and
    // plain text under a FLAC name.
    const Broken cases[] = {
        { "random.wav", [] (const juce::File& f) { juce::MemoryBlock noise (4096); juce::Random (5).fillBitsRandomly (noise.getData(), noise.getSize()); f.replaceWithData (noise.getData(), noise.getSize()); } },
        { "empty.wav", [] (const juce::File& f) { f.create(); } },
        { "truncated.wav", [&header] (const juce::File& f) { f.replaceWithData (header.getData(), header.getSize()); } },
        { "words.flac", [] (const juce::File& f) { f.replaceWithText ("not audio at all"); } },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        c.write (file);
        // Cleared for each case, so each failed load must produce exactly one warning.
        shown.clear();

        panel.loadChosenFile (file);

        EXPECT_EQ (inspector.fileLabel().getText(), juce::String ("Could not load: ") + c.name);
        ASSERT_EQ (shown.size(), 1u) << c.name;
        EXPECT_EQ (shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (shown[0].title, "Load failed");
        EXPECT_EQ (shown[0].message, juce::String ("Unsupported or unreadable file: ") + c.name);
        // A failed load keeps the earlier file current and its playback running.
        EXPECT_EQ (processor->currentFile, playing) << c.name;
        EXPECT_TRUE (processor->isPlaying()) << c.name;
    }

    // A folder is no file: nothing happens, as for a cancelled dialog.
    shown.clear();
    panel.loadChosenFile (folder.getFolder());
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (processor->currentFile, playing);
    processor->stopPlayback();
}

TEST_F (FilePlayerPanelTest, BouncesIntoAWavFileAndReportsTheOutcome)
{
    // A loaded source file gives the bounce something to render.
    panel.loadChosenFile (writeWav ("source.wav", 0.25));

    struct Case { const char* chosen; const char* written; };

    // The written name always ends in .wav: a name without an extension gets one, another
    // extension is replaced, and .wav is kept.
    for (const auto& c : { Case { "take1", "take1.wav" }, Case { "take2.aiff", "take2.wav" }, Case { "take3.wav", "take3.wav" } })
    {
        shown.clear();
        panel.bounceToChosenFile (folder.file (c.chosen));

        const auto written = folder.file (c.written);
        ASSERT_EQ (shown.size(), 1u) << c.chosen;
        EXPECT_EQ (shown[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (shown[0].title, "Bounce complete");
        // On success, the message is the full path of the written file.
        EXPECT_EQ (shown[0].message, written.getFullPathName());
        EXPECT_TRUE (written.existsAsFile()) << c.written;
    }

    // A folder no one may write into, even as root.
    shown.clear();
    panel.bounceToChosenFile (juce::File ("/proc/halcyra/render.wav"));
    // A failed open is reported as one warning with a fixed message that does not include the
    // path.
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (shown[0].title, "Bounce failed");
    EXPECT_EQ (shown[0].message, "Cannot open the output file for writing.");

    // Cancelling does nothing.
    shown.clear();
    panel.bounceToChosenFile (juce::File());
    EXPECT_TRUE (shown.empty());
}

TEST_F (FilePlayerPanelTest, TheLoadDialogListsEveryKindOfFileThePlayerReads)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the file dialogs would be zenity's or kdialog's, outside this process";

    // Nine names the filter must accept, across WAV, AIFF, FLAC, MP3, Ogg and WMA extensions, and
    // three names it must reject.
    const juce::StringArray listed { "desktop.oga", "mac.aifc", "mix.wav", "take.aif", "take.aiff", "song.flac",
                                     "song.mp3", "song.ogg", "podcast.wma" };
    const juce::StringArray unlisted { "notes.txt", "cover.jpg", "session.bin" };

    for (const auto& name : listed)
        folder.file (name).create();

    for (const auto& name : unlisted)
        folder.file (name).create();

    // Dispatching pending messages after the call lets the chooser's JUCE dialog appear on the
    // desktop.
    panel.chooseFileToLoad();
    dispatchPendingMessages();

    auto& desktop = juce::Desktop::getInstance();
    juce::FileChooserDialogBox* dialog = nullptr;

    for (int i = 0; i < desktop.getNumComponents() && dialog == nullptr; ++i)
        dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i));

    ASSERT_NE (dialog, nullptr);
    // The browser's isFileSuitable applies the dialog's filter, so names are checked here without
    // waiting for the listing.
    auto* browser = findChildOfType<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);

    for (const auto& name : listed)
        EXPECT_TRUE (browser->isFileSuitable (folder.file (name))) << name;

    for (const auto& name : unlisted)
        EXPECT_FALSE (browser->isFileSuitable (folder.file (name))) << name;

    // The folder as the dialog lists it, once its background scan has found the files.
    browser->setRoot (folder.getFolder());
    auto* list = findChildOfType<juce::ListBox> (*browser);
    ASSERT_NE (list, nullptr);

    // Polls for up to 200 × 10 ms, or 2 s, while the background scan fills the list, and stops
    // early once all nine files appear.
    for (int wait = 0; wait < 200 && list->getModel()->getNumRows() < listed.size(); ++wait)
    {
        dispatchPendingMessages();
        juce::Thread::sleep (10);
    }

    EXPECT_EQ (list->getModel()->getNumRows(), listed.size());
    // Refreshing the list and dispatching messages puts the rows on screen before the screenshot
    // is taken.
    list->updateContent();
    dispatchPendingMessages();
    saveScreenshot (renderComponent (*dialog), "load-dialog");
}

TEST (FilePlayerPanel, ClosingTheWindowWithADialogOpenOrAFilePlayingLosesNothing)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the file dialogs would be zenity's or kdialog's, outside this process";

    TempFolder folder ("halcyra-panel-close");
    const auto file = folder.file ("loop.wav");
    writeAudioFile (file, AudioFileFormat::wav, testSignal (2, 48000, rate), rate);

    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    prepareAsWrapper (*processor, rate, 256);
    ASSERT_TRUE (processor->loadAudioFile (file).isEmpty());

    // The second round checks that a fresh editor, opened after the first one was closed, behaves
    // the same.
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        // The panel is reached through the editor's probe, so it lives and dies with the editor.
        auto& panel = EditorProbe (dynamic_cast<HalcyraAudioProcessorEditor&> (*editor)).filePlayer();
        const PlayerPanelProbe inspector (panel);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // Each dialog replaces the one before it: the old chooser goes, and its window
        // with it.
        panel.chooseFileToLoad();
        // The current chooser pointer is kept so the next step can show that the bounce dialog
        // replaces it.
        const auto* loadChooser = inspector.chooser();
        ASSERT_NE (loadChooser, nullptr);
        dispatchPendingMessages();
        EXPECT_EQ (openFileDialogs(), juce::StringArray ({ "Load an audio file" }));
        panel.chooseBounceTarget();
        EXPECT_NE (inspector.chooser(), loadChooser);
        dispatchPendingMessages();
        EXPECT_EQ (openFileDialogs(), juce::StringArray ({ "Bounce room render" }));

        // Closing the window closes the dialog, whose result would have nowhere to go.
        processor->startPlayback();
        editor.reset();
        // The dispatch lets the closed dialog's window leave the desktop before it is counted.
        dispatchPendingMessages();
        EXPECT_TRUE (openFileDialogs().isEmpty());

        EXPECT_TRUE (processor->isPlaying());
        EXPECT_EQ (processor->currentFile, file);
        processor->stopPlayback();
    }

    processor->releaseResources();
}
