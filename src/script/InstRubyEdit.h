#pragma once
// The script component as the module content and the script host see it. A script
// component's object must outlive its module until the script thread lets it go, so clearing a
// module detaches it instead of deleting it; the script host frees it later.

#include "graph/Inst.h"

#include <atomic>

class CInstRubyEdit : public CInst
{
public:
    CInstRubyEdit(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // Called instead of deletion when the module that holds the component is cleared: deletes
    // the connectors and marks the component detached. The script host extends it (its
    // keyboard listener goes) and frees the object once its thread is done with it.
    virtual void DetachFromModule();
    bool IsDetachedFromModule() const { return m_detachedFromModule; }

    // Switches the component's scripts off (set) or on again; nothing when it is already so.
    // The interpreter host sets it from any thread when a call to the component's script was
    // dropped or its wait ran out.
    virtual void SetErrorState(bool set, bool notify);
    bool IsInErrorState() const { return m_errorState.load(std::memory_order_relaxed); }

protected:
    bool m_detachedFromModule = false;
    std::atomic<bool> m_errorState{false};
};
