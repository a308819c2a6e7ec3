#include "streams/primitives/InstStreamRatePrimitive.h"

CInstStreamRatePrimitive::CInstStreamRatePrimitive(int16_t typeCode, CInstCustom* parent,
                                                   platform::PointF position,
                                                   const StreamPrimitiveCode& code)
    : CInstStreamPrimitive(typeCode, parent, position, code), ISampleRateListener(GetSynth())
{
    // Listens from the start: a module forwards its attach to this component only in the
    // editing environment, and a schematic loads before the host or the device sets the rate.
    ISampleRateListener::Register();
    AddToModuleAttachList();
}

CInstStreamRatePrimitive::~CInstStreamRatePrimitive()
{
    ISampleRateListener::Unregister();
    CInstStreamBase::OnDetach();
    if (!IsEngineClosing())
        RemoveFromModuleAttachList();
}

void CInstStreamRatePrimitive::Attach()
{
    CInstStreamPrimitive::Attach();
    AddToModuleAttachList();
}

void CInstStreamRatePrimitive::Detach()
{
    CInstStreamPrimitive::Detach();
    RemoveFromModuleAttachList();
}

void CInstStreamRatePrimitive::OnAttach()
{
    CInstStreamBase::OnAttach();
    ISampleRateListener::Register();
    OnSampleRateChanged();
}

void CInstStreamRatePrimitive::OnDetach()
{
    ISampleRateListener::Unregister();
    CInstStreamBase::OnDetach();
}
