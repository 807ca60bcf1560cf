#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's shared visual vocabulary: the dark palette, the three embedded
    typefaces with the font functions that hand them out, and the rounded panel card.
    It holds no per-editor state. */
namespace halcyra::Theme
{
    // The palette. Inline variables, so that every file which includes this header and
    // then derives colours of its own at start-up (the room view does) is guaranteed to
    // see them initialised first. Every colour is opaque; translucent shades are made
    // where they are drawn, with withAlpha().
    inline const juce::Colour background    { 0xff0b0e13 };
    inline const juce::Colour panel         { 0xff11161e };
    inline const juce::Colour surface       { 0xff171d27 };
    inline const juce::Colour surfaceRaised { 0xff1f2833 };
    inline const juce::Colour outline       { 0xff2b3543 };
    inline const juce::Colour separator     { 0xff2b3543 };
    inline const juce::Colour text          { 0xffe7ecf3 };
    inline const juce::Colour textDim       { 0xff8a94a2 };
    inline const juce::Colour accent        { 0xff3f9dff };
    inline const juce::Colour track         { 0xff2a4d6d };
    inline const juce::Colour sourceColour  { 0xffe8843a };

    /** The typefaces made from the embedded font files, one set per process. A member
        is empty when its typeface could not be made. */
    struct EmbeddedTypefaces
    {
        EmbeddedTypefaces();

        juce::Typeface::Ptr titleTypeface;
        juce::Typeface::Ptr labelTypeface;
        juce::Typeface::Ptr monoTypeface;
    };

    /** The process's typefaces, made on the first call. Any thread: the first calls
        made at once wait for one of them to make the set; if making it throws, the
        next call tries again. The set lives until the module is unloaded. */
    const EmbeddedTypefaces& getEmbeddedTypefaces();

    /** The typeface in a font file's bytes; empty when data is null or the bytes are
        not a font. */
    juce::Typeface::Ptr loadEmbeddedTypeface (const void* data, size_t size);

    /** The embedded typeface at the height when there is one (bold is then ignored: the
        embedded faces carry their own weight), else the named fallback typeface at the
        height, bold or plain. */
    juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height,
                         const juce::String& fallbackName, bool bold);

    /** Orbitron Bold, else bold Arial. Each call makes a new font holding its own
        reference to the typeface. */
    juce::Font titleFont (float height);

    /** Rajdhani SemiBold, else bold Arial. */
    juce::Font labelFont (float height);

    /** IBM Plex Mono Regular, else plain Consolas. */
    juce::Font monoFont (float height);

    /** A rounded panel card with a rim and, unless the title is empty, the title in
        upper case along its top-left. Message thread. */
    void drawCard (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title);
}
