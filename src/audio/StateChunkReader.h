#pragma once

#include <juce_core/juce_core.h>

namespace halcyra
{

/** Reads the XML out of a state chunk in JUCE's binary XML form (the 32-bit magic
    "VC2!", a 32-bit length, the text).

    State chunks come from hosts' project files, and so from anywhere. JUCE's XML
    reader trusts its input: malformed UTF-8 makes it read past the text, and some
    malformed documents keep it busy for seconds. So the text is checked first
    against the plain XML the plug-in writes (a declaration and nested elements with
    double-quoted attributes, no text, comments or other markup, no attribute twice)
    and only then parsed. Any thread; keeps no state.
*/
class StateChunkReader final
{
public:
    /** The chunk's root element, or null when the chunk holds no such XML. Never reads
        outside [data, data + sizeInBytes). */
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    /** True when text is well-formed UTF-8 and the plain XML described above. */
    static bool isPlainXml (const char* text, size_t numBytes);
};

} // namespace halcyra
