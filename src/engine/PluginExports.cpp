// The plug-in's exported entry. The host passes its callback and receives the effect.

extern "C" __attribute__((visibility("default"))) void* VSTPluginMain(void* audioMaster)
{
    (void)audioMaster;
    return nullptr; // no schematic is loaded yet
}
