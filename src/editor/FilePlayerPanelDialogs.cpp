#include "FilePlayerPanel.h"

#include "HalcyraAudioProcessor.h"

namespace halcyra
{

void FilePlayerPanel::chooseFileToLoad()
{
    // Held until the next dialog or the panel's end, so the result callback always runs
    // while its chooser exists.
    chooser = std::make_unique<juce::FileChooser> ("Load an audio file", juce::File(),
                                                   "*.wav;*.aif;*.aiff;*.aifc;*.flac;*.mp3;*.ogg;*.oga;*.wma", true, false, nullptr);

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc) { loadChosenFile (fc.getResult()); });
}

void FilePlayerPanel::chooseBounceTarget()
{
    const auto& current = processorRef.currentFile;
    const auto folder = current.existsAsFile() ? current.getParentDirectory()
                                               : juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    chooser = std::make_unique<juce::FileChooser> ("Bounce room render", folder.getChildFile ("room-render.wav"),
                                                   "*.wav", true, false, nullptr);

    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& fc) { bounceToChosenFile (fc.getResult()); });
}

void FilePlayerPanel::loadChosenFile (const juce::File& chosen)
{
    // A cancelled dialog gives no file.
    if (! chosen.existsAsFile())
        return;

    const auto error = processorRef.loadAudioFile (chosen);
    updateFileLabels();

    if (error.isNotEmpty())
    {
        fileLabel.setText ("Could not load: " + chosen.getFileName(), juce::dontSendNotification);
        showMessage (juce::MessageBoxIconType::WarningIcon, "Load failed", error);
        return;
    }

    // A freshly loaded file is what the user wants to hear through the room; the
    // toggle's own click action switches the processor's input over.
    useAsSourceToggle.setToggleState (true, juce::sendNotification);
}

void FilePlayerPanel::bounceToChosenFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto target = chosen.withFileExtension ("wav");
    const auto error = processorRef.renderToFile (target);

    if (error.isEmpty())
        showMessage (juce::MessageBoxIconType::InfoIcon, "Bounce complete", target.getFullPathName());
    else
        showMessage (juce::MessageBoxIconType::WarningIcon, "Bounce failed", error);
}

} // namespace halcyra
