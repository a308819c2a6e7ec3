#pragma once
// What both hardware bases add to their own base: the component counts in its engine's number
// of hardware components while it is attached, sits in its module's attach list so that
// switching the module off and on reaches it, and answers the hardware kind query.

#include "graph/Inst.h"

#include <cstdint>

// Raises or lowers the count of the component's engine; nothing without an engine.
void CountHardwareComponent(CInst& component, int32_t delta);

template <typename TBase> class CIOComponentAttachment : public TBase
{
public:
    using TBase::TBase;

    // The links, then OnDetach, then the attach list.
    void Detach() override
    {
        CInst::Detach();
        this->OnDetach();
        this->RemoveFromModuleAttachList();
    }
    // The links, then OnAttach, then the attach list.
    void Attach() override
    {
        CInst::Attach();
        this->OnAttach();
        this->AddToModuleAttachList();
    }
    // Families that close their device here call this for the count.
    void OnDetach() override { CountHardwareComponent(*this, -1); }
    void OnAttach() override { CountHardwareComponent(*this, 1); }
    bool IsIOComponent() override { return true; }
};
