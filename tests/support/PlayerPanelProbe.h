/*
 * Gives tests reach into a FilePlayerPanel's private controls and state through a reference it
 * holds, without changing the panel. Tests can list the controls by name, take typed references to
 * most of them, check the file chooser and scrubbing flag, and run the panel's timer step by hand.
 */
#pragma once

#include "FilePlayerPanel.h"

#include <map>
#include <string>

namespace halcyra
{

/** The tests' view of a source-player panel's controls, which it keeps private. */
struct PlayerPanelProbe
{
    // Only a reference is kept, so the panel must outlive the probe.
    explicit PlayerPanelProbe (FilePlayerPanel& panelToInspect) : panel (panelToInspect) {}

    /** Every control by its member name. */
    std::map<std::string, juce::Component*> controls() const
    {
        auto& p = panel;
        // std::map sorts by key, so iterating visits controls alphabetically, not in panel order;
        // loadButton and bounceButton are reachable only through this map.
        return { { "loadButton", &p.loadButton }, { "playButton", &p.playButton }, { "stopButton", &p.stopButton },
                 { "bounceButton", &p.bounceButton }, { "loopToggle", &p.loopToggle },
                 { "useAsSourceToggle", &p.useAsSourceToggle }, { "positionSlider", &p.positionSlider },
                 { "fileLabel", &p.fileLabel }, { "infoLabel", &p.infoLabel }, { "elapsedLabel", &p.elapsedLabel },
                 { "totalLabel", &p.totalLabel } };
    }

    juce::TextButton& playButton() const        { return panel.playButton; }
    juce::TextButton& stopButton() const        { return panel.stopButton; }
    juce::ToggleButton& loopToggle() const      { return panel.loopToggle; }
    juce::ToggleButton& useAsSourceToggle() const { return panel.useAsSourceToggle; }
    juce::Slider& positionSlider() const        { return panel.positionSlider; }
    juce::Label& fileLabel() const              { return panel.fileLabel; }
    juce::Label& infoLabel() const              { return panel.infoLabel; }
    juce::Label& elapsedLabel() const           { return panel.elapsedLabel; }
    juce::Label& totalLabel() const             { return panel.totalLabel; }
    // Null while the panel holds no chooser.
    const juce::FileChooser* chooser() const    { return panel.chooser.get(); }
    bool isScrubbing() const                    { return panel.scrubbing; }
    // Runs the panel's timer callback at once, so a test steps its periodic update without a
    // running timer or message loop.
    void tick() const                           { panel.timerCallback(); }

    FilePlayerPanel& panel;
};

} // namespace halcyra
