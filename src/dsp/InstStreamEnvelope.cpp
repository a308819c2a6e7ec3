#include "dsp/InstStreamEnvelope.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "graph/ConnectorIn.h"
#include "streams/SoundInitCollector.h"

const char* const kEnvelopeCodeName = "CInstStreamEnvelope";

// Per lane: out1 = fastRelease; out0 = stage; a stage in [0.5, 2.5] grows by 2 (start 1 becomes
// 3, a written 2 becomes 4); where input 0 is true the stage becomes 5.
const char* const kEnvelopeCode =
    "float stage=1.0;float stageOn=0.5;float stageExecute=2.5;float two=2.0;float five=5.0;"
    "float fastRelease=0.0;movaps xmm1,fastRelease;movaps out1,xmm1;movaps xmm1,stage;"
    "movaps out0,xmm1;movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageOn,5;"
    "cmpps xmm3,stageExecute,2;andps xmm3,xmm2;andps xmm3,two;addps xmm1,xmm3;"
    "movaps xmm2,five;subps xmm2,xmm1;andps xmm2,in0;addps xmm1,xmm2;movaps stage,xmm1;";

namespace
{

const bool kRegistered = RegisterNamedCodeSource(kEnvelopeCodeName, kEnvelopeCode);

} // namespace

CInstStreamEnvelope::CInstStreamEnvelope(int16_t typeCode, CInstCustom* parent,
                                         platform::PointF position)
    : CInstStreamBase(typeCode, parent, position)
{
    if (!UseNamedCode(kEnvelopeCodeName))
        UseOrCompileCode(kEnvelopeCodeName, kEnvelopeCode);
    RegisterForUpdateAfterLoad();
}

const EnvelopeRecord* CInstStreamEnvelope::GetEnvelopeRecord() const
{
    return m_code ? &m_record : nullptr;
}

void CInstStreamEnvelope::UpdateOutputs()
{
    if (CConnectorIn* hold = GetInput(1))
        m_record.hold = hold->GetBoolean(NewPassId());
}

void CInstStreamEnvelope::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index)
{
    CInstStreamBase::R2L_AllocateOffsets(passId, runningOffset, index);
    if (!m_code)
        return;
    CVar* stage = m_code->FindVar("stage");
    if (stage == nullptr)
        return;
    m_record.stageOffset = stage->GetOffset();
    CVar* fastRelease = m_code->FindVar("fastRelease");
    m_record.fastReleaseOffset = fastRelease != nullptr ? fastRelease->GetOffset() : -1;
}

void CInstStreamEnvelope::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int)
{
    // No pass guard: the collector takes each envelope and variable once. The data
    // initialisation keeps its own guard, so an envelope of the main section still gets its
    // initial values and its process when a data pass follows with the same pass id.
    if (CConnectorIn* finished = GetInput(0))
        finished->R2L_InitSound(passId, collector);
    // A collector that serves no poly section refuses the envelope.
    if (collector == nullptr || !collector->AddEnvelope(this) || !m_code)
        return;
    // A starting voice gets fresh values of the stage, the fast-release request and the
    // constants; the input rows belong to the components upstream.
    for (CVar* var : m_code->m_vars)
        if (!IsInputName(var->GetName()))
            collector->AddVar(var);
}

void CInstStreamEnvelope::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1)
        return;
    if (CConnectorIn* hold = GetInput(1))
        m_record.hold = hold->GetBoolean(passId);
}
