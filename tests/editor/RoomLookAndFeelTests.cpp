/*
 * Tests RoomLookAndFeel: its colour table over the LookAndFeel_V4 dark scheme, the fonts it hands
 * out, the slider text box, the combo box label layout, and the drawing of buttons, toggles,
 * rotary knobs and linear sliders. Drawing is checked by painting into software ARGB images over
 * Theme::background and probing pixels. Some tests call the draw methods directly with a bare
 * component; others attach the look and feel to a real component, render it, and detach it again
 * before the test ends. Each test gets a fresh look and feel from the fixture.
 */
#include "EditorTestSupport.h"
#include "RoomLookAndFeel.h"
#include "Theme.h"

#include <gtest/gtest.h>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    /** A component painted with the look and feel over the window background, as it
        appears in the editor. */
    juce::Image renderOverBackground (juce::Component& component)
    {
        // The image starts cleared, then gets the window background, so translucent paint blends
        // as it would inside the editor.
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (Theme::background);
        component.paintEntireComponent (g, false);
        return image;
    }

    // Like renderOverBackground, but for calling a draw method directly with no look and feel
    // attached to any component.
    juce::Image drawWith (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (Theme::background);
        draw (g);
        return image;
    }

    class RoomLookAndFeelTest : public ::testing::Test
    {
    protected:
        // Google Test builds the fixture anew for each test, so no test sees colours or state
        // another one set.
        RoomLookAndFeel lookAndFeel;
    };
}

TEST_F (RoomLookAndFeelTest, SetsItsColourTableOverTheDarkScheme)
{
    const std::pair<int, juce::Colour> table[] = {
        { juce::ResizableWindow::backgroundColourId, Theme::background },
        { juce::Label::textColourId, Theme::text },
        { juce::Slider::textBoxTextColourId, Theme::text },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::TextButton::buttonColourId, Theme::surface },
        { juce::TextButton::textColourOffId, Theme::textDim },
        { juce::TextButton::textColourOnId, Theme::text },
        { juce::ComboBox::textColourId, Theme::text },
        { juce::ComboBox::backgroundColourId, Theme::surface },
        { juce::ComboBox::arrowColourId, Theme::accent },
        { juce::ComboBox::outlineColourId, Theme::separator },
        { juce::PopupMenu::backgroundColourId, Theme::panel },
        { juce::PopupMenu::textColourId, Theme::text },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x383f9dff) },
        { juce::PopupMenu::highlightedTextColourId, Theme::text },
        { juce::TooltipWindow::backgroundColourId, Theme::panel },
        { juce::TooltipWindow::textColourId, Theme::text },
    };

    // The id is streamed in hex so a failing entry can be matched to its colour id.
    for (const auto& [id, colour] : table)
        EXPECT_EQ (lookAndFeel.findColour (id), colour) << std::hex << id;

    // Everything else keeps LookAndFeel_V4's dark scheme.
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId),
               juce::LookAndFeel_V4().findColour (juce::TextEditor::backgroundColourId));
}

TEST_F (RoomLookAndFeelTest, HandsOutTheThemeFonts)
{
    juce::TextButton button;
    juce::ComboBox box;
    const auto label = Theme::labelFont (13.0f);

    // The button font stays 13 points whatever the height passed in, here 10 and 60.
    EXPECT_TRUE (lookAndFeel.getTextButtonFont (button, 10) == label);
    EXPECT_TRUE (lookAndFeel.getTextButtonFont (button, 60) == label);
    EXPECT_TRUE (lookAndFeel.getPopupMenuFont() == Theme::labelFont (14.5f));
    EXPECT_TRUE (lookAndFeel.getComboBoxFont (box) == Theme::labelFont (13.5f));

    juce::Label ownFont;
    ownFont.setFont (Theme::titleFont (21.0f));
    // A label that sets its own font keeps it; the look and feel does not replace it with a theme
    // font.
    EXPECT_TRUE (lookAndFeel.getLabelFont (ownFont) == Theme::titleFont (21.0f));
}

TEST_F (RoomLookAndFeelTest, SliderTextBoxesUseTheMonoFontCentred)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    // The returned label is owned by the test, hence the unique_ptr.
    std::unique_ptr<juce::Label> textBox (lookAndFeel.createSliderTextBox (slider));

    EXPECT_TRUE (textBox->getFont() == Theme::monoFont (13.0f));
    EXPECT_EQ (textBox->findColour (juce::Label::textColourId), Theme::text);
    EXPECT_EQ (textBox->getJustificationType(), juce::Justification::centred);

    // A real slider asks for it: its text box gets the mono face.
    slider.setLookAndFeel (&lookAndFeel);
    slider.setBounds (0, 0, 80, 100);
    const auto* label = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getFont().getTypefacePtr(), Theme::getEmbeddedTypefaces().monoTypeface);
    slider.setLookAndFeel (nullptr);
}

TEST_F (RoomLookAndFeelTest, ComboBoxesLeaveRoomForTheirArrow)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.addItem ("Built-in", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setBounds (0, 0, 200, 30);

    const auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // In a 200 x 30 box the label spans x 10 to 184 and leaves 1 pixel above and below, so the
    // last 16 pixels stay free for the arrow probed at x 186.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (10, 1, 174, 28));
    EXPECT_TRUE (label->getFont() == Theme::labelFont (13.5f));
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);

    const auto image = renderOverBackground (box);
    EXPECT_TRUE (coloursNear (image.getPixelAt (5, 15), Theme::surface, 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (186, 14), Theme::accent, 0));   // the arrow
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, 0), Theme::separator, 0)); // the rim, not hovered
    saveScreenshot (image, "look-and-feel-combo-box");
    box.setLookAndFeel (nullptr);
}

TEST_F (RoomLookAndFeelTest, TextButtonsShowTheirStateInFaceRimAndOverlay)
{
    struct Case { bool on, highlighted, down; juce::Colour face; };
    // The face of a toggled-on button: accent at 0.16 alpha over the background.
    const auto onFace = Theme::background.overlaidWith (Theme::accent.withAlpha (0.16f));
    // Highlight darkens the face with 0.1 black and press with 0.25 black; the pressed and
    // highlighted case expects only the 0.25 overlay. Red is passed as the button colour, so a
    // face taken from that argument would fail every case.
    const Case cases[] = {
        { false, false, false, Theme::surface },
        { false, true,  false, Theme::surface.overlaidWith (juce::Colours::black.withAlpha (0.1f)) },
        { true,  false, false, onFace },
        { true,  true,  true,  onFace.overlaidWith (juce::Colours::black.withAlpha (0.25f)) },
        { false, false, true,  Theme::surface.overlaidWith (juce::Colours::black.withAlpha (0.25f)) },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("PLAY");
        button.setBounds (0, 0, 90, 28);
        button.setToggleState (c.on, juce::dontSendNotification);

        const auto image = drawWith (90, 28, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
        });

        EXPECT_TRUE (coloursNear (image.getPixelAt (10, 14), c.face, 1)) << c.on << c.highlighted << c.down;
        // The rim: accent when on, separator when off.
        const auto rim = image.getPixelAt (45, 1);
        // When on, the rim only has to be much bluer than red, since it blends the accent with its
        // surroundings; when off, it must be near the separator.
        EXPECT_TRUE (c.on ? rim.getBlue() > rim.getRed() + 100 : coloursNear (rim, Theme::separator, 40))
            << rim.toDisplayString (true);
    }
}

TEST_F (RoomLookAndFeelTest, RealButtonsDrawThroughTheOverrides)
{
    // The text cannot fit in 60 pixels; the probe at (30, 3) sits above it on the plain face.
    juce::TextButton button ("A very long button text that cannot fit");
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 60, 28);
    const auto off = renderOverBackground (button);
    EXPECT_TRUE (coloursNear (off.getPixelAt (30, 3), Theme::surface, 0));

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = renderOverBackground (button);
    EXPECT_TRUE (coloursNear (on.getPixelAt (30, 3), Theme::background.overlaidWith (Theme::accent.withAlpha (0.16f)), 1));
    saveScreenshot (on, "look-and-feel-text-button-on");
    button.setLookAndFeel (nullptr);

    juce::ToggleButton toggle ("Normalise");
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setBounds (0, 0, 120, 24);
    const auto unticked = renderOverBackground (toggle);
    EXPECT_TRUE (coloursNear (unticked.getPixelAt (10, 12), Theme::surface, 0));

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto ticked = renderOverBackground (toggle);
    // (8, 15) lies on the tick's stroke inside the box, and the check allows small blending.
    EXPECT_TRUE (coloursNear (ticked.getPixelAt (8, 15), Theme::accent, 2)); // on the tick's stroke
    saveScreenshot (ticked, "look-and-feel-toggle-on");
    toggle.setLookAndFeel (nullptr);
}

TEST_F (RoomLookAndFeelTest, ToggleRimFollowsHoverOnlyWhileOff)
{
    juce::ToggleButton toggle ("Loop");
    toggle.setBounds (0, 0, 120, 24);

    const auto rimAt = [&] (bool on, bool hovered)
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        return drawWith (120, 24, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, hovered, false); })
            .getPixelAt (10, 4); // the top edge of the box
    };

    // When off, hovering moves the rim from separator to half accent; when on, hover changes
    // nothing, and the rim is bluer than the hovered one.
    EXPECT_TRUE (coloursNear (rimAt (false, false), Theme::separator, 40));
    EXPECT_TRUE (coloursNear (rimAt (false, true), Theme::background.overlaidWith (Theme::accent.withAlpha (0.5f)), 40));
    EXPECT_TRUE (coloursNear (rimAt (true, false), rimAt (true, true), 0));
    EXPECT_GT (rimAt (true, false).getBlue(), rimAt (false, true).getBlue());
}

TEST_F (RoomLookAndFeelTest, KnobsDrawArcsGlowFaceAndPointer)
{
    // A 100 x 100 knob: centre (50, 50), arc radius 46.56, knob radius 39.36; at the
    // middle of a symmetric range the pointer points straight up.
    const auto start = -2.4f, end = 2.4f;
    const auto glowPixel = juce::Point<int> (6, 50);  // inside the glow, outside the arc
    const auto arcLeft = juce::Point<int> (3, 50);    // on the arc at nine o'clock
    const auto arcRight = juce::Point<int> (96, 50);  // on the arc at three o'clock

    struct Case { bool enabled; float position; juce::Colour left, glow; };
    const auto glowOf = [] (juce::Colour c) { return Theme::background.overlaidWith (c.withAlpha (0.2f)); };
    // A disabled knob swaps accent for track in both arc and glow; at position 0.001 the value arc
    // is too short to reach the left probe, and there is no glow.
    const Case cases[] = {
        { true,  0.5f,    Theme::accent, glowOf (Theme::accent) },
        { false, 0.5f,    Theme::track,  glowOf (Theme::track) },
        { true,  0.001f,  Theme::track,  Theme::background },   // at its minimum: no value arc
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setEnabled (c.enabled);
        const auto image = drawWith (100, 100, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, c.position, start, end, slider);
        });

        EXPECT_TRUE (coloursNear (image.getPixelAt (arcLeft.x, arcLeft.y), c.left, 1)) << c.enabled << " " << c.position;
        EXPECT_TRUE (coloursNear (image.getPixelAt (glowPixel.x, glowPixel.y), c.glow, 1)) << c.enabled << " " << c.position;
        EXPECT_TRUE (coloursNear (image.getPixelAt (arcRight.x, arcRight.y), Theme::track, 1));

        if (c.position == 0.5f)
        {
            EXPECT_TRUE (coloursNear (image.getPixelAt (50, 25), Theme::text, 0)); // the pointer
        }

        // The face: surfaceRaised at the top, surface at the bottom.
        EXPECT_TRUE (coloursNear (image.getPixelAt (30, 50), Theme::surfaceRaised.interpolatedWith (Theme::surface, 0.5f), 2));
    }
}

TEST_F (RoomLookAndFeelTest, LinearSlidersFillUpToTheThumb)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);

    const auto drawAt = [&] (float position)
    {
        return drawWith (200, 20, [&] (juce::Graphics& g)
        {
            // The track spans x 10 to 190 with the same 10 to 190 as minimum and maximum, so
            // position 100 is the middle: accent to its left, track to its right, and the thumb at
            // x 100.
            lookAndFeel.drawLinearSlider (g, 10, 0, 180, 20, position, 10.0f, 190.0f, juce::Slider::LinearHorizontal, slider);
        });
    };

    const auto middle = drawAt (100.0f);
    EXPECT_TRUE (coloursNear (middle.getPixelAt (50, 10), Theme::accent, 0));
    EXPECT_TRUE (coloursNear (middle.getPixelAt (150, 10), Theme::track, 0));
    EXPECT_TRUE (coloursNear (middle.getPixelAt (100, 5), Theme::text, 0)); // the thumb

    // At the left end: no value bar, the thumb centred on the track's start.
    const auto left = drawAt (10.0f);
    EXPECT_TRUE (coloursNear (left.getPixelAt (10, 5), Theme::text, 0));
    EXPECT_TRUE (coloursNear (left.getPixelAt (30, 10), Theme::track, 0));

    slider.setEnabled (false);
    // Disabled, the value part is drawn in the track colour instead of accent.
    EXPECT_TRUE (coloursNear (drawAt (100.0f).getPixelAt (50, 10), Theme::track, 0));
}
