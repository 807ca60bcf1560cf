#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>

#include <atomic>

namespace halcyra::host
{

/** The stream a host hands to IComponent::getState() and setState(): a growable block of
    bytes with a read/write position, which also reports its size (ISizeableStream).

    The creator owns the stream: the reference count is kept for the plug-in's sake but
    never deletes it, so a stream may live on the stack for the duration of a call.
*/
class MemoryStream final : public Steinberg::IBStream,
                           public Steinberg::ISizeableStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (const juce::MemoryBlock& contents);
    virtual ~MemoryStream() = default;

    const juce::MemoryBlock& getData() const noexcept   { return data; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    juce::MemoryBlock data;
    Steinberg::int64 position = 0;
    std::atomic<Steinberg::uint32> references { 1 };

    JUCE_DECLARE_NON_COPYABLE (MemoryStream)
};

} // namespace halcyra::host
