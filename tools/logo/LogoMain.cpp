/*
 * Command-line tool that reads a font file, renders the logo with that typeface at a fixed 1371 x
 * 1073 size and saves it as a PNG. It exits with 2 on a wrong argument count, 1 when the font
 * cannot be read or the PNG cannot be written, and 0 on success.
 */
#include "LogoRenderer.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Usage: halcyra_logo <title-font.ttf> <output.png>
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: halcyra_logo <title-font.ttf> <output.png>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    juce::MemoryBlock fontData;

    if (! juce::File (argv[1]).loadFileAsData (fontData))
    {
        std::cerr << "could not read " << argv[1] << "\n";
        return 1;
    }

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    // The logo's pixel size is part of the resource's contract with the editor.
    const auto image = halcyra::LogoRenderer (typeface).render (1371, 1073);

    const juce::File output (argv[2]);
    // Removing the old file first means the stream writes a fresh PNG instead of adding to an
    // existing file's bytes.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << argv[2] << "\n";
        return 1;
    }

    return 0;
}
