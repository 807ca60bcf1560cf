/*
 * Defines the one built-in room: its stream settings, bounds, texts, six five-capsule mic lines
 * and seven sources. It also maps a response index back to its source/mic pair to look up that
 * pair's direct distance. Coordinates stay as floats and are widened to double only when read
 * through toVec3.
 */
#include "RoomBankLayout.h"

namespace
{
    // Each mic spot is a short line array of five capsules at one height.
    void addMicLine (RoomBankLayout& layout, float z, std::initializer_list<std::pair<float, float>> xy)
    {
        for (const auto& p : xy)
            layout.micPositions.push_back ({ p.first, p.second, z });
    }
}

// Decodes the index source-major. With 30 mic positions, k = 37 is source 1 at mic 7.
double RoomBankLayout::directDistance (int k) const
{
    const auto& source = sourcePositions[(size_t) (k / numPositions())];
    const auto& mic = micPositions[(size_t) (k % numPositions())];
    return distanceBetween (source.toVec3(), mic.toVec3());
}

RoomBankLayout RoomBankLayout::createBuiltInRoom()
{
    RoomBankLayout layout;
    layout.sampleRate = 48000;
    // 20000 samples at 48 kHz is about 0.417 s per response.
    layout.irLength = 20000;
    layout.speedOfSound = 343.0f;
    // With the corner at the origin, positions can be passed straight to the simulator, whose
    // image method expects the room to start at 0 on every axis.
    layout.roomMin = { 0.0f, 0.0f, 0.0f };
    layout.roomMax = { 5.741f, 5.763f, 2.353f };

    layout.name = "dEchorate - Ceiling + 4 walls";
    layout.description = "dEchorate shoebox with the ceiling and all four walls reflective "
                         "(floor still absorptive) -- the live end of the sweep.";

    // Six lines of five capsules give 30 mic positions, which with seven sources makes 210
    // responses.
    addMicLine (layout, 1.039f, { { 0.858f, 3.910f }, { 0.895f, 3.924f }, { 0.942f, 3.942f }, { 1.002f, 3.966f }, { 1.096f, 4.002f } });
    addMicLine (layout, 0.980f, { { 0.817f, 2.244f }, { 0.803f, 2.207f }, { 0.786f, 2.160f }, { 0.764f, 2.098f }, { 0.730f, 2.004f } });
    addMicLine (layout, 1.163f, { { 2.183f, 1.726f }, { 2.218f, 1.708f }, { 2.262f, 1.684f }, { 2.320f, 1.654f }, { 2.408f, 1.607f } });
    addMicLine (layout, 1.310f, { { 3.343f, 2.357f }, { 3.364f, 2.391f }, { 3.391f, 2.434f }, { 3.425f, 2.488f }, { 3.479f, 2.573f } });
    addMicLine (layout, 0.910f, { { 3.771f, 3.965f }, { 3.744f, 3.936f }, { 3.709f, 3.900f }, { 3.665f, 3.852f }, { 3.596f, 3.780f } });
    addMicLine (layout, 1.460f, { { 3.130f, 3.372f }, { 3.097f, 3.396f }, { 3.057f, 3.426f }, { 3.005f, 3.464f }, { 2.924f, 3.524f } });

    layout.sourcePositions = { { 0.960f, 4.769f, 1.437f },
                               { 0.876f, 0.868f, 1.430f },
                               { 4.644f, 0.812f, 1.408f },
                               { 4.692f, 4.735f, 1.429f },
                               { 1.523f, 0.723f, 1.184f },
                               { 4.447f, 2.069f, 1.214f },
                               { 3.651f, 1.004f, 1.380f } };

    // The mics sit at several heights, but the bank is addressed as a single
    // horizontal layer at the mean capsule height.
    layout.heightLayerOfMic.assign (layout.micPositions.size(), 0);
    // This is the mean of the six line heights: (1.039 + 0.980 + 1.163 + 1.310 + 0.910 + 1.460) /
    // 6 ≈ 1.14367.
    layout.layerHeights = { 1.1437f };

    return layout;
}
