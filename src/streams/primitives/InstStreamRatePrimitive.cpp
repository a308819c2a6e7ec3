#include "streams/primitives/InstStreamRatePrimitive.h"

CInstStreamRatePrimitive::CInstStreamRatePrimitive(int16_t typeCode, CInstCustom* parent,
                                                   platform::PointF position,
                                                   const StreamPrimitiveCode& code)
    : CInstStreamPrimitive(typeCode, parent, position, code), ISampleRateListener(GetSynth())
{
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
