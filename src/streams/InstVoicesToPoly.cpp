#include "streams/InstVoicesToPoly.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"

CInstVoicesToPoly::CInstVoicesToPoly(int16_t typeCode, CInstCustom* parent,
                                     platform::PointF position)
    : CInst(typeCode, parent, position), m_collector(this), m_processes(CInst::GetSynth())
{
    if (CSynth* synth = GetSynth())
        synth->AddVoicesToPoly(this);
    AddToModuleAttachList();
}

CInstVoicesToPoly::~CInstVoicesToPoly()
{
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstVoicesToPoly::Detach()
{
    CInst::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstVoicesToPoly::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstVoicesToPoly::OnDetach()
{
    CInst::OnDetach();
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    AudioEngineGuard lock;
    m_processes.Clear();
    synth->RemoveVoicesToPoly(this);
}

void CInstVoicesToPoly::OnAttach()
{
    if (CSynth* synth = GetSynth())
        synth->AddVoicesToPoly(this);
}

void CInstVoicesToPoly::SetValueInProcesses(int32_t offset, float value)
{
    m_processes.SetValueInProcesses(offset, value);
}
