/*
 * Checks a host's saved state chunk before JUCE parses it. read() takes the text length from the
 * eight-byte header, and isPlainXml first requires that text to be well-formed UTF-8 and then a
 * narrow XML subset. Only after both checks pass does getXmlFromBinary run on the chunk. The
 * subset is one root element, with an optional XML declaration before it. Attributes are
 * double-quoted and use only the five named entities or numeric references, and elements hold only
 * child elements. Text content, comments, CDATA and doctypes are refused, as is nesting more than
 * sixteen levels below the root.
 */
#include "StateChunkReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>
#include <vector>

namespace halcyra
{

namespace
{
    // The plug-in's own state is two levels deep; anything far deeper is not ours.
    constexpr int maximumDepth = 16;

    bool isWellFormedUtf8 (const uint8_t* text, size_t n) noexcept
    {
        for (size_t i = 0; i < n;)
        {
            const auto lead = text[i++];

            if (lead < 0x80)
                continue;

            // The lead byte decides how many continuation bytes follow, as 0xe2 takes two in 0xe2
            // 0x82 0xac. A lead of 0xc0, 0xc1, 0xf5 or above, or a bare continuation byte such as
            // 0x80, gives 0 and fails.
            const size_t extra = lead >= 0xf0 && lead <= 0xf4 ? 3
                               : lead >= 0xe0 && lead <= 0xef ? 2
                               : lead >= 0xc2 && lead <= 0xdf ? 1
                                                              : 0;

            // n - i < extra refuses a sequence cut off by the end of the text before any of its
            // bytes are read.
            if (extra == 0 || n - i < extra)
                return false;

            for (size_t j = 0; j < extra; ++j)
                if ((text[i++] & 0xc0) != 0x80)
                    return false;
        }

        return true;
    }

    /** A recursive-descent check of the XML subset, over bytes it never reads past. */
    class PlainXmlScanner
    {
    public:
        PlainXmlScanner (const char* text, size_t n) : position (text), end (text + n) {}

        bool scan()
        {
            skipWhitespace();

            if (startsWith ("<?"))
            {
                // Only a declaration that begins "<?xml " is allowed; any other processing
                // instruction fails the text.
                if (! startsWith ("<?xml "))
                    return false;

                position += 6;

                // skipPast stops at any '<', so a declaration fails when a tag opens before its
                // "?>".
                if (! skipPast ("?>"))
                    return false;

                skipWhitespace();
            }

            if (! element (0))
                return false;

            // What follows the root is whitespace, or the zero that ends the text.
            while (position < end && (isWhitespace (*position) || *position == 0))
                ++position;

            return position == end;
        }

    private:
        static bool isWhitespace (char c)  { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
        static bool isDigit (char c)       { return c >= '0' && c <= '9'; }
        static bool isNameStart (char c)   { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
        static bool isNameChar (char c)    { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

        bool startsWith (std::string_view s) const
        {
            // The length test comes first, so fewer bytes left than s holds gives false without
            // reading past end.
            return (size_t) (end - position) >= s.size() && std::string_view (position, s.size()) == s;
        }

        bool accept (char c)
        {
            if (position < end && *position == c)
            {
                ++position;
                return true;
            }

            return false;
        }

        void skipWhitespace()
        {
            while (position < end && isWhitespace (*position))
                ++position;
        }

        bool skipPast (std::string_view s)
        {
            for (; position < end; ++position)
            {
                if (startsWith (s))
                {
                    position += s.size();
                    return true;
                }

                if (*position == '<')
                    return false;
            }

            return false;
        }

        // Returns an empty view, without moving, when the next byte cannot start a name. Names are
        // ASCII only, so a name with any other byte ends there or fails.
        std::string_view name()
        {
            const auto* start = position;

            if (position < end && isNameStart (*position))
                while (position < end && isNameChar (*position))
                    ++position;

            return { start, (size_t) (position - start) };
        }

        // Entered just past '&'. For "&#x1F;" it accepts '#', 'x', two hex digits and ';'. No
        // digits, or more than seven, fails.
        bool entity()
        {
            for (auto known : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (startsWith (known))
                {
                    position += std::string_view (known).size();
                    return true;
                }
            }

            if (! accept ('#'))
                return false;

            const bool hex = accept ('x');
            int digits = 0;

            while (position < end && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *position) >= 0
                                          : isDigit (*position)))
            {
                ++position;
                ++digits;
            }

            return digits > 0 && digits <= 7 && accept (';');
        }

        // A value runs to the next double quote, and single-quoted values fail. A raw '<', a zero
        // byte or an '&' that starts no known entity fails the text.
        bool attributeValue()
        {
            if (! accept ('"'))
                return false;

            while (position < end && *position != '"')
            {
                const auto c = *position++;

                if (c == '<' || c == 0 || (c == '&' && ! entity()))
                    return false;
            }

            return accept ('"');
        }

        // Depth is 0 at the root, so an element at depth 17 fails. The first loop reads attributes
        // up to '>' or a self-closing "/>". The second loop reads children until a closing tag
        // whose name matches.
        bool element (int depth)
        {
            if (depth > maximumDepth || ! accept ('<'))
                return false;

            const auto tag = name();

            if (tag.empty())
                return false;

            std::vector<std::string_view> attributes;

            for (;;)
            {
                // This is sampled before the skip, so an attribute written straight after the tag
                // name or after the previous value, as in <a b="1"c="2">, fails.
                const auto hadWhitespace = position < end && isWhitespace (*position);
                skipWhitespace();

                if (accept ('/'))
                    return accept ('>');

                if (accept ('>'))
                    break;

                const auto attribute = name();

                if (! hadWhitespace || attribute.empty())
                    return false;

                // A repeated attribute name fails the text.
                for (auto seen : attributes)
                    if (seen == attribute)
                        return false;

                attributes.push_back (attribute);
                skipWhitespace();

                if (! accept ('='))
                    return false;

                skipWhitespace();

                if (! attributeValue())
                    return false;
            }

            for (;;)
            {
                skipWhitespace();

                if (startsWith ("</"))
                {
                    position += 2;

                    // Whitespace between "</" and the name makes name() empty, which never equals
                    // tag.
                    if (name() != tag)
                        return false;

                    skipWhitespace();
                    return accept ('>');
                }

                // Anything but a child start tag fails here, including text, a comment or CDATA.
                // The length test keeps position[1] inside the bytes.
                if (! startsWith ("<") || (size_t) (end - position) < 2 || ! isNameStart (position[1]))
                    return false;

                if (! element (depth + 1))
                    return false;
            }
        }

        const char* position;
        const char* end;
    };
}

bool StateChunkReader::isPlainXml (const char* text, size_t numBytes)
{
    return isWellFormedUtf8 (reinterpret_cast<const uint8_t*> (text), numBytes)
        && PlainXmlScanner (text, numBytes).scan();
}

std::unique_ptr<juce::XmlElement> StateChunkReader::read (const void* data, int sizeInBytes)
{
    // The framing as JUCE writes and reads it: magic, 32-bit length, then the text.
    constexpr int headerSize = 8;

    // The chunk must be longer than the header, so a chunk with no text is refused before its
    // length field is read.
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    // The length is read little-endian from offset 4, and the four magic bytes before it are not
    // checked here.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    // A declared length beyond the bytes present is cut to them. A length that reads as negative
    // leaves textLength at or below 0, which is refused.
    const auto textLength = juce::jmin (sizeInBytes - headerSize, declaredLength);

    if (textLength <= 0 || ! isPlainXml (bytes + headerSize, (size_t) textLength))
        return {};

    // JUCE parses the full chunk only once its text has passed both checks.
    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

} // namespace halcyra
