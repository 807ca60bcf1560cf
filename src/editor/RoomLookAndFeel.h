#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyra
{

/** Gives the editor's standard JUCE controls the theme: a colour table over
    LookAndFeel_V4's dark scheme, its own knobs, linear sliders, combo boxes, text and
    toggle buttons, and the theme's fonts for buttons, combo boxes, popup menus and
    slider text boxes. Everything else is LookAndFeel_V4's.

    Holds no state: each routine reads only its arguments, the component and the theme.
    The editor owns one and must clear it from its components before it is destroyed.
    Message thread only. */
class RoomLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    RoomLookAndFeel();
    ~RoomLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomLookAndFeel)
};

} // namespace halcyra
