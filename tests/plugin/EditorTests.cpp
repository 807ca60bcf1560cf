#include "HostedPlugin.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace halcyra::host;

namespace
{
    /** Renders noise through the plug-in on a thread of its own, as a host's audio
        thread does, for as long as it lives. */
    class AudioThread final
    {
    public:
        explicit AudioThread (juce::AudioPluginInstance& pluginToRun)
            : plugin (pluginToRun), thread ([this] { run(); })
        {
        }

        ~AudioThread()
        {
            running = false;
            thread.join();
        }

        int blocksRendered() const { return blocks.load(); }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (3);

            while (running)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                plugin.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };

    /** Runs the message loop until this process's windows have kept their sizes and
        places for a while, at most two seconds. The plug-in resizes its own window on
        its own message thread, and JUCE 7's host frame answers each resize of it with
        a message that calls back into the frame: closed before that message ran, the
        frame would be called back after its end. */
    void waitForWindowsToSettle()
    {
        constexpr int slice = 20, steadySlices = 3, longest = 2000;
        auto last = halcyra::test::windowsOfThisProcess();

        for (int steady = 0, waited = 0; steady < steadySlices && waited < longest; waited += slice)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (slice);
            const auto now = halcyra::test::windowsOfThisProcess();
            steady = now == last ? steady + 1 : 0;
            last = now;
        }
    }
}

// The built bundle's editor, as a host shows it: created, put on screen in a window of
// its own, resized and closed again, twenty times on one instance while audio runs on
// another thread, leaving no window behind.
TEST (HostedHalcyraEditor, OpensResizesAndClosesTwentyTimesWhileAudioRuns)
{
    const auto plugin = loadHalcyra();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 256);

    {
        AudioThread audio (*plugin);

        const auto windowsBefore = halcyra::test::countWindowsOfThisProcess();
        ASSERT_GE (windowsBefore, 0);
        auto windowsBetween = windowsBefore;

        for (int round = 0; round < 20; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            // The host's window takes the size of the plug-in's own editor.
            EXPECT_EQ (editor->getWidth(), 884);
            EXPECT_EQ (editor->getHeight(), 606);

            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
            // The host's frame, and inside it the plug-in's own window.
            EXPECT_GE (halcyra::test::countWindowsOfThisProcess(), windowsBefore + 2) << "round " << round;

            editor->setSize (editor->getWidth() - 40, editor->getHeight() - 30);
            waitForWindowsToSettle();

            // Closed as a host closes it: the view is told it is removed while its
            // window still exists, then the window goes.
            editor.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            // Every window of this round, the host's and the plug-in's, is gone. (The
            // first round leaves one hidden window of JUCE's own for good.)
            if (round == 0)
                windowsBetween = halcyra::test::countWindowsOfThisProcess();
            else
                EXPECT_EQ (halcyra::test::countWindowsOfThisProcess(), windowsBetween) << "round " << round;
        }

        EXPECT_GT (audio.blocksRendered(), 0);
    }

    // Still processing after its windows have gone.
    const auto output = render (*plugin, impulses ({ 1.0f, 1.0f }, 2048), 256);
    EXPECT_GT (output.getMagnitude (0, 0, 2048), 0.0f);
    plugin->releaseResources();
}
