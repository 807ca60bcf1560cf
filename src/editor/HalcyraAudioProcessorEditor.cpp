/*
 * Builds the plug-in window, paints its fixed panels and header, and lays out every control. The
 * constructor creates the controls and binds the height, mix, output, glide and normalise controls
 * to the parameter tree through attachments. The room list, the room name and the source list
 * reach the processor through callbacks. refreshRoomInfo and a 30 Hz timer then keep the controls
 * in step. resized carves the window into header, optional player strip, footer and side panel and
 * places controls in them; paint fills the rectangles resized stored. The destructor stores any
 * edit still in progress before the window goes.
 */
#include "HalcyraAudioProcessorEditor.h"

#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "Theme.h"

#include <BinaryData.h>

namespace halcyra
{

namespace
{
    // The window's fixed regions, in pixels.
    constexpr int headerHeight = 84;
    constexpr int footerHeight = 100;
    constexpr int sideWidth = 302;
    // Taken from the window only in the standalone app, which is why that app's default and
    // minimum heights are larger.
    constexpr int playerHeight = 132;
    constexpr int defaultWidth = 884;
    constexpr int columnGap = 10;
    constexpr int captionHeight = 14;

    void styleCaption (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (Theme::labelFont (13.0f));
        label.setColour (juce::Label::textColourId, Theme::textDim);
    }
}

HalcyraAudioProcessorEditor::HalcyraAudioProcessorEditor (HalcyraAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      roomView (processorToEdit),
      filePlayer (processorToEdit)
{
    // Cleared again in the destructor, so the component never refers to this member after it is
    // destroyed.
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (roomView);

    // If the embedded image cannot be decoded, logo stays invalid and paintHeader leaves room for
    // the title only.
    logo = juce::ImageCache::getFromMemory (BinaryData::quillfen_logo_dark_png, BinaryData::quillfen_logo_dark_pngSize);

    // Item IDs start at 1, so Low, Mid and High get IDs 1 to 3; the height attachment maps them
    // onto the parameter's choices.
    heightBox.addItemList ({ "Low", "Mid", "High" }, 1);
    addAndMakeVisible (sourceBox);
    addAndMakeVisible (heightBox);

    for (auto* knob : { &mixSlider, &outputSlider, &glideSlider })
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 62, 16);
        addAndMakeVisible (*knob);
    }

    addAndMakeVisible (normaliseButton);

    styleCaption (sourceCaption, "SOURCE");
    styleCaption (heightCaption, "HEIGHT");
    styleCaption (mixCaption, "MIX");
    styleCaption (outputCaption, "OUTPUT");
    styleCaption (glideCaption, "GLIDE");

    for (auto* caption : { &sourceCaption, &heightCaption, &mixCaption, &outputCaption, &glideCaption })
        addAndMakeVisible (*caption);

    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setFont (Theme::monoFont (12.0f));
    statusLabel.setColour (juce::Label::textColourId, Theme::textDim);
    addAndMakeVisible (statusLabel);

    styleCaption (roomCaption, "ROOM");
    roomCaption.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (roomCaption);

    roomNameLabel.setText (processorRef.getRoomLabel(), juce::dontSendNotification);
    // One click edits the name; leaving the field keeps what was typed.
    roomNameLabel.setEditable (true, false, false);
    roomNameLabel.setJustificationType (juce::Justification::centredLeft);
    roomNameLabel.setFont (Theme::labelFont (18.0f));
    roomNameLabel.setColour (juce::Label::textColourId, Theme::text);
    roomNameLabel.setColour (juce::Label::backgroundColourId, Theme::surface);
    roomNameLabel.setColour (juce::Label::outlineColourId, Theme::outline);
    roomNameLabel.setColour (juce::Label::textWhenEditingColourId, Theme::text);
    roomNameLabel.setTooltip ("Name of the room / IR set in use");
    roomNameLabel.onTextChange = [this]
    {
        // The processor may store the name in another form, so the label is rewritten with what it
        // kept; without notification, so this callback does not fire again.
        processorRef.setRoomLabel (roomNameLabel.getText());
        roomNameLabel.setText (processorRef.getRoomLabel(), juce::dontSendNotification);
    };
    addAndMakeVisible (roomNameLabel);

    roomInfoLabel.setJustificationType (juce::Justification::topLeft);
    roomInfoLabel.setFont (Theme::monoFont (11.5f));
    roomInfoLabel.setColour (juce::Label::textColourId, Theme::textDim);
    addAndMakeVisible (roomInfoLabel);

    styleCaption (descriptionCaption, "DESCRIPTION");
    descriptionCaption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (descriptionCaption);

    // Return starts a new line, so leaving the editor is what commits a description.
    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setScrollbarsShown (true);
    descriptionEditor.setCaretVisible (true);
    descriptionEditor.setFont (Theme::labelFont (14.0f));
    // The text comes with refreshRoomInfo() below, after the colours: a text editor
    // keeps the colour that was current when a text went in.
    descriptionEditor.setColour (juce::TextEditor::backgroundColourId, Theme::surface);
    descriptionEditor.setColour (juce::TextEditor::textColourId, Theme::text.withAlpha (0.9f));
    descriptionEditor.setColour (juce::TextEditor::outlineColourId, Theme::outline);
    descriptionEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent);
    descriptionEditor.setTooltip ("Room description -- click to edit");
    descriptionEditor.onFocusLost = [this] { commitDescription(); };
    addAndMakeVisible (descriptionEditor);

    auto& tree = processorRef.parameters;
    // Each attachment pushes its parameter's current value into the control now and relays the
    // user's edits back to the parameter.
    heightAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, ParameterIds::height, heightBox);
    mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParameterIds::mix, mixSlider);
    outputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParameterIds::outputTrim, outputSlider);
    glideAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParameterIds::crossfadeMs, glideSlider);
    normaliseAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::normalise, normaliseButton);

    // Naming every room loads every bank the catalogue lists; the banks stay loaded, so
    // only the first editor of a processor pays for it.
    for (int i = 0; i < (int) processorRef.catalogue.entries.size(); ++i)
        roomBox.addItem (processorRef.catalogue.getRoomDisplayName (i), i + 1);

    // IDs are the catalogue index plus one, because a combo box treats ID 0 as no selection; the
    // callback below undoes the offset, so index 0 is ID 1.
    roomBox.setSelectedId (processorRef.currentRoomIndex.load() + 1, juce::dontSendNotification);
    roomBox.onChange = [this]
    {
        processorRef.selectRoom (roomBox.getSelectedId() - 1);
        // Called at once, so the dependent controls follow the new room without waiting for the
        // next timer tick.
        refreshRoomInfo();
    };
    addAndMakeVisible (roomBox);

    // The source is written without a gesture: one value change per choice.
    sourceBox.onChange = [this]
    {
        const auto chosen = sourceBox.getSelectedId();

        // ID 0 means nothing is chosen and is ignored; otherwise ID n becomes choice n - 1,
        // normalised through the parameter's own range, so ID 3 sets choice 2.
        if (auto* parameter = processorRef.parameters.getParameter (ParameterIds::source); parameter != nullptr && chosen > 0)
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) (chosen - 1)));
    };

    isStandalone = processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    const auto minimumHeight = isStandalone ? 686 : 506;

    // The player is a member in every wrapper but is made a child only here, and resized gives it
    // bounds only here, so a plug-in never shows it.
    if (isStandalone)
        addAndMakeVisible (filePlayer);

    // Controls cache what their look and feel made for them (a knob's text box, a combo
    // box's label), and JUCE does not tell a component that becomes a child about its
    // parent's look and feel: every child is told once, now that all of them exist.
    sendLookAndFeelChange();

    // setSize triggers resized, which reads isStandalone, so the flag must be set above before
    // this line.
    setSize (defaultWidth, isStandalone ? 786 : 606);
    setResizable (true, true);
    setResizeLimits (700, minimumHeight, 1700, 1322);

    // Called after setSize because it ends by laying the window out again; the timer starts only
    // once the controls are filled.
    refreshRoomInfo();
    startTimerHz (30);
}

HalcyraAudioProcessorEditor::~HalcyraAudioProcessorEditor()
{
    // Stopped first, so no tick rewrites the name or description while the pending edits are being
    // stored.
    stopTimer();

    // A window closed in the middle of an edit keeps what was typed, as leaving the
    // field would have: the focus-loss messages would never reach a deleted editor.
    if (roomNameLabel.isBeingEdited())
        roomNameLabel.hideEditor (false);

    commitDescription();

    setLookAndFeel (nullptr);
}

//==============================================================================
void HalcyraAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Painted back to front: background, the side and footer panels, their 1-pixel separators on
    // the side panel's right edge and the footer's top, then the header over its own area.
    g.fillAll (Theme::background);

    g.setColour (Theme::panel);
    g.fillRect (sideArea);
    g.fillRect (footerArea);

    g.setColour (Theme::separator);
    g.fillRect (sideArea.getRight() - 1, sideArea.getY(), 1, sideArea.getHeight());
    g.fillRect (footerArea.getX(), footerArea.getY(), footerArea.getWidth(), 1);

    paintHeader (g);
}

void HalcyraAudioProcessorEditor::paintHeader (juce::Graphics& g)
{
    g.setColour (Theme::panel);
    g.fillRect (headerArea);
    g.setColour (Theme::separator);
    g.fillRect (headerArea.getX(), headerArea.getBottom() - 1, headerArea.getWidth(), 1);

    auto x = headerArea.getX() + 14;
    auto width = juce::jmax (0, headerArea.getWidth() - 28);

    if (logo.isValid())
    {
        // The logo stands 7 pixels in from the header's top and bottom, at its own aspect.
        const auto logoHeight = juce::jmax (0, headerArea.getHeight()) - 14;
        // The width keeps the image's aspect ratio: a 400 x 200 logo in the 84-pixel header is
        // drawn 70 high and 140 wide.
        const auto logoWidth = juce::roundToInt ((float) (logo.getWidth() * logoHeight) / (float) logo.getHeight());
        g.drawImageWithin (logo, x, headerArea.getY() + 7, logoWidth, logoHeight,
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, false);

        // Capped at the remaining width, so width never goes negative; with a 884-pixel window,
        // width 856 and logoWidth 140 give a step of 156 and 700 left for the title.
        const auto step = juce::jmin (logoWidth + 16, width);
        x += step;
        width -= step;
    }

    g.setColour (Theme::text);
    g.setFont (Theme::titleFont (30.0f));
    g.drawText ("Halcyra", x, headerArea.getY() + 12, width, 34, juce::Justification::centredLeft, true);

    g.setColour (Theme::textDim);
    g.setFont (Theme::labelFont (15.0f));
    g.drawText ("POSITIONAL ROOM EMULATOR", x, headerArea.getY() + 50, width, 18, juce::Justification::centredLeft, true);
}

void HalcyraAudioProcessorEditor::resized()
{
    // The order of the cuts matters: the header comes off the top, then the player strip and the
    // footer off the bottom, then the side panel off the left; what is left in b becomes the room
    // view's area.
    auto b = getLocalBounds();
    headerArea = b.removeFromTop (headerHeight);

    // Cut before the footer, so the player strip spans the full width beneath both the footer and
    // the side panel.
    if (isStandalone)
        filePlayer.setBounds (b.removeFromBottom (playerHeight));

    footerArea = b.removeFromBottom (footerHeight);
    sideArea = b.removeFromLeft (sideWidth);

    // Header: the room row, 256 x 28, centred in the right 256 pixels.
    auto right = headerArea.reduced (14, 0).removeFromRight (256);
    // The window is at least 700 wide, so right is 256 wide and the horizontal offset is 0;
    // vertically the row sits at (84 - 28) / 2 = 28.
    const auto rowX = right.getX() + (right.getWidth() - 256) / 2;
    const auto rowY = right.getY() + (right.getHeight() - 28) / 2;
    roomCaption.setBounds (rowX, rowY, 44, 28);
    roomBox.setBounds (rowX + 50, rowY, 206, 28);

    auto side = sideArea.reduced (16, 14);
    roomNameLabel.setBounds (side.removeFromTop (26));
    side.removeFromTop (6);
    roomInfoLabel.setBounds (side.removeFromTop (34));
    side.removeFromTop (10);
    descriptionCaption.setBounds (side.removeFromTop (captionHeight));
    side.removeFromTop (3);
    // The description editor takes all that remains of the side panel, so it alone grows or
    // shrinks with the window's height.
    descriptionEditor.setBounds (side);

    auto main = b.reduced (10, 12);
    // The status line comes off the bottom first, so the room view gets every pixel above it and
    // the 4-pixel gap.
    statusLabel.setBounds (main.removeFromBottom (20));
    main.removeFromBottom (4);
    roomView.setBounds (main);

    auto footer = footerArea.reduced (12, 8);
    // Each column comes off the left of the shared footer rectangle, followed by a gap, so columns
    // appear left to right in call order: 90 pixels per selector, 74 per knob.
    const auto selectorColumn = [&footer] (juce::Label& caption, juce::ComboBox& box)
    {
        auto column = footer.removeFromLeft (90);
        footer.removeFromLeft (columnGap);
        caption.setBounds (column.removeFromTop (captionHeight));
        box.setBounds (column.removeFromTop (24).reduced (2, 0));
    };
    const auto knobColumn = [&footer] (juce::Label& caption, juce::Slider& knob)
    {
        auto column = footer.removeFromLeft (74);
        footer.removeFromLeft (columnGap);
        caption.setBounds (column.removeFromTop (captionHeight));
        knob.setBounds (column);
    };

    selectorColumn (sourceCaption, sourceBox);

    // A hidden HEIGHT selector takes no column, so the knobs and the switch move left into its
    // place.
    if (heightBox.isVisible())
        selectorColumn (heightCaption, heightBox);

    knobColumn (mixCaption, mixSlider);
    knobColumn (outputCaption, outputSlider);
    knobColumn (glideCaption, glideSlider);

    // The switch keeps its size, centred on the next 110 pixels (or what is left).
    const auto switchX = footer.getX() + (juce::jmin (footer.getWidth(), 110) - 110) / 2;
    normaliseButton.setBounds (switchX, footer.getY() + (footer.getHeight() - 24) / 2, 110, 24);
}

} // namespace halcyra
