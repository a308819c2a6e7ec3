// The plug-in's exported entry. The host passes its callback and receives the effect.

#include "engine/Vst2Entry.h"

// The process anchor (platform/sys/ProcessAnchor.h): 64 zero bytes that every copy of the
// plug-in's library in a process shares. A GNU unique symbol is bound by the dynamic loader to
// one definition in the process, however many copies define it and however they are loaded, so
// each copy reaches it through its global offset table.
asm(R"(
    .pushsection .bss.velmorant_process_anchor,"aw",@nobits
    .globl velmorant_process_anchor
    .type velmorant_process_anchor, @gnu_unique_object
    .size velmorant_process_anchor, 64
    .balign 64
velmorant_process_anchor:
    .zero 64
    .popsection
)");

extern "C" __attribute__((visibility("default"))) platform::ProcessAnchor velmorant_process_anchor;

extern "C" __attribute__((visibility("default"))) void* VSTPluginMain(void* audioMaster)
{
    return CreatePluginEffect(reinterpret_cast<platform::vst::HostCallback>(audioMaster),
                              &velmorant_process_anchor);
}
