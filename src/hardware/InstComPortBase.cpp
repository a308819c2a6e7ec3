/*
 * Keeps the engine's count of serial port components in step with building, attaching and
 * detaching.
 */
#include "hardware/InstComPortBase.h"

#include "engine/Synth.h"

namespace
{

void CountSerialPort(CInst& component, int32_t delta)
{
    if (CSynth* synth = component.GetSynth())
        synth->m_serialPortCount += delta;
}

} // namespace

CInstComPortBase::CInstComPortBase(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CIOComponentAttachment<CInstSync>(typeCode, parent, position)
{
    // Counted directly, as construction does not pass through OnAttach; a later detach takes this
    // one off again.
    CountSerialPort(*this, 1);
    AddToModuleAttachList();
}

CInstComPortBase::~CInstComPortBase()
{
    RemoveFromModuleAttachList();
}

void CInstComPortBase::OnDetach()
{
    CountSerialPort(*this, -1);
}

void CInstComPortBase::OnAttach()
{
    CountSerialPort(*this, 1);
}
