/*
 * Builds small room banks in memory as ROOMBNK2 byte streams and installs them as a rooms folder
 * for the fuzz targets. makeBank writes, in order, a header of ints and floats, a name with its
 * length in front, two mic positions, one position for each source, two zero ints, one float, and
 * then the responses. installRoomFolder clears the temporary folder, writes two banks with 3 and 8
 * sources, and only then sets HALCYRA_ROOMS_DIR. For the setting to take effect, it has to run
 * before anything reads that variable.
 */
#include "StateFuzzRooms.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace halcyra::fuzz
{

namespace
{
    void appendInt (juce::MemoryOutputStream& out, int value)     { out.writeInt (value); }
    void appendFloat (juce::MemoryOutputStream& out, float value) { out.writeFloat (value); }

    // Only the source count varies. JUCE's stream writes each int and float in little-endian
    // order.
    juce::MemoryBlock makeBank (int numSources)
    {
        juce::MemoryOutputStream out;
        out.write ("ROOMBNK2", 8);

        for (auto v : { 48000, 16, 2, numSources, 1, 0 })
            appendInt (out, v);

        for (auto v : { 343.0f, 0.0f, 3.0f, 0.0f, 2.0f, 0.0f, 2.5f })
            appendFloat (out, v);

        const juce::String name ("Fuzz room");
        appendInt (out, (int) name.getNumBytesAsUTF8());
        out.write (name.toRawUTF8(), name.getNumBytesAsUTF8());

        // Two mic positions, with x at 0.5 and 2.5 and the same y and z.
        for (int p = 0; p < 2; ++p)
            for (auto v : { 0.5f + 2.0f * (float) p, 1.0f, 1.2f })
                appendFloat (out, v);

        for (int s = 0; s < numSources; ++s)
            for (auto v : { 1.5f, 0.2f + 0.3f * (float) s, 1.4f })
                appendFloat (out, v);

        appendInt (out, 0);
        appendInt (out, 0);
        appendFloat (out, 1.2f);

        // Each 16-sample response opens with 1.0 and then decays as 0.1/k. For example, i = 17
        // gives k = 1 and 0.1. With 3 sources that is 2 × 3 × 16 = 96 floats.
        for (int i = 0; i < 2 * numSources * 16; ++i)
            appendFloat (out, i % 16 == 0 ? 1.0f : 0.1f / (float) (i % 16));

        return out.getMemoryBlock();
    }
}

void installRoomFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("halcyra-fuzz-rooms");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto hall = makeBank (3);
    folder.getChildFile ("hall.bin").replaceWithData (hall.getData(), hall.getSize());

    const auto awkward = makeBank (8);
    folder.getChildFile (juce::String (juce::CharPointer_UTF8 ("a b.c \xc3\xbc.bin")))
        .replaceWithData (awkward.getData(), awkward.getSize());

    // The final argument 1 replaces any value already set.
    setenv ("HALCYRA_ROOMS_DIR", folder.getFullPathName().toRawUTF8(), 1);
}

} // namespace halcyra::fuzz
