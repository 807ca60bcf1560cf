#pragma once

#include <cctype>
#include <string>

namespace halcyra::test
{

/** A test name made of a row's name, every character that GoogleTest does not allow
    in one replaced by an underscore. */
inline std::string testNameOf (const char* name)
{
    std::string result;

    for (const auto* c = name; *c != 0; ++c)
        result += std::isalnum ((unsigned char) *c) ? *c : '_';

    return result;
}

} // namespace halcyra::test
