/*
 * Turns a layout plus simulated responses into the bank file image. setResponse quantises each
 * response into its own slice of a preallocated int16 payload and records its scale. serialise
 * refuses to run until every slot is marked set. It then emits magic, header, texts, geometry,
 * layers, scales and payload in that order through a little-endian byte sink, and writeTo puts the
 * bytes on disk. The field order in serialise is the file layout itself, so any reordering changes
 * the format.
 */
#include "RoomBankWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace
{
    constexpr char magic[8] = { 'R', 'O', 'O', 'M', 'B', 'N', 'K', '3' };
    constexpr std::int32_t sampleFormatScaledInt16 = 1;

    /** Appends values byte by byte in little-endian order, independent of the host. */
    struct ByteSink
    {
        std::vector<std::uint8_t>& bytes;

        void u32 (std::uint32_t v)
        {
            // Writes the least significant byte first, so 0x01020304 becomes 04 03 02 01.
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back ((std::uint8_t) (v >> shift));
        }

        void i32 (std::int32_t v)   { u32 ((std::uint32_t) v); }
        // Casting to uint16 before the shift keeps sign extension out of the high byte, so -2 is
        // written as FE FF.
        void i16 (std::int16_t v)   { bytes.push_back ((std::uint8_t) v); bytes.push_back ((std::uint8_t) ((std::uint16_t) v >> 8)); }

        void f32 (float v)
        {
            static_assert (sizeof (float) == 4, "float32 is required");
            std::uint32_t bits;
            // memcpy copies the float's bit pattern without breaking aliasing rules.
            std::memcpy (&bits, &v, sizeof bits);
            u32 (bits);
        }

        void point (const RoomBankLayout::Point& p)   { f32 (p.x); f32 (p.y); f32 (p.z); }

        void text (const std::string& s)
        {
            // Writes a length prefix followed by the raw bytes, with no terminator; an empty
            // string is just four zero bytes.
            u32 ((std::uint32_t) s.size());

            for (char c : s)
                bytes.push_back ((std::uint8_t) c);
        }
    };
}

// Sizing every buffer here means setResponse never reallocates, so threads writing different
// indices touch disjoint elements. Using char rather than vector<bool> keeps each flag in its own
// memory location. At 210 responses of 20000 samples, the payload holds 4.2 million samples.
RoomBankWriter::RoomBankWriter (const RoomBankLayout& l)
    : layout (l),
      scales ((size_t) l.numResponses(), 0.0f),
      payload ((size_t) l.numResponses() * (size_t) l.irLength, 0),
      responseIsSet ((size_t) l.numResponses(), 0)
{
}

void RoomBankWriter::setResponse (int k, const std::vector<double>& samples, double physicalPeak)
{
    if (k < 0 || k >= layout.numResponses() || (int) samples.size() != layout.irLength)
        throw std::invalid_argument ("response index or length does not match the layout");

    double largest = 0.0;

    for (auto x : samples)
        largest = std::max (largest, std::abs (x));

    // Rejects a silent response, which would make the division below by zero, and an infinite
    // peak.
    if (! (largest > 0.0) || ! std::isfinite (largest))
        throw std::invalid_argument ("a response must be finite and not silent");

    // The largest sample lands on exactly +-32767: x / largest is exactly +-1 for it.
    auto* out = payload.data() + (size_t) k * (size_t) layout.irLength;

    for (size_t n = 0; n < samples.size(); ++n)
    {
        // For example, with largest 0.5, a sample of -0.25 gives -16383.5, which std::round takes
        // away from zero to -16384.
        const double q = std::round (samples[n] / largest * fullScale);
        out[n] = (std::int16_t) std::clamp (q, -double (fullScale), double (fullScale));
    }

    // Decoding the stored 32767 with this scale gives back physicalPeak, up to float rounding.
    scales[(size_t) k] = float (physicalPeak / fullScale);
    responseIsSet[(size_t) k] = 1;
}

std::vector<std::uint8_t> RoomBankWriter::serialise() const
{
    if (std::find (responseIsSet.begin(), responseIsSet.end(), 0) != responseIsSet.end())
        throw std::logic_error ("not every response has been set");

    std::vector<std::uint8_t> bytes;
    // Two bytes per sample plus room for the header, texts and geometry avoids regrowth in the
    // common case.
    bytes.reserve (payload.size() * 2 + 4096);
    ByteSink sink { bytes };

    for (char c : magic)
        bytes.push_back ((std::uint8_t) c);

    sink.i32 (layout.sampleRate);
    sink.i32 (layout.irLength);
    sink.i32 (layout.numPositions());
    sink.i32 (layout.numSources());
    sink.i32 ((std::int32_t) layout.layerHeights.size());
    // Eight magic bytes, six int32 values and seven float32 values make a fixed 60-byte block
    // before the first text.
    sink.i32 (sampleFormatScaledInt16);
    sink.f32 (layout.speedOfSound);
    sink.f32 (layout.roomMin.x); sink.f32 (layout.roomMax.x);
    sink.f32 (layout.roomMin.y); sink.f32 (layout.roomMax.y);
    sink.f32 (layout.roomMin.z); sink.f32 (layout.roomMax.z);

    sink.text (layout.name);
    sink.text (layout.description);

    for (const auto& p : layout.micPositions)     sink.point (p);
    for (const auto& p : layout.sourcePositions)  sink.point (p);
    for (auto layer : layout.heightLayerOfMic)    sink.i32 (layer);
    for (auto h : layout.layerHeights)            sink.f32 (h);
    for (auto s : scales)                         sink.f32 (s);
    for (auto v : payload)                        sink.i16 (v);

    return bytes;
}

void RoomBankWriter::writeTo (const std::string& path) const
{
    const auto bytes = serialise();
    std::ofstream file (path, std::ios::binary | std::ios::trunc);

    if (! file)
        throw std::runtime_error ("cannot open " + path + " for writing");

    file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    // Closing flushes the buffered data, so the check after it also catches write errors that only
    // appear at flush.
    file.close();

    if (! file)
        throw std::runtime_error ("failed writing " + path);
}
