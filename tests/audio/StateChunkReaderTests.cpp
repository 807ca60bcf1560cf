/*
 * Tests StateChunkReader, which takes the bytes of a state chunk and returns parsed XML or null.
 * chunkOf frames text by hand as a magic int, the text's UTF-8 byte length, the text and a
 * trailing zero, so tests can feed bodies that JUCE's writer would never produce. The tests check
 * that chunks written by copyXmlToBinary read back equal, that XML features beyond the plain form
 * are refused, as are bad UTF-8 and deep nesting, and that broken framing gives null. isPlainXml
 * is also called directly on bare text with no declaration or framing.
 */
#include "StateChunkReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using namespace halcyra;

namespace
{
    juce::MemoryBlock chunkOf (const juce::String& xmlText)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);   // "VC2!"
        out.writeInt ((int) xmlText.getNumBytesAsUTF8());
        out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    std::unique_ptr<juce::XmlElement> readChunk (const juce::MemoryBlock& chunk)
    {
        return StateChunkReader::read (chunk.getData(), (int) chunk.getSize());
    }

    // Prepended to each hand-built body so the chunk matches JUCE's output except for the body
    // under test.
    const char* declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
}

TEST (StateChunkReader, ReadsWhatJuceWritesForAnyTexts)
{
    juce::XmlElement root ("PARAMS");
    root.setAttribute ("roomId", "a b.c <&> \"quoted\" 'single'");
    // Texts holding two-, three- and four-byte UTF-8 sequences, newlines, a tab and a carriage
    // return.
    root.setAttribute ("roomLabel_61", juce::String (juce::CharPointer_UTF8 ("Kirche \xc3\xbc \xe2\x80\x94 \xf0\x9f\x8e\xb5")));
    root.setAttribute ("roomDescription_61", "line one\nline two\ttabbed\r");
    root.createNewChildElement ("PARAM")->setAttribute ("value", 0.25);

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (root, chunk);
    const auto xml = readChunk (chunk);

    ASSERT_NE (xml, nullptr);
    // Passing false makes attribute order count too, so the reader must keep attributes in written
    // order.
    EXPECT_TRUE (xml->isEquivalentTo (&root, false));
}

TEST (StateChunkReader, RefusesTextThatIsNotThePlainXmlItWrites)
{
    const char* refused[] = {
        "<PARAMS a=\"1\" a=\"2\"/>",                         // an attribute twice
        "<PARAMS><PARAM b=\"1\" b=\"1\"/></PARAMS>",
        "<PARAMS>text</PARAMS>",                             // text content
        "<PARAMS><!-- comment --></PARAMS>",
        "<PARAMS><?pi ?></PARAMS>",
        "<!DOCTYPE x><PARAMS/>",
        "<PARAMS><![CDATA[x]]></PARAMS>",
        "<PARAMS a='1'/>",                                   // single quotes
        "<PARAMS a=\"&bogus;\"/>",                           // unknown entity
        "<PARAMS a=\"&#;\"/>",
        "<PARAMS a=\"<\"/>",
        "<PARAMS a=\"1\"b=\"2\"/>",                          // no space between attributes
        "<PARAMS><PARAM></PARAMS>",                          // unmatched tags
        "<PARAMS></PARAM>",
        "<PARAMS>",
        "<PARAMS/><PARAMS/>",                                // two roots
        "<PARAMS/> trailing",
        "",
    };

    for (const auto* text : refused)
    {
        // Each text must be refused both when checked bare and when read from a framed chunk.
        EXPECT_FALSE (StateChunkReader::isPlainXml (text, std::strlen (text))) << text;
        EXPECT_EQ (readChunk (chunkOf (juce::String (declaration) + text)), nullptr) << text;
    }
}

TEST (StateChunkReader, RefusesMalformedUtf8AndDeepNesting)
{
    const std::string texts[] = {
        std::string ("<PARAMS a=\"\xff\xff\xff\"/>"),
        std::string ("<PARAMS a=\"\xc3\"/>"),                  // a lead byte without its continuation
        std::string ("<PARAMS a=\"\xe2\x80\"/>"),
        std::string ("<PARAMS a=\"x\x00y\"/>", 17),             // a zero inside the text
    };

    for (const auto& text : texts)
        EXPECT_FALSE (StateChunkReader::isPlainXml (text.data(), text.size()));

    std::string deep;
    // A hundred nested levels are refused, so the reader holds a nesting limit below that.
    for (int i = 0; i < 100; ++i) deep += "<A>";
    for (int i = 0; i < 100; ++i) deep += "</A>";
    EXPECT_FALSE (StateChunkReader::isPlainXml (deep.data(), deep.size()));
}

TEST (StateChunkReader, RefusesBrokenFramingWithoutReadingPastTheChunk)
{
    const auto good = chunkOf (juce::String (declaration) + "<PARAMS/>");
    ASSERT_NE (readChunk (good), nullptr);

    // Every cut of a good chunk is either still whole XML or refused.
    for (size_t size = 0; size < good.getSize(); ++size)
    {
        // An exact-size heap copy, so any read past the cut lands outside the allocation.
        juce::HeapBlock<char> exact (size);   // ASan sees a read past the copy
        std::memcpy (exact.get(), good.getData(), size);
        const auto xml = StateChunkReader::read (exact.get(), (int) size);
        EXPECT_TRUE (xml == nullptr || xml->hasTagName ("PARAMS")) << size;
    }

    // A null pointer with a nonzero size must give null.
    EXPECT_EQ (StateChunkReader::read (nullptr, 100), nullptr);

    auto negativeLength = good;
    // Bytes 4 to 7 hold the length field; all 0xff makes it negative as a signed int.
    negativeLength[4] = negativeLength[5] = negativeLength[6] = negativeLength[7] = (char) 0xff;
    EXPECT_EQ (readChunk (negativeLength), nullptr);

    auto wrongMagic = good;
    wrongMagic[0] = 'X';
    EXPECT_EQ (readChunk (wrongMagic), nullptr);
}
