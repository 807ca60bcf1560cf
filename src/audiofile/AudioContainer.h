#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace halcyra
{

/** Where the audio of a user's file lies and what its decoder is handed to read it,
    found by walking the file's own structure in 64-bit arithmetic before any
    decoder parses a byte of it.

    A decoder reads `head` followed by the window of the file [windowStart,
    windowStart + windowLength): for WAV and AIFF a header written here, holding only
    the format chunk and the audio, sized to what the file really holds; for FLAC its
    stream header alone, with the total left unknown so that no move is held to it
    and every block size stated, so that each frame's number reaches the decoder as
    the frame states it; for MPEG audio the stream from its first
    audio frame: behind however many ID3 tags, at the next whole frame where a tag's
    size runs into the audio or stops short of it or where the file starts inside a
    frame, and after a VBRI frame; Ogg Vorbis as it is. A container ends earlier
    where a decoder finds that its stream changes format (cutAt). No size a damaged
    file states reaches a decoder unchecked. */
struct AudioContainer
{
    enum class Kind
    {
        waveOrAiff,
        flac,
        oggVorbis,
        mpeg
    };

    Kind kind = Kind::waveOrAiff;
    juce::MemoryBlock head;
    juce::int64 windowStart = 0;
    juce::int64 windowLength = 0;

    /** The stream the decoder reads: head, then the window of file, which must
        outlive it. */
    std::unique_ptr<juce::InputStream> openStream (juce::InputStream& file) const;

    /** This container, ending at position of the stream openStream gives (the head
        counted in): where a decoder found that what follows is not of its stream. */
    AudioContainer cutAt (juce::int64 position) const;

    /** The container of file when it is one of the kinds the player offers and its
        structure holds together, else nothing. Reads file, and leaves its position
        anywhere. */
    static std::optional<AudioContainer> identify (juce::InputStream& file);
};

} // namespace halcyra
