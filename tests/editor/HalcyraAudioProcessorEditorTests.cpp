/*
 * Tests the plug-in editor by building a processor, opening its editor through
 * createEditorIfNeeded and inspecting it with EditorProbe. The checks cover control bounds and
 * visibility at several window sizes, the resize limits, the room list, painted pixel colours, and
 * that parameters and controls follow each other in both directions. Expected layouts map control
 * names to rectangles, and only the names listed are compared. The painting test also writes
 * screenshots as a side effect.
 */
#include "EditorProbe.h"
#include "EditorTestSupport.h"
#include "HalcyraAudioProcessor.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"
#include "Theme.h"

#include <gtest/gtest.h>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    using Bounds = std::map<std::string, juce::Rectangle<int>>;

    /** A room with three height layers, so that the editor shows its HEIGHT column. */
    TestBankSpec layeredRoom()
    {
        // Six positions split evenly over layers 0, 1 and 2; positionHeight needs one entry per
        // position.
        TestBankSpec spec;
        spec.numPositions = 6;
        spec.numSources = 8;
        spec.numHeights = 3;
        spec.positionHeight = { 0, 0, 1, 1, 2, 2 };
        return spec;
    }

    std::unique_ptr<HalcyraAudioProcessorEditor> openEditor (HalcyraAudioProcessor& processor)
    {
        // The cast yields null if the created editor is of another type, which the layout test
        // asserts against. The unique_ptr owns the editor; it is declared after its processor in
        // every test, so it is destroyed first.
        return std::unique_ptr<HalcyraAudioProcessorEditor> (dynamic_cast<HalcyraAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    }

    // The controls common to every layout, at the plug-in's default 884 x 606.
    const Bounds defaultPluginBounds {
        { "roomCaption", { 614, 28, 44, 28 } }, { "roomBox", { 664, 28, 206, 28 } },
        { "roomNameLabel", { 16, 98, 270, 26 } }, { "roomInfoLabel", { 16, 130, 270, 34 } },
        { "descriptionCaption", { 16, 174, 270, 14 } }, { "descriptionEditor", { 16, 191, 270, 301 } },
        { "roomView", { 312, 96, 562, 374 } }, { "statusLabel", { 312, 474, 562, 20 } },
        { "sourceCaption", { 12, 514, 90, 14 } }, { "sourceBox", { 14, 528, 86, 24 } },
    };

    // base arrives as a copy, so the shared defaults stay untouched; entries in more replace
    // same-named ones or add new ones, e.g. the ten defaults plus six footer controls for the
    // one-layer case.
    Bounds with (Bounds base, const Bounds& more)
    {
        for (const auto& [name, bounds] : more)
            base[name] = bounds;

        return base;
    }

    void expectLayout (HalcyraAudioProcessorEditor& editor, const Bounds& expected, const char* scenario)
    {
        // Controls absent from expected are ignored; each failure message carries the scenario and
        // the control name.
        const auto controls = EditorProbe (editor).controls();

        for (const auto& [name, bounds] : expected)
            EXPECT_EQ (controls.at (name)->getBounds(), bounds) << scenario << ": " << name;
    }
}

TEST (HalcyraAudioProcessorEditor, LaysOutEveryControlAtEachSize)
{
    // The room added as layers.bin is later looked up by the id "layers", so the folder must
    // outlive every processor the loop makes.
    RoomFolder folder;
    folder.add ("layers.bin", layeredRoom());

    struct Case
    {
        const char* scenario;
        bool standalone, layered;
        int width, height;
        Bounds expected;
    };

    // Cases not built with with() check only the controls they list. Standalone is 180 taller: the
    // player takes 654 to 786 (132) and the description and room view grow by 48 each. At 700 x
    // 506 the room view is 884 - 700 = 184 narrower (562 to 378) and 100 shorter; at 1700 x 1322
    // it is 562 + 816 = 1378 wide and 374 + 716 = 1090 tall.
    const Case cases[] = {
        { "plug-in, one layer", false, false, 884, 606, with (defaultPluginBounds, {
              { "mixCaption", { 112, 514, 74, 14 } }, { "mixSlider", { 112, 528, 74, 70 } },
              { "outputSlider", { 196, 528, 74, 70 } }, { "glideSlider", { 280, 528, 74, 70 } },
              { "glideCaption", { 280, 514, 74, 14 } }, { "normaliseButton", { 364, 544, 110, 24 } } }) },
        { "plug-in, three layers", false, true, 884, 606, with (defaultPluginBounds, {
              { "heightCaption", { 112, 514, 90, 14 } }, { "heightBox", { 114, 528, 86, 24 } },
              { "mixSlider", { 212, 528, 74, 70 } }, { "outputSlider", { 296, 528, 74, 70 } },
              { "glideSlider", { 380, 528, 74, 70 } }, { "normaliseButton", { 464, 544, 110, 24 } } }) },
        { "standalone", true, false, 884, 786, {
              { "filePlayer", { 0, 654, 884, 132 } }, { "descriptionEditor", { 16, 191, 270, 349 } },
              { "roomView", { 312, 96, 562, 422 } }, { "statusLabel", { 312, 522, 562, 20 } },
              { "sourceBox", { 14, 576, 86, 24 } }, { "mixSlider", { 112, 576, 74, 70 } },
              { "normaliseButton", { 364, 592, 110, 24 } } } },
        { "plug-in, smallest", false, false, 700, 506, {
              { "roomCaption", { 430, 28, 44, 28 } }, { "roomBox", { 480, 28, 206, 28 } },
              { "descriptionEditor", { 16, 191, 270, 201 } }, { "roomView", { 312, 96, 378, 274 } },
              { "statusLabel", { 312, 374, 378, 20 } }, { "sourceBox", { 14, 428, 86, 24 } },
              { "glideSlider", { 280, 428, 74, 70 } }, { "normaliseButton", { 364, 444, 110, 24 } } } },
        { "plug-in, largest", false, false, 1700, 1322, {
              { "roomCaption", { 1430, 28, 44, 28 } }, { "roomBox", { 1480, 28, 206, 28 } },
              { "roomNameLabel", { 16, 98, 270, 26 } }, { "descriptionEditor", { 16, 191, 270, 1017 } },
              { "roomView", { 312, 96, 1378, 1090 } }, { "statusLabel", { 312, 1190, 1378, 20 } },
              { "sourceBox", { 14, 1244, 86, 24 } }, { "normaliseButton", { 364, 1260, 110, 24 } } } },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own processor and editor, so no state carries from one size to the
        // next.
        auto processor = makeProcessor (c.standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_Undefined);

        // The room is chosen before the editor opens, so the editor is built with the HEIGHT
        // column already shown.
        if (c.layered)
            processor->selectRoom (processor->catalogue.indexOfId ("layers"));

        auto editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        // For the 884 x 606 cases this is the default size, so the layout under test is the one
        // made when the editor was built.
        editor->setSize (c.width, c.height);
        expectLayout (*editor, c.expected, c.scenario);

        const EditorProbe inspector (*editor);
        // heightBox exists in every layout but shows only for the layered room; filePlayer is a
        // child of the editor only in the standalone window.
        EXPECT_EQ (inspector.controls().at ("heightBox")->isVisible(), c.layered) << c.scenario;
        EXPECT_EQ (inspector.controls().at ("filePlayer")->getParentComponent() == editor.get(), c.standalone) << c.scenario;
    }
}

TEST (HalcyraAudioProcessorEditor, OpensAtItsDefaultSizeWithinItsLimits)
{
    struct Case { bool standalone; int width, height, minHeight; };

    // Both wrappers share the width limits of 700 to 1700 and the maximum height of 1322;
    // standalone opens 180 taller, and its minimum height is 180 higher as well (686 against 506).
    for (const auto& c : { Case { false, 884, 606, 506 }, Case { true, 884, 786, 686 } })
    {
        auto processor = makeProcessor (c.standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_Undefined);
        auto editor = openEditor (*processor);

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_TRUE (editor->isResizable());

        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), 700);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minHeight);
        EXPECT_EQ (constrainer->getMaximumWidth(), 1700);
        EXPECT_EQ (constrainer->getMaximumHeight(), 1322);
    }
}

TEST (HalcyraAudioProcessorEditor, ListsEveryRoomWithTheCurrentOneSelectedAndNoCallbackFired)
{
    RoomFolder folder;
    folder.add ("layers.bin", layeredRoom());
    // A second entry whose file holds only text, so the list must still include a room that cannot
    // be read.
    folder.add ("broken.bin", layeredRoom()).replaceWithText ("not a bank");

    HalcyraAudioProcessor processor;
    const auto layers = processor.catalogue.indexOfId ("layers");
    processor.selectRoom (layers);
    // Snapshot taken before the editor exists; comparing it afterwards catches any control
    // callback that writes a parameter while the combo box is filled.
    const auto stateBefore = processor.parameters.state.toXmlString();

    auto editor = openEditor (processor);
    auto& roomBox = EditorProbe (*editor).roomBox();

    ASSERT_EQ (roomBox.getNumItems(), (int) processor.catalogue.entries.size());

    for (int i = 0; i < roomBox.getNumItems(); ++i)
    {
        // Item ids are index + 1 because a JUCE combo box treats id 0 as no selection.
        EXPECT_EQ (roomBox.getItemId (i), i + 1);
        EXPECT_EQ (roomBox.getItemText (i), processor.catalogue.getRoomDisplayName (i));
    }

    EXPECT_EQ (roomBox.getSelectedId(), layers + 1);
    EXPECT_EQ (processor.currentRoomIndex, layers);
    // Nothing was written back: no control callback ran while the window was built.
    EXPECT_EQ (processor.parameters.state.toXmlString(), stateBefore);
}

TEST (HalcyraAudioProcessorEditor, PaintsHeaderSidePanelAndFooterAndWritesScreenshots)
{
    HalcyraAudioProcessor processor;
    auto editor = openEditor (processor);
    const EditorProbe inspector (*editor);
    ASSERT_TRUE (inspector.hasLogo());

    // The probe coordinates below assume the default 884 x 606: the header's last row is 83, the
    // side panel's last column 301, and the footer begins at 506.
    const auto image = renderComponent (*editor);
    saveScreenshot (image, "editor-plugin");

    EXPECT_TRUE (coloursNear (image.getPixelAt (560, 75), Theme::panel, 0));          // header, right of the title
    EXPECT_TRUE (coloursNear (image.getPixelAt (400, 83), Theme::separator, 0));      // the header's last row
    EXPECT_TRUE (coloursNear (image.getPixelAt (301, 300), Theme::separator, 0));     // the side panel's last column
    EXPECT_TRUE (coloursNear (image.getPixelAt (600, 506), Theme::separator, 0));     // the footer's first row
    EXPECT_TRUE (coloursNear (image.getPixelAt (700, 560), Theme::panel, 0));         // the footer
    EXPECT_TRUE (coloursNear (image.getPixelAt (305, 90), Theme::background, 0));     // the main area's margin

    // The logo stands at (14, 7), 89 x 70: its area is no longer plain header.
    auto logoDrawn = false;

    // The scan covers x 14 to 102 and y 7 to 76 and stops at the first pixel that differs from the
    // header colour.
    for (int y = 7; y < 77 && ! logoDrawn; ++y)
        for (int x = 14; x < 103 && ! logoDrawn; ++x)
            logoDrawn = image.getPixelAt (x, y) != Theme::panel;

    EXPECT_TRUE (logoDrawn);

    // The knobs' text boxes come from the editor's look and feel too, though the knobs
    // became children after it was set: transparent, in the mono face.
    const auto* textBox = dynamic_cast<juce::Label*> (inspector.mixSlider().getChildComponent (0));
    // Child 0 is taken to be the knob's text box; the cast and assertion guard that.
    ASSERT_NE (textBox, nullptr);
    EXPECT_EQ (textBox->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (textBox->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (textBox->getFont().getTypefacePtr(), Theme::getEmbeddedTypefaces().monoTypeface);

    // The standalone window adds the source player along its bottom (654 to 786): a card
    // 6 pixels in, titled, with the transport inside it.
    auto standaloneProcessor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto standalone = openEditor (*standaloneProcessor);
    const auto window = renderComponent (*standalone);
    saveScreenshot (window, "editor-standalone");

    // In the 884 x 786 window the footer ends at row 653 and the player card starts just below,
    // with background showing in its 6-pixel margin.
    EXPECT_TRUE (coloursNear (window.getPixelAt (600, 653), Theme::panel, 0));          // the footer's last row
    EXPECT_TRUE (coloursNear (window.getPixelAt (400, 656), Theme::background, 0));     // between footer and card
    EXPECT_TRUE (coloursNear (window.getPixelAt (6, 720), Theme::separator, 0));        // the card's left rim
    EXPECT_TRUE (coloursNear (window.getPixelAt (877, 720), Theme::separator, 0));      // and its right rim
    EXPECT_TRUE (coloursNear (window.getPixelAt (2, 720), Theme::background, 0));       // outside the card
    EXPECT_TRUE (coloursNear (window.getPixelAt (500, 716), Theme::panel, 0));          // between Loop and Use as source
    EXPECT_TRUE (coloursNear (window.getPixelAt (20, 716), Theme::surface, 0));         // the Load button, left of its text
    EXPECT_TRUE (coloursNear (window.getPixelAt (12, 716), Theme::panel, 0));           // and just left of the button

    // "SOURCE PLAYER" at the card's top left, 12 pixels in and 6 down: small glyphs in
    // textDim, so their pixels lie between the card's panel and textDim.
    auto brightestOfTitle = Theme::panel;

    // Brightest pixel of rows 666 to 675 across the title's width; it must pass the midpoint
    // between panel and textDim yet stay within 0.01 of textDim, so the title is drawn in textDim
    // and in nothing brighter.
    for (int y = 666; y < 676; ++y)
        for (int x = 18; x < 140; ++x)
            if (const auto pixel = window.getPixelAt (x, y); pixel.getBrightness() > brightestOfTitle.getBrightness())
                brightestOfTitle = pixel;

    EXPECT_GT (brightestOfTitle.getBrightness(), Theme::panel.interpolatedWith (Theme::textDim, 0.5f).getBrightness());
    EXPECT_LE (brightestOfTitle.getBrightness(), Theme::textDim.getBrightness() + 0.01f);
}

TEST (HalcyraAudioProcessorEditor, TheFirstDescriptionShownIsDrawnInTheThemesTextColour)
{
    HalcyraAudioProcessor processor;
    ASSERT_TRUE (processor.getRoomDescription().isNotEmpty());
    auto editor = openEditor (processor);
    const auto box = EditorProbe (*editor).descriptionEditor().getBounds();
    // Only the description box is cut out, so other text in the window cannot count.
    const auto image = renderComponent (*editor).getClippedImage (box);
    saveScreenshot (image, "editor-description");

    // Every glyph pixel is the text colour laid over the surface at the pixel's cover, so
    // none is brighter than a fully covered one, and the stems' pixels are exactly that.
    const auto ink = Theme::surface.overlaidWith (Theme::text.withAlpha (0.9f));
    auto brightest = Theme::surface;
    auto inked = 0;

    // A 4-pixel border is skipped so the box's own edges are not taken for ink.
    for (int y = 4; y < image.getHeight() - 4; ++y)
    {
        for (int x = 4; x < image.getWidth() - 4; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel == Theme::surface)
                continue;

            ++inked;

            if (pixel.getBrightness() > brightest.getBrightness())
                brightest = pixel;
        }
    }

    // More than 200 inked pixels shows that real text was drawn, not just a stray mark.
    EXPECT_GT (inked, 200);
    EXPECT_TRUE (coloursNear (brightest, ink, 3));
}

TEST (HalcyraAudioProcessorEditor, ControlsReachTheirParametersBothWays)
{
    HalcyraAudioProcessor processor;
    auto editor = openEditor (processor);
    const EditorProbe inspector (*editor);

    // From the host to the controls.
    processor.parameters.getParameter ("mix")->setValueNotifyingHost (0.25f);
    processor.parameters.getParameter ("normalise")->setValueNotifyingHost (1.0f);
    EXPECT_NEAR (inspector.mixSlider().getValue(), 25.0, 0.01);
    EXPECT_TRUE (inspector.normaliseButton().getToggleState());

    // From the controls to the host.
    inspector.mixSlider().setValue (60.0, juce::sendNotificationSync);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("mix")->load(), 60.0f, 0.01f);
    // Height box ids are the layer plus one, so id 3 selects layer 2.
    inspector.heightBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("height")->load(), 2.0f);
}
