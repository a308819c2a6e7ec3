#include "engine/Vst2Entry.h"

#include "engine/Vst2App.h"
#include "engine/Vst2Plugin.h"
#include "platform/Log.h"
#include "platform/sys/ModulePath.h"

#include <algorithm>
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

// Makes the instance of the file (null for none) and hands out its effect record.
platform::vst::AEffect* MakeEffect(platform::vst::HostCallback host, CPluginFile* file)
{
    if (!host || host(nullptr, platform::vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* plugin = new CVst2Plugin(host, file);
    if (plugin->HasFrontPanel() && !plugin->getEditor())
    {
        platform::MessageBox("Editor couldn't get instantiated", "", platform::kMbOk);
        delete plugin;
        return nullptr;
    }
    return plugin->getAeffect();
}

// The runtime of this copy, which the later copies of its build use.
void* CreateEffectOfFile(const char* libraryPath, void* hostCallback)
{
    try
    {
        if (!libraryPath || !EnsureStarted())
            return nullptr;
        return MakeEffect(reinterpret_cast<platform::vst::HostCallback>(hostCallback),
                          &CVst2App::Get().GetFile(libraryPath));
    }
    catch (...)
    {
        platform::LogCurrentException("VSTPluginMain");
        return nullptr;
    }
}

platform::SharedRuntime& OwnRuntime()
{
    // Never freed: later copies of the build find it through the process anchor.
    static platform::SharedRuntime& runtime = []() -> platform::SharedRuntime&
    {
        auto* made = new platform::SharedRuntime;
        const std::vector<uint8_t> id = platform::GetOwnModuleBuildId();
        if (id.size() <= platform::kMostBuildIdBytes)
        {
            std::copy(id.begin(), id.end(), made->buildId);
            made->buildIdSize = uint32_t(id.size());
        }
        made->createEffect = &CreateEffectOfFile;
        return *made;
    }();
    return runtime;
}

} // namespace

platform::vst::AEffect* CreateVst2Effect(platform::vst::HostCallback host)
{
    try
    {
        if (!EnsureStarted())
            return nullptr;
        return MakeEffect(host, nullptr);
    }
    catch (...)
    {
        platform::LogCurrentException("VSTPluginMain");
        return nullptr;
    }
}

platform::vst::AEffect* CreatePluginEffect(platform::vst::HostCallback host,
                                           platform::ProcessAnchor* anchor)
{
    platform::SetProcessAnchor(anchor);
    platform::ProcessAnchor& process = platform::GetProcessAnchor();
    platform::SharedRuntime& own = OwnRuntime();
    // A copy of the same build already serves the process: it makes this file's effects too.
    // Otherwise this copy starts, and serves the copies of its build loaded later.
    const platform::SharedRuntime* serving = platform::FindRuntime(process, own);
    if (!serving || serving == &own)
    {
        if (!EnsureStarted())
            return nullptr;
        serving = &platform::FindOrPublishRuntime(process, own);
    }
    std::string path;
    try
    {
        path = platform::GetOwnModulePath();
    }
    catch (...)
    {
        return nullptr;
    }
    return static_cast<platform::vst::AEffect*>(
        serving->createEffect(path.c_str(), reinterpret_cast<void*>(host)));
}

const platform::SharedRuntime& GetOwnRuntime()
{
    return OwnRuntime();
}

void ResetVst2EntryState()
{
    std::lock_guard lock(g_startMutex);
    g_startFailed = false;
}
