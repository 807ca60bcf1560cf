/*
 * Implements IBStream and ISizeableStream over a juce::MemoryBlock, with one position shared by
 * read, write, seek and tell. Reads stop at the end of the data and writes grow it. seek may move
 * the position past the end, where a read returns nothing and a write first extends the block.
 * addRef and release only count; nothing here deletes the object.
 */
#include "MemoryStream.h"

#include <cstring>

namespace halcyra::host
{

using namespace Steinberg;

MemoryStream::MemoryStream (const juce::MemoryBlock& contents)
    : data (contents)
{
}

tresult PLUGIN_API MemoryStream::queryInterface (const TUID iid, void** obj)
{
    // The class derives from two interfaces, so the static_cast picks the matching base subobject;
    // FUnknown maps to the IBStream base.
    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
        *obj = static_cast<IBStream*> (this);
    else if (FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
        *obj = static_cast<ISizeableStream*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }

    // Every successful query adds a reference, as the FUnknown rules expect.
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API MemoryStream::addRef()   { return ++references; }
uint32 PLUGIN_API MemoryStream::release()  { return --references; }

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // available is 0 when the position is at or past the end, and count also turns a negative
    // numBytes into 0: with size 10, position 8 and numBytes 4, two bytes are read.
    const auto available = juce::jmax ((int64) 0, (int64) data.getSize() - position);
    const auto count = juce::jlimit ((int64) 0, available, (int64) numBytes);

    if (count > 0)
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;

    // A short or empty read still returns kResultOk; the caller learns the count only through
    // numBytesRead.
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;

    const auto end = (size_t) (position + numBytes);

    // setSize with true zero-fills the new bytes, including any gap between the old end and a
    // position seeked beyond it.
    if (end > data.getSize())
        data.setSize (end, true);

    if (numBytes > 0)
        std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) numBytes);

    position += numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 base = 0;

    // With kIBSeekEnd and pos -4 on a 10-byte stream, the position becomes 6.
    if (mode == kIBSeekCur)
        base = position;
    else if (mode == kIBSeekEnd)
        base = (int64) data.getSize();
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    // A target before the start is rejected, and the position is left unchanged.
    if (base + pos < 0)
        return kInvalidArgument;

    position = base + pos;

    if (result != nullptr)
        *result = position;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    size = (int64) data.getSize();
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // Shrinking the block leaves the position where it was, so reads from beyond the new size
    // return nothing.
    data.setSize ((size_t) size, true);
    return kResultOk;
}

} // namespace halcyra::host
