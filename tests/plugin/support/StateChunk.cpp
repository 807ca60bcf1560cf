/*
 * Takes apart and rebuilds the component state of a JUCE plug-in. split finds the trailer by its
 * magic and length at the chunk's end, and the processor part is read and written in JUCE's binary
 * XML form. withProcessorXml puts a new processor part in front of the trailer that split kept, so
 * an edited chunk keeps the wrapper's bypass state. The other helpers read and set PARAM values
 * and build the hex attribute names for a room's texts.
 */
#include "StateChunk.h"

#include <cstring>

namespace halcyra::host
{

namespace
{
    constexpr const char* trailerMagic = "JUCEPrivateData";
    // The length of trailerMagic, without its terminating zero.
    constexpr size_t trailerMagicSize = 15;
    constexpr size_t int64Size = 8;
    // The 4 bytes "VC2!" followed by a 32-bit length.
    constexpr size_t xmlHeaderSize = 8;

    juce::String hexOfUtf8 (const juce::String& text)
    {
        juce::String result;

        // Each byte becomes two hex digits, padded so that 0x0a gives "0a"; "ab" gives "6162".
        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
            result << juce::String::toHexString ((int) (unsigned char) *p).paddedLeft ('0', 2);

        return result;
    }
}

StateChunk StateChunk::split (const juce::MemoryBlock& chunk)
{
    StateChunk result;
    const auto size = chunk.getSize();
    const auto* bytes = static_cast<const char*> (chunk.getData());

    // The smallest chunk with this layout is 31 bytes: the magic and the two int64s, with an empty
    // processor part and an empty tree.
    if (size < trailerMagicSize + 2 * int64Size
        || std::memcmp (bytes + size - trailerMagicSize, trailerMagic, trailerMagicSize) != 0)
        return result;

    const auto treeLength = (uint64_t) juce::ByteOrder::littleEndianInt64 (bytes + size - trailerMagicSize - int64Size);

    // A stored length larger than the bytes before the two int64s cannot fit, so the chunk is not
    // taken apart.
    if (treeLength > size - trailerMagicSize - 2 * int64Size)
        return result;

    // With S = 100 and V = 20, the processor part is 100 - 20 - 31 = 49 bytes.
    const auto processorSize = (size_t) (size - treeLength - trailerMagicSize - 2 * int64Size);

    // The int64 that follows the processor part must be zero; any other value means the chunk does
    // not have this layout.
    if (juce::ByteOrder::littleEndianInt64 (bytes + processorSize) != 0)
        return result;

    result.processorPart.append (bytes, processorSize);
    // The trailer starts at that zero int64 and runs to the end, so it is V + 31 bytes long.
    result.trailer.append (bytes + processorSize, size - processorSize);
    result.privateData = juce::ValueTree::readFromData (bytes + processorSize + int64Size, (size_t) treeLength);
    result.hasTrailer = true;
    return result;
}

bool StateChunk::isBypassed() const
{
    // A tree without a Bypass property gives false.
    return (bool) privateData.getProperty ("Bypass", false);
}

juce::MemoryBlock StateChunk::withProcessorXml (const juce::XmlElement& xml) const
{
    auto chunk = processorPartFromXml (xml);
    chunk.append (trailer.getData(), trailer.getSize());
    return chunk;
}

std::unique_ptr<juce::XmlElement> xmlFromProcessorPart (const juce::MemoryBlock& part)
{
    const auto size = part.getSize();
    const auto* bytes = static_cast<const char*> (part.getData());

    // A part must be at least 9 bytes long and start with "VC2!".
    if (size < xmlHeaderSize + 1 || std::memcmp (bytes, "VC2!", 4) != 0)
        return nullptr;

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    // The length must account for the whole part exactly, with a final zero byte; a truncated part
    // or one with extra bytes gives null.
    if (length + xmlHeaderSize + 1 != size || bytes[size - 1] != 0)
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (bytes + xmlHeaderSize, (int) length));
}

juce::MemoryBlock processorPartFromXml (const juce::XmlElement& xml)
{
    const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine());
    const auto length = text.getNumBytesAsUTF8();

    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    // MemoryOutputStream::writeInt writes little-endian, the order xmlFromProcessorPart reads.
    out.writeInt ((int) length);
    out.write (text.toRawUTF8(), length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String paramValue (const juce::XmlElement& params, const juce::String& id)
{
    // Only the first child whose id attribute matches is used.
    if (const auto* param = params.getChildByAttribute ("id", id))
        return param->getStringAttribute ("value");

    return {};
}

bool setParamValue (juce::XmlElement& params, const juce::String& id, double value)
{
    auto* param = params.getChildByAttribute ("id", id);

    if (param == nullptr)
        return false;

    // The double is stored as its text form in the value attribute.
    param->setAttribute ("value", value);
    return true;
}

juce::String roomLabelAttribute (const juce::String& roomId)
{
    // A room id of "hall" gives "roomLabel_68616c6c".
    return "roomLabel_" + hexOfUtf8 (roomId);
}

juce::String roomDescriptionAttribute (const juce::String& roomId)
{
    return "roomDescription_" + hexOfUtf8 (roomId);
}

} // namespace halcyra::host
