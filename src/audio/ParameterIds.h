#pragma once

namespace halcyra::ParameterIds
{
    /** The keys by which the processor, its position feed and the editor reach the
        parameters. Their order here is the order the host lists them in. */
    inline constexpr const char* micX        = "micX";
    inline constexpr const char* micY        = "micY";
    inline constexpr const char* height      = "height";
    inline constexpr const char* source      = "source";
    inline constexpr const char* mix         = "mix";
    inline constexpr const char* outputTrim  = "outputTrim";
    inline constexpr const char* normalise   = "normalise";
    inline constexpr const char* crossfadeMs = "crossfadeMs";
}
