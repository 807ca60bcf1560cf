#pragma once

#include "HalcyraAudioProcessor.h"
#include "RoomView.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

namespace halcyra::test
{

/** A room view of a processor whose current room the test chooses: a bank made from a
    test spec, or none at all. The processor's own room is put back at the end. */
class RoomViewFixture : public ::testing::Test
{
protected:
    ~RoomViewFixture() override
    {
        processor.currentRoom = builtIn;
    }

    void useRoom (const TestBankSpec& spec)
    {
        room = makeLoadedBank (spec);
        processor.currentRoom = &room;
        view.updateWorldBounds();
    }

    void useNoRoom()
    {
        processor.currentRoom = nullptr;
        view.updateWorldBounds();
    }

    HalcyraAudioProcessor processor;
    RoomBank* builtIn = processor.currentRoom;
    RoomBank room;
    RoomView view { processor };
};

} // namespace halcyra::test
