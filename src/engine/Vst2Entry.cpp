#include "engine/Vst2Entry.h"

#include "engine/Vst2App.h"
#include "engine/Vst2Plugin.h"
#include "platform/Log.h"

#include <mutex>

namespace
{

std::mutex g_startMutex;
bool g_startFailed = false;

// The start at load, once: a failed one is not tried again.
bool EnsureStarted()
{
    CVst2App& app = CVst2App::Get();
    std::lock_guard lock(g_startMutex);
    if (!app.IsStarted() && !g_startFailed)
    {
        try
        {
            app.InitInstance();
        }
        catch (...)
        {
            g_startFailed = true;
            platform::LogCurrentException("Plug-in start");
        }
    }
    return app.IsStarted();
}

} // namespace

platform::vst::AEffect* CreateVst2Effect(platform::vst::HostCallback host)
{
    try
    {
        if (!EnsureStarted())
            return nullptr;
        if (!host || host(nullptr, platform::vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        auto* plugin = new CVst2Plugin(host);
        if (plugin->HasFrontPanel() && !plugin->getEditor())
        {
            platform::MessageBox("Editor couldn't get instantiated", "", platform::kMbOk);
            delete plugin;
            return nullptr;
        }
        return plugin->getAeffect();
    }
    catch (...)
    {
        platform::LogCurrentException("VSTPluginMain");
        return nullptr;
    }
}

void ResetVst2EntryState()
{
    std::lock_guard lock(g_startMutex);
    g_startFailed = false;
}
