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

    /** The names of every file and folder in it, hidden ones too, sorted and joined
        by commas: what a test expects to find there and nothing else. */
    juce::String listing() const;

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};

} // namespace halcyra::test
