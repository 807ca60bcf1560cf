#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace halcyra::host
{

/** The component state of a JUCE plug-in taken apart. The chunk is the processor's own
    bytes, then an int64 zero, a value tree holding the wrapper's bypass state, an int64
    (little-endian) with that tree's length V, and the 15 bytes "JUCEPrivateData": for a
    chunk of S bytes the processor's part is its first S - V - 31 bytes. */
struct StateChunk
{
    juce::MemoryBlock processorPart;
    juce::MemoryBlock trailer;          ///< everything after the processor part
    juce::ValueTree privateData;

    /** True when the chunk was laid out as above; the parts are filled only then. */
    bool hasTrailer = false;

    static StateChunk split (const juce::MemoryBlock& chunk);

    /** The wrapper's bypass flag; false when the tree has none. */
    bool isBypassed() const;

    /** This chunk with its processor part replaced by the processor part holding xml. */
    juce::MemoryBlock withProcessorXml (const juce::XmlElement& xml) const;
};

/** The XML of a processor part written in JUCE's binary XML form: "VC2!", a 32-bit
    little-endian length L, L bytes of XML and a zero byte (L + 9 bytes in all). Null when
    the bytes are not in that form. */
std::unique_ptr<juce::XmlElement> xmlFromProcessorPart (const juce::MemoryBlock& part);

/** The processor part holding xml, in the same form. */
juce::MemoryBlock processorPartFromXml (const juce::XmlElement& xml);

/** The value attribute of the PARAM child with parameter id, or an empty text. */
juce::String paramValue (const juce::XmlElement& params, const juce::String& id);

/** Sets the value attribute of the PARAM child with parameter id; false if none has it. */
bool setParamValue (juce::XmlElement& params, const juce::String& id, double value);

/** The attribute names under which the processor keeps a room's label and description:
    the prefix followed by the id's UTF-8 bytes in lower-case hex. */
juce::String roomLabelAttribute (const juce::String& roomId);
juce::String roomDescriptionAttribute (const juce::String& roomId);

} // namespace halcyra::host
