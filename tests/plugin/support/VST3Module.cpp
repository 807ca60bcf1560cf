/*
 * Loads the plug-in's shared object with dlopen, runs its ModuleEntry and takes its factory, then
 * builds a component and an edit controller from that factory and connects them to each other.
 * VST3Module keeps the first failure as text in error and leaves factory null, so each later step
 * checks the factory before using it. A ConnectedPlugin needs a module whose factory is live and
 * must be destroyed before that module. The module's destructor releases the factory, calls
 * ModuleExit and unloads the code that the plug-in objects run from.
 */
#include "VST3Module.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>
#include <dlfcn.h>

namespace halcyra::host
{

using namespace Steinberg;

namespace
{
    using ModuleEntryFunction = bool (PLUGIN_API*) (void*);
    using ModuleExitFunction = bool (PLUGIN_API*)();
    using GetFactoryFunction = IPluginFactory* (PLUGIN_API*)();
}

VST3Module::VST3Module()
{
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // on a first call. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    handle = dlopen (HALCYRA_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        // dlerror describes the most recent dl* failure. handle stays null, which makes the
        // destructor do nothing.
        error = dlerror();
        return;
    }

    auto* entry = reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry"));
    auto* getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr)
    {
        error = "ModuleEntry or GetPluginFactory is not exported";
        return;
    }

    // ModuleEntry is given the library handle and must succeed before the factory is requested. On
    // failure factory stays null, so the destructor only unloads the library.
    if (! entry (handle))
    {
        error = "ModuleEntry failed";
        return;
    }

    factory = getFactory();

    if (factory == nullptr)
        error = "GetPluginFactory returned null";
}

VST3Module::~VST3Module()
{
    if (handle == nullptr)
        return;

    // ModuleExit is called only when a factory was obtained, and only after the factory reference
    // has been released.
    if (factory != nullptr)
    {
        factory->release();

        if (auto* exit = reinterpret_cast<ModuleExitFunction> (dlsym (handle, "ModuleExit")))
            exit();
    }

    dlclose (handle);
}

bool VST3Module::findClassId (const char* category, TUID result) const
{
    if (factory == nullptr)
        return false;

    // Linear scan in factory order: the first class whose category matches exactly wins, and
    // result is left untouched when nothing matches.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
        {
            std::memcpy (result, info.cid, sizeof (TUID));
            return true;
        }
    }

    return false;
}

ConnectedPlugin::ConnectedPlugin (const VST3Module& module)
    : hostContext (owned (static_cast<Vst::IHostApplication*> (new Vst::HostApplication())))
{
    auto* factory = module.getFactory();
    TUID componentId;

    if (factory == nullptr || ! module.findClassId (kVstAudioEffectClass, componentId))
        return;

    // Each failed step below returns early and leaves the later pointers null, so getComponent and
    // getController report how far creation got.
    Vst::IComponent* newComponent = nullptr;

    if (factory->createInstance (componentId, Vst::IComponent::iid, reinterpret_cast<void**> (&newComponent)) != kResultOk
        || newComponent == nullptr)
        return;

    // owned adopts the reference that createInstance handed out without adding another.
    component = owned (newComponent);

    if (component->initialize (hostContext) != kResultOk)
    {
        // Dropping the pointer releases the component, so a failed initialise shows up as a null
        // component.
        component = nullptr;
        return;
    }

    TUID controllerId;
    Vst::IEditController* newController = nullptr;

    if (component->getControllerClassId (controllerId) != kResultOk
        || factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&newController)) != kResultOk
        || newController == nullptr)
        return;

    controller = owned (newController);

    if (controller->initialize (hostContext) != kResultOk)
    {
        controller = nullptr;
        return;
    }

    FUnknownPtr<Vst::IConnectionPoint> componentPoint (component);
    FUnknownPtr<Vst::IConnectionPoint> controllerPoint (controller);

    // The connection is made in both directions so messages can flow either way. connected records
    // it, so the destructor disconnects only what was joined.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        connected = true;
    }
}

ConnectedPlugin::~ConnectedPlugin()
{
    // Teardown reverses setup: disconnect first, then terminate the controller before the
    // component, then release both references.
    if (connected)
    {
        FUnknownPtr<Vst::IConnectionPoint> componentPoint (component);
        FUnknownPtr<Vst::IConnectionPoint> controllerPoint (controller);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    controller = nullptr;
    component = nullptr;
}

} // namespace halcyra::host
