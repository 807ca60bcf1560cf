#include "TestBanks.h"

#include "RoomBankReader.h"

#include <gtest/gtest.h>

namespace halcyra::test
{

RoomBank makeLoadedBank (const TestBankSpec& spec)
{
    RoomBank bank;
    juce::String error;
    const auto bytes = makeBankBytes (spec);
    EXPECT_TRUE (parseRoomBank (bank, bytes.data(), bytes.size(), error)) << error;
    return bank;
}

void writeBytes (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << file.getFullPathName();
}

} // namespace halcyra::test
