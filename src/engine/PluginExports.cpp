// The plug-in's exported entry. The host passes its callback and receives the effect.

#include "engine/Vst2Entry.h"

extern "C" __attribute__((visibility("default"))) void* VSTPluginMain(void* audioMaster)
{
    return CreateVst2Effect(reinterpret_cast<platform::vst::HostCallback>(audioMaster));
}
