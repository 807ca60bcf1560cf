# JUCE's modules are compiled exactly once, into halcyra_juce. The room, audio and
# editor libraries, the plug-in's shared code, the tests and the tools all link it and
# inherit one set of configuration macros, so every translation unit sees the same
# class layouts.

find_package(PkgConfig REQUIRED)

# Debian's JUCE uses the system codecs and image libraries instead of bundled copies.
pkg_check_modules(HALCYRA_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib)

# The FFT behind juce::dsp::Convolution runs on FFTW, linked statically so the module
# does not depend on a development symlink at run time.
find_library(HALCYRA_FFTW3F_STATIC NAMES libfftw3f.a REQUIRED)

set(HALCYRA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_JACK=1
    JUCE_JACK_CLIENT_NAME="Halcyra"
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

set(HALCYRA_JUCE_MODULES
    juce_core juce_events juce_data_structures
    juce_audio_basics juce_audio_devices juce_audio_formats
    juce_audio_processors juce_audio_utils juce_dsp
    juce_graphics juce_gui_basics juce_gui_extra)

add_library(halcyra_juce STATIC)

foreach(module IN LISTS HALCYRA_JUCE_MODULES)
    target_link_libraries(halcyra_juce PRIVATE juce::${module})
    target_compile_definitions(halcyra_juce PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

target_include_directories(halcyra_juce PUBLIC
    "${JUCE_MODULES_DIR}"
    $<TARGET_PROPERTY:juce::juce_vst3_headers,INTERFACE_INCLUDE_DIRECTORIES>)

target_compile_definitions(halcyra_juce PUBLIC
    ${HALCYRA_JUCE_DEFINITIONS}
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)

target_link_libraries(halcyra_juce
    PRIVATE
        juce::juce_recommended_config_flags
    PUBLIC
        PkgConfig::HALCYRA_SYSTEM_CODECS
        "${HALCYRA_FFTW3F_STATIC}")

# Our own code builds warning-free with these; JUCE's sources keep their own flags.
add_library(halcyra_warnings INTERFACE)
target_compile_options(halcyra_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wsign-compare -Wunreachable-code
    -Wcast-align -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant
    -Wno-ignored-qualifiers)

add_library(halcyra_config INTERFACE)
target_link_libraries(halcyra_config INTERFACE
    halcyra_juce
    halcyra_warnings
    juce::juce_recommended_config_flags)
