#pragma once

#include "Theme.h"

/** The room view's own colours, made at start-up from the theme's palette. Inline
    variables defined after the palette's, so they are always initialised after it.
    Where two hold the same value, each drawing names the one of its role. */
namespace halcyra::RoomViewColours
{
    inline const juce::Colour viewBackground = Theme::background;
    inline const juce::Colour floorTop       = Theme::surface;
    inline const juce::Colour floorBottom    = Theme::surface.darker (0.5f);
    inline const juce::Colour gridLine       { 0x12ffffff };
    inline const juce::Colour roomRim        = Theme::outline.brighter (0.35f);
    inline const juce::Colour activeSpot     = Theme::accent;
    inline const juce::Colour idleSpot       = Theme::accent.withAlpha (0.4f);
    inline const juce::Colour micColour      = Theme::accent;
    inline const juce::Colour selectedSource = Theme::sourceColour;
    inline const juce::Colour idleSource     = Theme::textDim;
    inline const juce::Colour dimLabel       = Theme::textDim;
    inline const juce::Colour brightLabel    = Theme::text;
}
