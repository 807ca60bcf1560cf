/*
 * Restyles the editor's stock JUCE controls on top of LookAndFeel_V4. The constructor fills a
 * colour table from the theme for the parts JUCE still draws itself, and the overridden routines
 * paint text buttons, toggles, combo boxes and both slider kinds directly with theme colours and
 * fonts. Each routine reads only its arguments, the component's state and the theme, so nothing is
 * kept between calls. The shared corner constants keep buttons and combo boxes matching, and
 * roundedStroke gives every stroked line round joins and caps.
 */
#include "RoomLookAndFeel.h"

#include "Theme.h"

namespace halcyra
{

namespace
{
    // Corner radius shared by text buttons and combo boxes, so both controls have the same outline
    // shape.
    constexpr float controlCorner = 6.0f;
    // Side of the toggle's square in pixels; the tick path in drawToggleButton is laid out for
    // this size.
    constexpr float toggleBoxSize = 16.0f;
    constexpr float toggleCorner = 3.5f;

    // Curved joins and rounded caps for every stroke here, so arc ends and the knob pointer finish
    // round rather than square.
    juce::PathStrokeType roundedStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
}

RoomLookAndFeel::RoomLookAndFeel()
{
    // These entries serve the drawing JUCE still does itself: labels, slider text boxes, popup
    // menus, tooltips and combo box text. The transparent outline and background leave slider text
    // boxes flat on the panel.
    setColour (juce::ResizableWindow::backgroundColourId, Theme::background);
    setColour (juce::Label::textColourId, Theme::text);
    setColour (juce::Slider::textBoxTextColourId, Theme::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonColourId, Theme::surface);
    setColour (juce::TextButton::textColourOffId, Theme::textDim);
    setColour (juce::TextButton::textColourOnId, Theme::text);
    setColour (juce::ComboBox::textColourId, Theme::text);
    setColour (juce::ComboBox::backgroundColourId, Theme::surface);
    setColour (juce::ComboBox::arrowColourId, Theme::accent);
    setColour (juce::ComboBox::outlineColourId, Theme::separator);
    setColour (juce::PopupMenu::backgroundColourId, Theme::panel);
    setColour (juce::PopupMenu::textColourId, Theme::text);
    // A faint accent wash marks the hovered menu item while its text stays in the normal text
    // colour.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Theme::accent.withAlpha (0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, Theme::text);
    setColour (juce::TooltipWindow::backgroundColourId, Theme::panel);
    setColour (juce::TooltipWindow::textColourId, Theme::text);
}

RoomLookAndFeel::~RoomLookAndFeel() = default;

//==============================================================================
void RoomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Half a pixel in on every side puts a one-pixel outline on pixel centres.
    const auto face = button.getLocalBounds().toFloat().reduced (0.5f);
    // The toggle state picks the fill and the outline: an accent-tinted face with a 1.4-pixel
    // accent outline when on, the plain surface with a 1-pixel separator outline when off.
    const auto on = button.getToggleState();

    g.setColour (on ? Theme::accent.withAlpha (0.16f) : Theme::surface);
    g.fillRoundedRectangle (face, controlCorner);

    g.setColour (on ? Theme::accent : Theme::separator);
    // The outline runs a further half pixel in, so even the 1.4-pixel stroke stays within the
    // component's bounds.
    g.drawRoundedRectangle (face.reduced (0.5f), controlCorner, on ? 1.4f : 1.0f);

    // Hover and press darken the whole face with translucent black, 10% on hover and 25% when
    // down; when both flags are set, the pressed shade is the one used.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colours::black.withAlpha (shouldDrawButtonAsDown ? 0.25f : 0.1f));
        g.fillRoundedRectangle (face, controlCorner);
    }
}

// The button height is ignored: every text button gets the same 13-point label font that
// drawButtonText uses.
juce::Font RoomLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return Theme::labelFont (13.0f);
}

void RoomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The colour comes straight from the theme, so the textColourOn and textColourOff entries from
    // the constructor are not read by this routine.
    g.setColour (button.getToggleState() ? Theme::accent : Theme::textDim);
    g.setFont (Theme::labelFont (13.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void RoomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool)
{
    // Centres the box vertically: on a 24-pixel-high button, boxY is (24 - 16) / 2 = 4.
    const auto boxY = ((float) button.getHeight() - toggleBoxSize) * 0.5f;
    const juce::Rectangle<float> box (2.0f, boxY, toggleBoxSize, toggleBoxSize);
    const auto on = button.getToggleState();

    g.setColour (Theme::surface);
    g.fillRoundedRectangle (box, toggleCorner);

    // The outline is accent when on, half-transparent accent on hover, and the separator colour
    // otherwise.
    g.setColour (on ? Theme::accent
                    : (shouldDrawButtonAsHighlighted ? Theme::accent.withAlpha (0.5f) : Theme::separator));
    g.drawRoundedRectangle (box, toggleCorner, 1.4f);

    if (on)
    {
        juce::Path tick;
        // The tick's x values are absolute and its y values are offsets from boxY, so it sits
        // inside the box spanning x 2 to 18: it runs from 5.5 to 15.
        tick.startNewSubPath (5.5f, boxY + 8.5f);
        tick.lineTo (8.5f, boxY + 12.0f);
        tick.lineTo (15.0f, boxY + 4.0f);

        g.setColour (Theme::accent);
        g.strokePath (tick, roundedStroke (2.2f));
    }

    g.setColour (Theme::text);
    g.setFont (Theme::labelFont (13.0f));
    // Text starts 26 pixels in, leaving 8 pixels after the box's right edge at 18, and is cut with
    // an ellipsis when too wide.
    g.drawText (button.getButtonText(), 26, 0, button.getWidth() - 26, button.getHeight(),
                juce::Justification::centredLeft, true);
}

//==============================================================================
juce::Font RoomLookAndFeel::getPopupMenuFont()
{
    // Menu items use a slightly larger font than the 13.5-point combo box text they drop down
    // from.
    return Theme::labelFont (14.5f);
}

//==============================================================================
void RoomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                    int, int, int, int, juce::ComboBox& box)
{
    // The face is built from the given width and height, inset half a pixel so the 1-pixel outline
    // falls on pixel centres.
    const auto face = juce::Rectangle<float> ((float) width, (float) height).reduced (0.5f);

    g.setColour (Theme::surface);
    g.fillRoundedRectangle (face, controlCorner);

    // Only the outline reacts to hover, turning to half-transparent accent; isButtonDown is
    // ignored.
    g.setColour (box.isMouseOver() ? Theme::accent.withAlpha (0.5f) : Theme::separator);
    g.drawRoundedRectangle (face, controlCorner, 1.0f);

    // A small downward arrow, 14 pixels in from the right edge.
    const auto ax = (float) width - 14.0f;
    const auto my = (float) height * 0.5f;
    juce::Path arrow;
    // A downward triangle 8 pixels wide and 5.5 high, whose point lies 3 pixels below the vertical
    // centre.
    arrow.addTriangle (ax - 4.0f, my - 2.5f, ax + 4.0f, my - 2.5f, ax, my + 3.0f);

    g.setColour (Theme::accent);
    g.fillPath (arrow);
}

juce::Font RoomLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Theme::labelFont (13.5f);
}

void RoomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Room on the right for the arrow.
    label.setBounds (10, 1, box.getWidth() - 26, box.getHeight() - 2);
    // The label ends 16 pixels before the right edge: with a 120-pixel box it spans x 10 to 104.
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

juce::Font RoomLookAndFeel::getLabelFont (juce::Label& label)
{
    // Returns the label's own font, so fonts set on individual labels are never replaced by a
    // theme default.
    return label.getFont();
}

//==============================================================================
void RoomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float, float,
                                        juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Style and the min/max positions are ignored: every linear slider is drawn as a horizontal
    // 4-pixel track. It is filled from the left edge to sliderPos, with a 12-pixel thumb centred
    // on sliderPos.
    const auto left = (float) x;
    const auto my = (float) y + (float) height * 0.5f;

    g.setColour (Theme::track);
    g.fillRoundedRectangle (left, my - 2.0f, (float) width, 4.0f, 2.0f);

    // A disabled slider fills in the track colour, so no value shows while the thumb is still
    // drawn.
    g.setColour (slider.isEnabled() ? Theme::accent : Theme::track);
    g.fillRoundedRectangle (left, my - 2.0f, sliderPos - left, 4.0f, 2.0f);

    g.setColour (Theme::text);
    g.fillEllipse (sliderPos - 6.0f, my - 6.0f, 12.0f, 12.0f);
}

void RoomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider& slider)
{
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    // The arc sits at 97% of r and the body at 82%, leaving a ring for the value: an 80-pixel
    // square gives r 38, arc radius about 36.9 and body radius about 31.2.
    const auto r = (float) juce::jmin (width, height) * 0.5f - 2.0f;
    const auto arcRadius = 0.97f * r;
    const auto k = 0.82f * r;
    // Interpolates between the end angles: a proportional position of 0.5 points halfway along the
    // arc.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto valueColour = slider.isEnabled() ? Theme::accent : Theme::track;

    juce::Path background;
    background.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Theme::track);
    g.strokePath (background, roundedStroke (3.5f));

    // Below this the value arc would be a dot of its own round caps.
    if (sliderPosProportional > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (valueColour.withAlpha (0.2f));
        // A wide translucent stroke under the narrow solid one gives the value arc a soft glow.
        g.strokePath (value, roundedStroke (9.0f));
        g.setColour (valueColour);
        g.strokePath (value, roundedStroke (4.0f));
    }

    // The body shades from surfaceRaised at its top edge to surface at its bottom edge.
    g.setGradientFill (juce::ColourGradient (Theme::surfaceRaised, cx, cy - k, Theme::surface, cx, cy + k, false));
    g.fillEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);
    g.setColour (Theme::separator);
    g.drawEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k, 1.0f);

    // JUCE's rotary angles run clockwise from twelve o'clock, so sin gives the x offset and minus
    // cos the y offset.
    const auto sinA = std::sin (angle);
    const auto cosA = std::cos (angle);
    juce::Path pointer;
    // The pointer runs from 30% to 92% of the body radius, leaving the centre empty.
    pointer.startNewSubPath (cx + 0.3f * k * sinA, cy - 0.3f * k * cosA);
    pointer.lineTo (cx + 0.92f * k * sinA, cy - 0.92f * k * cosA);
    g.setColour (Theme::text);
    g.strokePath (pointer, roundedStroke (3.5f));
}

juce::Label* RoomLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Keeps LookAndFeel_V4's text box and its editing behaviour, and changes only its font, text
    // colour and centring.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (Theme::monoFont (13.0f));
    label->setColour (juce::Label::textColourId, Theme::text);
    label->setJustificationType (juce::Justification::centred);
    return label;
}

} // namespace halcyra
