/*
 * Two components around the engine's sample rate. One keeps a copy of the rate, refreshes it when
 * notified or attached, and triggers on a difference; the other asks the engine for a rate and
 * triggers when it did not get exactly what was asked.
 */
#include "primitives/system/InstSampleRate.h"

#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"

#include <algorithm>

namespace
{

constexpr float kRateWithoutEngine = 44100;

} // namespace

CInstSampleRate::CInstSampleRate(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), ISampleRateListener(GetSynth())
{
    // Copied without a trigger, so the first notification with the same rate stays silent.
    if (CSynth* synth = GetSynth())
        m_rate = synth->GetSampleRate();
    ISampleRateListener::Register();
    AddToModuleAttachList();
}

CInstSampleRate::~CInstSampleRate()
{
    ISampleRateListener::Unregister();
    if (!IsEngineClosing())
        RemoveFromModuleAttachList();
}

std::string CInstSampleRate::GetName()
{
    return ComponentText(25175, "Sample Rate");
}

std::string CInstSampleRate::GetHelpText()
{
    return ComponentText(25176, "The engine's sample rate; fires when it changes.");
}

float CInstSampleRate::R2L_GetFloat(int32_t, int)
{
    return m_rate;
}

void CInstSampleRate::OnSampleRateChanged()
{
    CSynth* synth = GetSynth();
    const float rate = synth != nullptr ? synth->GetSampleRate() : kRateWithoutEngine;
    // An exact comparison is enough, as m_rate is an unmodified copy of an earlier answer. Going
    // from 44100 to 48000 triggers once; a repeated 48000 does not.
    if (rate == m_rate)
        return;
    m_rate = rate;
    TriggerOutput(*this, 0, NewPassId());
}

void CInstSampleRate::Attach()
{
    CInst::Attach();
    AddToModuleAttachList();
}

void CInstSampleRate::Detach()
{
    CInst::Detach();
    RemoveFromModuleAttachList();
}

void CInstSampleRate::OnAttach()
{
    CInst::OnAttach();
    ISampleRateListener::Register();
    // While detached the component is not registered, so a change in that time is picked up here.
    OnSampleRateChanged();
}

void CInstSampleRate::OnDetach()
{
    ISampleRateListener::Unregister();
    CInst::OnDetach();
}

CInstSetSampleRate::CInstSetSampleRate(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstSetSampleRate::GetName()
{
    return ComponentText(25540, "Set Sample Rate");
}

std::string CInstSetSampleRate::GetHelpText()
{
    return ComponentText(25541, "Asks the engine for another sample rate (1000 to 192000 Hz).");
}

void CInstSetSampleRate::L2R_TriggerId(int32_t passId, int index)
{
    CSynth* synth = GetSynth();
    // Input 1 is the trigger; a new value on input 0 alone asks for nothing.
    if (index != 1 || synth == nullptr)
        return;
    CConnectorIn* input = GetInput(0);
    // A missing input counts as 0, which the clamp below raises to the minimum rate.
    const int32_t asked = input != nullptr ? input->GetInt(passId) : 0;
    if (float(asked) == synth->GetSampleRate())
        return;
    const int32_t rate = std::clamp(asked, kMinimumRate, kMaximumRate);
    // A running ASIO driver may refuse the rate: the engine then keeps its old one. A refusal
    // and a clamp are both reported.
    synth->SetSampleRate(float(rate), false);
    // A rate outside the limits differs from its clamped value and so triggers even when the
    // engine accepts the clamped one. The incoming pass id is kept, so the report belongs to the
    // same pass as the request.
    if (rate != asked || synth->GetSampleRate() != float(rate))
        TriggerOutput(*this, 0, passId);
}
