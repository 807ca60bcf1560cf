#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

namespace halcyra::host
{

/** The built Halcyra.vst3 opened the way a VST3 host opens a module on Linux: the shared
    object is loaded, ModuleEntry() receives its handle and GetPluginFactory() hands out
    the factory. The destructor releases the factory, calls ModuleExit() and unloads. */
class VST3Module final
{
public:
    VST3Module();
    ~VST3Module();

    /** Null when the module failed to load; the failure is in getError(). */
    Steinberg::IPluginFactory* getFactory() const noexcept   { return factory; }
    const juce::String& getError() const noexcept            { return error; }

    /** The class id of the first class in category, e.g. "Audio Module Class". */
    bool findClassId (const char* category, Steinberg::TUID result) const;

private:
    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (VST3Module)
};

/** A component and its edit controller, created from the module's factory, initialised
    with a host context and connected to each other, as a host prepares a plug-in before
    it shows parameters or opens the editor. Torn down in the reverse order. */
class ConnectedPlugin final
{
public:
    explicit ConnectedPlugin (const VST3Module& module);
    ~ConnectedPlugin();

    /** Null when creation failed. */
    Steinberg::Vst::IComponent* getComponent() const noexcept             { return component; }
    Steinberg::Vst::IEditController* getController() const noexcept       { return controller; }

private:
    Steinberg::IPtr<Steinberg::Vst::IHostApplication> hostContext;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE (ConnectedPlugin)
};

} // namespace halcyra::host
