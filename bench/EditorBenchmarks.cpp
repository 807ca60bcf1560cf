#include "HalcyraAudioProcessor.h"
#include "RoomView.h"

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

BENCHMARK (BM_RoomViewPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FillAllRoomViewImage)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
