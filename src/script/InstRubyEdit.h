#pragma once
// The script component as the module content sees it. A script component's object must
// outlive its module until the script thread lets it go, so clearing a module detaches it
// instead of deleting it; the script host frees it later.

#include "graph/Inst.h"

class CInstRubyEdit : public CInst
{
public:
    CInstRubyEdit(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // Called instead of deletion when the module that holds the component is cleared: deletes
    // the connectors and marks the component detached. The script host extends it (its
    // keyboard listener goes) and frees the object once its thread is done with it.
    virtual void DetachFromModule();
    bool IsDetachedFromModule() const { return m_detachedFromModule; }

protected:
    bool m_detachedFromModule = false;
};
