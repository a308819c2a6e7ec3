/*
 * Carries a mono stream into poly code through one shared cell, using two separately compiled
 * halves. The overloads with a trailing index serve the poly half, called through the output;
 * those without it serve the mono half, called as a stream end point. Each half allocates and
 * compiles in its own code, and separate pass ids keep the two from blocking each other. Only the
 * mono half pulls in the code of the input. Both halves exist only if there was an engine at
 * construction, hence the null checks.
 */
#include "streams/primitives/InstStreamMonoToPoly.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/StringTable.h"
#include "streams/SoundDataBlock.h"
#include "streams/SoundInitCollector.h"
#include "streams/primitives/InstStreamPrimitive.h"

namespace
{

// The 64-bit code loads the cell's address into a register: a 32-bit field cannot hold it.
const StreamPrimitiveCode kMonoHalfCode = RegisterStreamCode(
    MakeStreamCode("CInstStreamMonoToPolyM",
                   "__const p_value;movaps xmm0,in;shufps xmm0,xmm0,0;movaps [p_value],xmm0;",
                   "movaps xmm0,in;shufps xmm0,xmm0,0;mov rax,p_value;movaps [rax],xmm0;",
                   CInstStreamMonoToPoly::kNameTextId, CInstStreamMonoToPoly::kHelpTextId));
// Reads the cell under the same symbol name that the mono half writes; the constructor gives both
// the same address. The movaps accesses need the cell's 16-byte alignment.
const StreamPrimitiveCode kPolyHalfCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamMonoToPolyP", "__const p_value;movaps xmm0,[p_value];movaps out,xmm0;",
    "mov rax,p_value;movaps xmm0,[rax];movaps out,xmm0;", CInstStreamMonoToPoly::kNameTextId,
    CInstStreamMonoToPoly::kHelpTextId));

// The poly output's room in the section's data block.
constexpr int32_t kOutputSize = 32;

// Each stage has its own slot, since one id for all would let a pass compile only the first stage
// it asks for. The range check comes first, so a stage outside 0 to 3 never indexes the array.
bool IsNewStagePass(int32_t passId, int32_t stage, std::array<int32_t, 4>& passIds)
{
    return stage >= 0 && stage < int32_t(passIds.size()) &&
           IsNewPass(passId, passIds[size_t(stage)]);
}

} // namespace

CInstStreamMonoToPoly::CInstStreamMonoToPoly(int16_t typeCode, CInstCustom* parent,
                                             platform::PointF position)
    : CInst(typeCode, parent, position), IStreamEndPoint(GetSynth())
{
    if (GetSynth() != nullptr)
    {
        // Assembled, when the process has not yet, before the audio mutex is taken.
        std::unique_ptr<CCompiledCode> mono = CloneNamedCode(kMonoHalfCode.key, kMonoHalfCode.text);
        std::unique_ptr<CCompiledCode> poly = CloneNamedCode(kPolyHalfCode.key, kPolyHalfCode.text);
        AudioEngineGuard lock;
        const auto cell = uint64_t(reinterpret_cast<uintptr_t>(m_value.data()));
        m_monoCode = std::move(mono);
        m_monoCode->BindSymbol("p_value", cell);
        m_polyCode = std::move(poly);
        m_polyCode->BindSymbol("p_value", cell);
    }
    // Follows the binding of both halves, so the engine does not get an end point whose code still
    // lacks the cell's address.
    IStreamEndPoint::Register();
    AddToModuleAttachList();
}

CInstStreamMonoToPoly::~CInstStreamMonoToPoly()
{
    // Leaves the engine's end points before the codes are touched, and the codes are freed only
    // after this body, when the members are destroyed. The inner block releases the audio lock
    // before the module list is changed.
    IStreamEndPoint::Unregister();
    {
        AudioEngineGuard lock;
        if (m_monoCode)
            m_monoCode->ForgetUsers();
        if (m_polyCode)
            m_polyCode->ForgetUsers();
    }
    RemoveFromModuleAttachList();
}

std::string CInstStreamMonoToPoly::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstStreamMonoToPoly::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

// Unregisters before the base class detaches, while Attach registers after the base has attached,
// so the component is an end point only while it is fully in place. OnDetach and OnAttach keep the
// same order.
void CInstStreamMonoToPoly::Detach()
{
    IStreamEndPoint::Unregister();
    CInst::Detach();
}

void CInstStreamMonoToPoly::Attach()
{
    CInst::Attach();
    IStreamEndPoint::Register();
}

void CInstStreamMonoToPoly::OnDetach()
{
    IStreamEndPoint::Unregister();
    CInst::OnDetach();
}

void CInstStreamMonoToPoly::OnAttach()
{
    CInst::OnAttach();
    IStreamEndPoint::Register();
}

// A repeated call in one pass changes nothing, so several readers of the output share one row. The
// offset is bound and remembered before the layout moves on past the row.
void CInstStreamMonoToPoly::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    if (!IsNewPass(passId, m_polyAllocatePassId))
        return;
    if (m_polyCode)
        m_polyCode->BindVar("out", runningOffset);
    m_outputOffset = runningOffset;
    AdvanceDataLayout(runningOffset, kOutputSize);
}

// Does not go on to the input, unlike the end point overload: the mono source belongs to the main
// code and must not be compiled into the section as well.
void CInstStreamMonoToPoly::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                        int32_t& codePosition, int)
{
    if (IsNewStagePass(passId, stage, m_polyCompilePassIds))
        AppendCodeStage(m_polyCode, stage, codeBuffer, codePosition);
}

void CInstStreamMonoToPoly::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int)
{
    if (!IsNewPass(passId, m_polySoundPassId) || !m_polyCode || collector == nullptr)
        return;
    if (CVar* out = m_polyCode->FindVar("out"))
        collector->AddVar(out);
}

// Valid once the poly allocation has run; 0 until then.
int32_t CInstStreamMonoToPoly::R2L_GetOffset(int32_t, int)
{
    return m_outputOffset;
}

void CInstStreamMonoToPoly::L2R_OffsetChange(int32_t passId, CInst*, int)
{
    if (!IsNewPass(passId, m_offsetChangePassId) || !m_monoCode ||
        m_monoCode->FindVar("in") == nullptr)
        return;
    m_monoCode->BindVar("in", GetInput(0)->GetOffset(passId));
}

// Asks the engine directly instead of passing the call on through the output, because the mono
// half hangs on the main code.
void CInstStreamMonoToPoly::L2R_ReLink(int32_t passId, int)
{
    if (CSynth* engine = GetSynth())
        engine->RelinkAudioOutput(passId);
}

bool CInstStreamMonoToPoly::L2R_StreamIsActive(int32_t, int)
{
    return true;
}

// Shares its pass id with the search from the other side. Both directions go on to both
// connectors, so without the common id a neighbour's search could come back here and go round
// endlessly. The component adds no end point of its own to the set.
void CInstStreamMonoToPoly::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (!IsNewPass(passId, m_searchPassId))
        return;
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_GetPolyStreamEndPoints(passId, endPoints);
    if (CConnectorIn* input = GetInput(0))
        input->R2L_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstStreamMonoToPoly::R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (!IsNewPass(passId, m_searchPassId))
        return;
    if (CConnectorIn* input = GetInput(0))
        input->R2L_GetPolyStreamEndPoints(passId, endPoints);
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_GetPolyStreamEndPoints(passId, endPoints);
}

// The input's code goes in ahead of the mono half, so the cell receives the value computed for the
// current sample.
void CInstStreamMonoToPoly::R2L_Compile(int32_t passId, int32_t compilePass,
                                        unsigned char* codeBuffer, int32_t& codePosition)
{
    if (!IsNewStagePass(passId, compilePass, m_endPointCompilePassIds))
        return;
    if (CConnectorIn* input = GetInput(0))
        input->R2L_Compile(passId, compilePass, codeBuffer, codePosition);
    AppendCodeStage(m_monoCode, compilePass, codeBuffer, codePosition);
}

// The input has to allocate first, as its offset is settled only then and the mono code needs it
// for "in". Without mono code the pass id is not even tested.
void CInstStreamMonoToPoly::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset)
{
    if (!m_monoCode || !IsNewPass(passId, m_endPointAllocatePassId))
        return;
    CConnectorIn* input = GetInput(0);
    if (input == nullptr)
        return;
    input->R2L_AllocateOffsets(passId, runningOffset);
    m_monoCode->BindVar("in", input->GetOffset(passId));
}

void CInstStreamMonoToPoly::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess)
{
    // Set ahead of the pass check, so even a repeated call in the same pass updates the bound
    // object; only the forwarding to the input is limited to once per pass.
    m_boundObject = soundProcess;
    if (!IsNewPass(passId, m_endPointInitDataPassId))
        return;
    if (CConnectorIn* input = GetInput(0))
        input->R2L_InitData(passId, soundProcess);
}
