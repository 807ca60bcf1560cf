#pragma once

namespace halcyra
{

/** What an offline render needs besides the audio and the room: the microphone's
    place, the mix, the trim and the processing block. A plain value; renderToFile
    fills every field from the parameters before a render. */
struct RenderSettings
{
    /** Source of the impulse response, already clamped to the room's sources. */
    int sourceIndex = 0;

    /** Height layer of the microphone, already clamped to the room's layers. */
    int heightIndex = 1;

    /** Microphone position as fractions 0 to 1 of the room's box (clamped by the render). */
    float micX = 0.5f;
    float micY = 0.5f;

    /** Wet share 0 to 1 (clamped by the render). */
    float mix = 1.0f;

    /** Output gain in decibels; -100 dB or less is silence. */
    float outputTrimDb = 0.0f;

    /** Per-response level normalisation. */
    bool normalise = false;

    /** Processing block in samples (clamped to 32 to 8192 by the render). */
    int blockSize = 512;

    /** Length of the silent tail appended to the input, in seconds. */
    float tailSeconds = 0.0f;
};

} // namespace halcyra
