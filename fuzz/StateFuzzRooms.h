#pragma once

namespace halcyra::fuzz
{

/** Writes two small room banks ("hall", and "a b.c" with a non-ASCII letter) into the
    temporary folder "halcyra-fuzz-rooms", replacing what it held, and points
    HALCYRA_ROOMS_DIR at it. */
void installRoomFolder();

} // namespace halcyra::fuzz
