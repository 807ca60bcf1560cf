#pragma once

#include <juce_core/juce_core.h>

namespace halcyra::test
{

/** A new, empty folder of this process under the temp directory, removed with
    everything in it when the object goes. */
class TempFolder final
{
public:
    explicit TempFolder (const juce::String& prefix);
    ~TempFolder();

    juce::File file (const juce::String& name) const  { return folder.getChildFile (name); }
    const juce::File& getFolder() const noexcept       { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};

} // namespace halcyra::test
