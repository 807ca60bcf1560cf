#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <iostream>

extern "C" const char fftwf_version[];

// The convolution figures depend on which FFT juce::dsp runs on; FFTW's own version
// text is only reachable when FFTW is linked in, so printing it proves the backend.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::cout << "juce::dsp::FFT backend: " << fftwf_version << " (static, single precision)\n";

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
