#include "EditorProbe.h"
#include "HalcyraAudioProcessor.h"
#include "RoomView.h"
#include "Theme.h"

#include <benchmark/benchmark.h>

using namespace halcyra;

namespace
{
    // The room view's size in the editor's default window, and twice that.
    constexpr int defaultWidth = 562;
    constexpr int defaultHeight = 374;

    juce::Image makeImage (int scale)
    {
        return { juce::Image::ARGB, defaultWidth * scale, defaultHeight * scale, true, juce::SoftwareImageType() };
    }

    // One frame of the built-in room, as the editor's 30 Hz timer repaints it.
    void BM_RoomViewPaint (benchmark::State& state)
    {
        const auto scale = (int) state.range (0);
        HalcyraAudioProcessor processor;
        RoomView view (processor);
        view.setSize (defaultWidth * scale, defaultHeight * scale);
        auto image = makeImage (scale);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            view.paint (g);
            benchmark::ClobberMemory();
        }
    }

    // The reference: one bare fill of the same image.
    void BM_FillAllRoomViewImage (benchmark::State& state)
    {
        auto image = makeImage ((int) state.range (0));

        for (auto _ : state)
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            benchmark::ClobberMemory();
        }
    }
}

namespace
{
    // The window's default size in a plug-in host.
    constexpr int editorWidth = 884;
    constexpr int editorHeight = 606;

    std::unique_ptr<juce::AudioProcessorEditor> openEditor (HalcyraAudioProcessor& processor)
    {
        return std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditorIfNeeded());
    }

    // Opening the window: construction and its first full paint. The typefaces are made
    // once per process and the room banks once per processor, before the first opening.
    void BM_EditorOpen (benchmark::State& state)
    {
        HalcyraAudioProcessor processor;
        Theme::getEmbeddedTypefaces();
        openEditor (processor);
        juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            auto editor = openEditor (processor);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
            benchmark::DoNotOptimize (editor.get());
        }
    }

    // One tick of the window's 30 Hz timer with nothing changed: the room view's paint,
    // which the tick only requests, is not part of it.
    void BM_EditorIdleTick (benchmark::State& state)
    {
        HalcyraAudioProcessor processor;
        auto editor = openEditor (processor);
        const EditorProbe inspector (dynamic_cast<HalcyraAudioProcessorEditor&> (*editor));

        for (auto _ : state)
            inspector.tick();
    }

    void BM_EditorPaint (benchmark::State& state)
    {
        HalcyraAudioProcessor processor;
        auto editor = openEditor (processor);
        juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
            benchmark::ClobberMemory();
        }
    }

    void BM_FillAllEditorImage (benchmark::State& state)
    {
        juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (BM_EditorOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorIdleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FillAllEditorImage)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RoomViewPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FillAllRoomViewImage)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
