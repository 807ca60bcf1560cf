#include "HalcyraAudioProcessorEditor.h"

#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"

namespace halcyra
{

namespace
{
    const juce::String separator (juce::CharPointer_UTF8 ("   \xc2\xb7   "));
    const juce::String times (juce::CharPointer_UTF8 (" \xc3\x97 "));
}

juce::String HalcyraAudioProcessorEditor::makeStatusText (const RoomBank& room, float distance, int audibleSpot,
                                                          bool gliding, const juce::String& loadError)
{
    if (! room.loaded)
        return "room bank failed to load: " + loadError;

    // Sound needs this long from the source to the audible spot; a bank's speed of sound
    // below 1 m/s would make it absurd.
    const auto preDelayMs = distance / juce::jmax (room.speedOfSound, 1.0f) * 1000.0f;
    auto text = juce::String (distance, 2) + " m to source" + separator + "pre-delay " + juce::String (preDelayMs, 1) + " ms";

    if (audibleSpot >= 0)
        text << separator << "mic #" << audibleSpot;

    if (gliding)
        text << separator << "moving...";

    return text;
}

juce::String HalcyraAudioProcessorEditor::makeRoomFactsText (const RoomBank& room)
{
    const auto responseSeconds = (float) room.irLength / (float) juce::jmax (1, room.sampleRate);

    return juce::String (room.xMax - room.xMin, 1) + times + juce::String (room.yMax - room.yMin, 1) + times
         + juce::String (room.zMax - room.zMin, 1) + " m\n"
         + "RT " + juce::String (responseSeconds, 2) + " s" + separator
         + juce::String (room.numPositions) + " mic spots" + separator
         + juce::String (room.numSources) + (room.numSources == 1 ? " source" : " sources");
}

void HalcyraAudioProcessorEditor::showDescription (const juce::String& description)
{
    descriptionEditor.setText (description, false);
    handedDescription = description;

    // JUCE's text editor keeps "\r\n" as "\n", so only its own text tells a later edit
    // by the user from what was handed to it.
    heldDescription = descriptionEditor.getText();
}

void HalcyraAudioProcessorEditor::followDescription()
{
    // Compared with what the processor handed over, not with the editor's text: a text
    // with "\r\n" line ends would differ from the editor's every time and be set anew.
    if (! hasUncommittedDescription())
        if (const auto description = processorRef.getRoomDescription(); description != handedDescription)
            showDescription (description);
}

bool HalcyraAudioProcessorEditor::hasUncommittedDescription() const
{
    // JUCE reports a text editor's focus loss through a message, so a tick or a room
    // change may come between the user leaving the editor and the commit: a text that
    // differs from the one last shown is the user's and is not overwritten.
    return descriptionEditor.hasKeyboardFocus (true) || descriptionEditor.getText() != heldDescription;
}

void HalcyraAudioProcessorEditor::commitDescription()
{
    // Only an edit is stored: a description merely shown and left keeps its exact text,
    // line ends included, and one typed for a room goes to that room even when the
    // processor has moved on to another.
    if (const auto typed = descriptionEditor.getText(); typed != heldDescription)
    {
        processorRef.setRoomDescription (shownRoomIndex, typed);
        heldDescription = typed;
    }
}

int HalcyraAudioProcessorEditor::shownSourceIndex() const
{
    const auto value = (int) processorRef.parameters.getRawParameterValue (ParameterIds::source)->load();
    const auto count = juce::jmax (1, (int) processorRef.getCurrentRoomOrEmpty().numSources);
    return value < 0 ? 0 : juce::jmin (value, count - 1);
}

void HalcyraAudioProcessorEditor::timerCallback()
{
    roomView.repaint();

    if (processorRef.currentRoomIndex.load() != shownRoomIndex)
        refreshRoomInfo();

    if (sourceBox.getSelectedId() != shownSourceIndex() + 1)
        sourceBox.setSelectedId (shownSourceIndex() + 1, juce::dontSendNotification);

    if (! roomNameLabel.isBeingEdited())
        if (const auto label = processorRef.getRoomLabel(); roomNameLabel.getText() != label)
            roomNameLabel.setText (label, juce::dontSendNotification);

    followDescription();

    statusLabel.setText (makeStatusText (processorRef.getCurrentRoomOrEmpty(), processorRef.activeDistance.load(),
                                         processorRef.activePositionIndex.load(), processorRef.engine.crossfading.load(),
                                         processorRef.roomLoadError),
                         juce::dontSendNotification);
}

void HalcyraAudioProcessorEditor::refreshRoomInfo()
{
    const auto& room = processorRef.getCurrentRoomOrEmpty();
    const auto index = processorRef.currentRoomIndex.load();

    roomBox.setSelectedId (index + 1, juce::dontSendNotification);

    const auto sources = juce::jmax (1, (int) room.numSources);

    if (sourceBox.getNumItems() != sources)
    {
        sourceBox.clear (juce::dontSendNotification);

        for (int i = 0; i < sources; ++i)
            sourceBox.addItem (juce::String::charToString ((juce::juce_wchar) ('A' + i)), i + 1);
    }

    sourceBox.setSelectedId (shownSourceIndex() + 1, juce::dontSendNotification);

    const auto severalLayers = room.numHeights > 1;
    heightBox.setVisible (severalLayers);
    heightCaption.setVisible (severalLayers);

    // Also while the name is being edited: a room change drops what was typed.
    roomNameLabel.setText (processorRef.getRoomLabel(), juce::dontSendNotification);

    // Another room shows its own description, after what was typed for the room shown
    // until now has gone to that room. The same room chosen again, or a room that failed
    // to load, leaves an edit in progress alone.
    if (index != shownRoomIndex)
    {
        commitDescription();
        showDescription (processorRef.getRoomDescription());
    }
    else
    {
        followDescription();
    }

    if (room.loaded)
        roomInfoLabel.setText (makeRoomFactsText (room), juce::dontSendNotification);

    roomView.updateWorldBounds();
    shownRoomIndex = index;
    resized();
}

} // namespace halcyra
