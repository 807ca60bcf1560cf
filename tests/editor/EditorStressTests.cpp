/*
 * Drives the editor on the message thread while a second thread calls processBlock in a loop, so
 * both threads use the same processor for the whole test. The message thread moves the mic,
 * changes the source, runs the processor's timer, switches rooms through the room box, and ticks
 * and paints the editor. The editor is destroyed before the audio thread is stopped and joined,
 * and the block counter shows that audio really ran.
 */
#include "EditorProbe.h"
#include "EditorTestSupport.h"
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace halcyra;
using namespace halcyra::test;

// Run under ThreadSanitizer in CI: the editor reads the processor (current room,
// mirrors, the engine's glide flag) on the message thread while audio runs on another.
TEST (EditorStress, StressTheEditorFollowingRoomSwitchesWhileAudioRuns)
{
    RoomFolder folder;
    TestBankSpec small;
    small.numSources = 4;
    small.numHeights = 2;
    small.numPositions = 4;
    small.positionHeight = { 0, 0, 1, 1 };
    folder.add ("small.bin", small);

    HalcyraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    setParameter (processor, ParameterIds::crossfadeMs, 5.0f);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&]
    {
        auto buffer = noiseBuffer (2, 256, 4);
        juce::MidiBuffer midi;

        while (running)
        {
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    {
        std::unique_ptr<HalcyraAudioProcessorEditor> editor (dynamic_cast<HalcyraAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        const EditorProbe inspector (*editor);
        const auto rooms = inspector.roomBox().getNumItems();

        // Over the 120 rounds, micX steps through 0.0 to 1.0 in tenths and source through 0 to 4.
        for (int round = 0; round < 120; ++round)
        {
            setParameter (processor, ParameterIds::micX, (float) (round % 11) / 10.0f);
            setParameter (processor, ParameterIds::source, (float) (round % 5));
            processor.timerCallback();

            // Every 15th round picks the next room id and wraps within the box. Rounds 0, 15 and
            // 30 give ids 1, 2 and 3 when the box holds at least three rooms.
            if (round % 15 == 0)
                inspector.roomBox().setSelectedId (round / 15 % rooms + 1, juce::sendNotificationSync);

            inspector.tick();

            if (round % 10 == 0)
                renderComponent (*editor);
        }
    }

    running = false;
    audio.join();
    processor.releaseResources();
    EXPECT_GT (blocks.load(), 0);
}
