#include "HalcyraAudioProcessor.h"

#include "StateChunkReader.h"

#include <cstring>

namespace halcyra
{

namespace
{
    const juce::Identifier roomIdKey ("roomId");

    juce::Identifier roomTextKey (const char* prefix, const juce::String& roomId)
    {
        // Room ids come from file names and may hold spaces, dots or any letter, none
        // of which XML allows in every position of an attribute name. Hex digits of
        // the id's bytes always do, and keep one key per id.
        const auto utf8 = roomId.toRawUTF8();
        return juce::String (prefix) + juce::String::toHexString (utf8, (int) std::strlen (utf8), 0);
    }
}

juce::Identifier HalcyraAudioProcessor::roomLabelKey (const juce::String& roomId)
{
    return roomTextKey ("roomLabel_", roomId);
}

juce::Identifier HalcyraAudioProcessor::roomDescriptionKey (const juce::String& roomId)
{
    return roomTextKey ("roomDescription_", roomId);
}

void HalcyraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void HalcyraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = StateChunkReader::read (data, sizeInBytes))
    {
        // Exactly "PARAMS": JUCE's tag test ignores case, and a tree taken in under
        // another spelling would be written back under it from then on.
        if (xml->getTagName() == parameters.state.getType().toString())
        {
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
            matchParametersToTheirStoredValues();
        }
    }

    const auto index = catalogue.indexOfId (parameters.state.getProperty (roomIdKey).toString());

    // The built-in room (index 0) is never switched back to: restoring a state saved
    // on it keeps whichever folder room the user has chosen since.
    if (index > 0)
    {
        if (preparedSampleRate > 0.0)
        {
            selectRoom (index);
        }
        else
        {
            currentRoomIndex.exchange (index);
            currentRoom = catalogue.getRoom (index);
        }
    }
    else if (currentRoomIndex > 0)
    {
        // The folder room stays, so the tree must keep naming it: otherwise the next
        // save would record the built-in room while the folder room is what plays.
        parameters.state.setProperty (roomIdKey, catalogue.getRoomId (currentRoomIndex), nullptr);
    }

    fileStateRestored = false;

    if (getSampleRate() > 0.0)
    {
        restoreFileState();
        fileStateRestored = true;
    }
}

void HalcyraAudioProcessor::matchParametersToTheirStoredValues()
{
    // The tree hands a restored value on only when it differs from the one it holds,
    // and it holds values snapped to the parameter's steps. A switch a host left at
    // 0.3 is held as "off", so restoring "off" would leave the host reading 0.3.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto stored = ranged->convertTo0to1 (parameters.getRawParameterValue (ranged->paramID)->load());

            if (ranged->getValue() != stored)
                ranged->setValueNotifyingHost (stored);
        }
    }
}

juce::String HalcyraAudioProcessor::getRoomLabel() const
{
    const auto stored = parameters.state.getProperty (roomLabelKey (catalogue.getRoomId (currentRoomIndex))).toString();

    if (stored.isNotEmpty())
        return stored;

    if (const auto& room = getCurrentRoomOrEmpty(); room.loaded && room.name.isNotEmpty())
        return room.name;

    return "Untitled Room";
}

void HalcyraAudioProcessor::setRoomLabel (const juce::String& newLabel)
{
    parameters.state.setProperty (roomLabelKey (catalogue.getRoomId (currentRoomIndex)), newLabel.trim(), nullptr);
}

juce::String HalcyraAudioProcessor::getRoomDescription() const
{
    const auto stored = parameters.state.getProperty (roomDescriptionKey (catalogue.getRoomId (currentRoomIndex))).toString();

    if (stored.isNotEmpty())
        return stored;

    if (const auto& room = getCurrentRoomOrEmpty(); room.loaded)
        return room.description;

    return {};
}

void HalcyraAudioProcessor::setRoomDescription (const juce::String& newDescription)
{
    setRoomDescription (currentRoomIndex.load(), newDescription);
}

void HalcyraAudioProcessor::setRoomDescription (int roomIndex, const juce::String& newDescription)
{
    // Without this check an unknown index would store under the empty id's key, which
    // names no room and would ride along in every saved state.
    if (roomIndex < 0 || roomIndex >= (int) catalogue.entries.size())
        return;

    parameters.state.setProperty (roomDescriptionKey (catalogue.getRoomId (roomIndex)), newDescription.trim(), nullptr);
}

} // namespace halcyra
