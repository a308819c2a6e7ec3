/*
 * Registers a component for a table of playback kinds and turns each notice into a trigger of the
 * output at that kind's place in the table. A notice brings only the kind and a pass id; the value
 * itself is fetched from the playback information when an output is read.
 */
#include "primitives/system/InstTempo.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"

namespace
{

constexpr int32_t kTempoKinds[] = {kPlaybackTempo};
// The order is the output order and must match R2L_GetFloat: the numerator is output 0, the
// denominator 1. Swapping them here alone would fire the wrong output.
constexpr int32_t kSignatureKinds[] = {kPlaybackNumerator, kPlaybackDenominator};

} // namespace

CInstPlaybackInfoBase::CInstPlaybackInfoBase(int16_t typeId, CInstCustom* parent,
                                             platform::PointF position,
                                             std::span<const int32_t> kinds)
    : CInst(typeId, parent, position), IPlaybackInfoListener(GetSynth()), m_kinds(kinds)
{
    Listen();
    AddToModuleAttachList();
}

CInstPlaybackInfoBase::~CInstPlaybackInfoBase()
{
    StopListening();
    if (!IsEngineClosing())
        RemoveFromModuleAttachList();
}

void CInstPlaybackInfoBase::Listen()
{
    for (int32_t kind : m_kinds)
        AddPlaybackInfoListener(kind, this);
}

void CInstPlaybackInfoBase::StopListening()
{
    for (int32_t kind : m_kinds)
        RemovePlaybackInfoListener(kind, this);
}

void CInstPlaybackInfoBase::Attach()
{
    CInst::Attach();
    Listen();
    AddToModuleAttachList();
}

void CInstPlaybackInfoBase::Detach()
{
    CInst::Detach();
    StopListening();
    RemoveFromModuleAttachList();
}

void CInstPlaybackInfoBase::OnAttach()
{
    CInst::OnAttach();
    Listen();
}

void CInstPlaybackInfoBase::OnDetach()
{
    // The module's attach list is left as it is, unlike in Detach, so that a later OnAttach can
    // still reach the component.
    StopListening();
    CInst::OnDetach();
}

int CInstPlaybackInfoBase::OutputOfKind(int32_t kind) const
{
    // In the time signature's table kPlaybackDenominator stands at index 1, so its notice triggers
    // output 1.
    for (size_t index = 0; index < m_kinds.size(); ++index)
        if (m_kinds[index] == kind)
            return int(index);
    return -1;
}

void CInstPlaybackInfoBase::OnPlaybackInfo(int32_t kind, int32_t passId)
{
    const int output = OutputOfKind(kind);
    if (output >= 0)
        TriggerOutput(*this, output, passId);
}

CInstTempo::CInstTempo(CInstCustom* parent, platform::PointF position)
    : CInstPlaybackInfoBase(kTypeId, parent, position, kTempoKinds)
{
}

std::string CInstTempo::GetName()
{
    return ComponentText(25694, "Tempo");
}

std::string CInstTempo::GetHelpText()
{
    return ComponentText(25695, "The host's tempo in beats per minute.");
}

float CInstTempo::R2L_GetFloat(int32_t, int)
{
    // Nothing is cached, so the value is the one current at the read and may be newer than the
    // notice that led to it.
    return GetPlaybackFloat(kPlaybackTempo);
}

CInstTimeSignature::CInstTimeSignature(CInstCustom* parent, platform::PointF position)
    : CInstPlaybackInfoBase(kTypeId, parent, position, kSignatureKinds)
{
}

std::string CInstTimeSignature::GetName()
{
    return ComponentText(25830, "Time Signature");
}

std::string CInstTimeSignature::GetHelpText()
{
    return ComponentText(25831, "The host's time signature: numerator and denominator.");
}

float CInstTimeSignature::R2L_GetFloat(int32_t, int index)
{
    if (index == 0)
        return GetPlaybackFloat(kPlaybackNumerator);
    if (index == 1)
        return GetPlaybackFloat(kPlaybackDenominator);
    return 0;
}
