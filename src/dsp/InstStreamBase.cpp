/*
 * Gives a stream component its assembled code, lays out its variables in the data block and takes
 * part in the walks over the connected graph. New code arrives through UseNamedCode or
 * UseOrCompileCode, and both install it with ReplaceCode under the audio lock. The compile and
 * init walks visit the inputs before the component acts itself, so what lies upstream comes first.
 * Walks carry a pass id, which keeps a component that is reached over several connections from
 * doing its work twice. R2L_AllocateOffsets has to run before R2L_InitData, which writes the
 * variables at the offsets bound there.
 */
#include "dsp/InstStreamBase.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"
#include "streams/SoundInitCollector.h"

#include <cctype>

namespace
{

// True when name is the prefix followed by one or more decimal digits and nothing else.
bool IsIndexedName(const std::string& name, const char* prefix)
{
    const std::string start(prefix);
    if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0)
        return false;
    // "in0" and "in12" pass, while "in", "in1a" and "input" do not. The cast is needed because
    // isdigit is undefined for negative char values.
    for (size_t i = start.size(); i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// The concrete type that connector index of count connectors takes when a stream of the incoming
// type reaches it; 0 when it keeps its type: no such connector, no stream coming in, or a declared
// type (declared, or the descriptor's when 0) that is not generic.
int ResolvedConnectorType(const CPrimitiveSymbol::Connectors& described, size_t count, int index,
                          int incoming, int declared)
{
    if (index < 0 || size_t(index) >= count ||
        !IsConnectorTypeInCategory(incoming, kCategoryStream))
        return 0;
    if (declared == 0)
    {
        // The component may have more connectors than its descriptor lists; one beyond the list
        // has no type to fall back on and keeps its own.
        if (size_t(index) >= described.size())
            return 0;
        declared = described[size_t(index)]->GetTypeCode();
    }
    if (!IsGenericStreamType(declared))
        return 0;
    return ResolveGenericStreamType(declared, incoming);
}

} // namespace

// The size in bytes of one stream value, room for four lanes: 4 * 8 = 32 for the double types and
// 4 * 4 = 16 for the others. A type that is no stream takes 0 bytes in the layout.
int32_t GetStreamValueSize(int type)
{
    switch (type)
    {
    case kCtStreamDouble:
    case kCtPolyDouble:
    case kCtMonoDouble:
    case kCtMono4Double:
        return 32;
    case kCtPoly:
    case kCtMono:
    case kCtPolyBoolean:
    case kCtMono4:
    case kCtMonoBoolean:
    case kCtMonoInt:
    case kCtStream:
    case kCtStreamBoolean:
        return 16;
    default:
        return 0;
    }
}

CInstStreamBase::CInstStreamBase(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

CInstStreamBase::~CInstStreamBase()
{
    // ReplaceCode takes the same guard again, so this relies on the lock letting one thread enter
    // it twice.
    AudioEngineGuard lock;
    ReplaceCode(nullptr);
}

void CInstStreamBase::ReplaceCode(std::unique_ptr<CCompiledCode> code)
{
    // The code and its process sets change under the audio mutex, which a write of a variable
    // from a trigger holds while it uses them.
    AudioEngineGuard lock;
    // The old code must let go of its users before the assignment below destroys it.
    if (m_code)
        m_code->ForgetUsers();
    m_code = std::move(code);
}

bool CInstStreamBase::UseNamedCode(const std::string& name)
{
    // On either failure the method returns false and the current code stays in place.
    if (GetSynth() == nullptr)
        return false;
    AudioEngineGuard lock;
    std::unique_ptr<CCompiledCode> code(GetNamedCode(name, true));
    if (!code)
        return false;
    ReplaceCode(std::move(code));
    return true;
}

void CInstStreamBase::UseOrCompileCode(const std::string& name, const std::string& source)
{
    if (GetSynth() == nullptr)
        return;
    // A text the process has not assembled yet may take milliseconds, which no block of this or
    // another instance waits for: it is assembled before the code changes under the audio mutex.
    std::unique_ptr<CCompiledCode> code = CloneNamedCode(name, source);
    ReplaceCode(std::move(code));
}

void CInstStreamBase::ChangeErrorFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    // HasError is compared before and after the change, so the parent hears only of a change in
    // the overall state. If another flag already keeps the component in error, setting or clearing
    // this one does not reach it.
    const bool before = HasError();
    flag = value;
    const bool now = HasError();
    if (now == before || m_parent == nullptr)
        return;
    if (now && !m_parent->HasError())
        m_parent->SetErrorFlag();
    else if (!now && m_parent->HasError())
        m_parent->UpdateErrorFlag(true);
}

void CInstStreamBase::SetError()
{
    ChangeErrorFlag(m_error, true);
}

void CInstStreamBase::ClearError()
{
    ChangeErrorFlag(m_error, false);
}

void CInstStreamBase::SetAssemblyFailed(bool failed)
{
    ChangeErrorFlag(m_assemblyFailed, failed);
}

void CInstStreamBase::SetLayoutRefused(bool refused)
{
    ChangeErrorFlag(m_layoutRefused, refused);
}

void CInstStreamBase::ResolveInputStreamType(int index, int incomingType, int32_t passId,
                                             int declaredType)
{
    if (m_symbol == nullptr)
        return;
    const int resolved = ResolvedConnectorType(m_symbol->GetInputs(), m_inputs.size(), index,
                                               incomingType, declaredType);
    if (resolved == 0)
        return;
    CConnectorIn* input = m_inputs[size_t(index)];
    input->SetType(resolved);
    // A pass id of -1 changes this connector alone; with any other id the resolved type is also
    // passed on upstream.
    if (passId != -1)
        input->R2L_SetInOutType(passId, resolved);
}

void CInstStreamBase::ResolveOutputStreamType(int index, int incomingType, int declaredType)
{
    if (m_symbol == nullptr)
        return;
    const int resolved = ResolvedConnectorType(m_symbol->GetOutputs(), m_outputs.size(), index,
                                               incomingType, declaredType);
    if (resolved != 0)
        m_outputs[size_t(index)]->SetType(resolved);
}

bool CInstStreamBase::IsOutputName(const std::string& name)
{
    return IsIndexedName(name, "out");
}

bool CInstStreamBase::IsInputName(const std::string& name)
{
    return IsIndexedName(name, "in");
}

void CInstStreamBase::Detach()
{
    // The hook runs before the base class detaches, and Attach calls OnAttach after the base class
    // has attached, so both hooks see the component while it is attached.
    OnDetach();
    CInst::Detach();
}

void CInstStreamBase::Attach()
{
    CInst::Attach();
    OnAttach();
}

void CInstStreamBase::OnDetach()
{
    if (HasError() && m_parent != nullptr)
        m_parent->UpdateErrorFlag(true);
    // Only the users of the code are dropped; the code itself is kept, so the component still has
    // it when it is attached again.
    if (m_code)
        m_code->ForgetUsers();
    CInst::OnDetach();
}

// Ties the variable "mem" to the first input. Code without such a variable is left as it is.
void CInstStreamBase::BindMemVariable()
{
    if (!m_code)
        return;
    if (CVar* mem = m_code->FindVar("mem"))
        mem->SetConnector(GetInput(0));
}

void CInstStreamBase::RefreshMemVariable(int32_t passId)
{
    // A trigger from any thread: the code stays in place while its processes are written.
    AudioEngineGuard lock;
    if (m_code)
        m_code->SetVarInProcesses("mem", passId);
}

void CInstStreamBase::OnAttach()
{
    if (HasError() && m_parent != nullptr)
        m_parent->SetErrorFlag();
    CInst::OnAttach();
}

// Lays out the outputs, then everything upstream, then the component's own variables.
// runningOffset is shared by the whole walk, so each step continues where the last one stopped.
void CInstStreamBase::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    if (!IsNewPass(passId, m_allocatePassId))
        return;
    m_inputOffsets.clear();
    m_outputOffsets.clear();
    m_inputOffsets.reserve(m_inputs.size());
    m_outputOffsets.reserve(m_outputs.size());
    // The walk runs over a copy, so the loop stays valid even if m_inputs changes during it.
    const std::vector<CConnectorIn*> inputs(m_inputs);
    // A component without code still gives its outputs their places, since R2L_GetOffset has to
    // answer for them.
    if (!m_code)
    {
        for (CConnectorOut* output : m_outputs)
        {
            m_outputOffsets.push_back(runningOffset);
            AdvanceDataLayout(runningOffset, GetStreamValueSize(output->GetType()));
        }
        for (CConnectorIn* input : inputs)
        {
            input->R2L_AllocateOffsets(passId, runningOffset);
            m_inputOffsets.push_back(input->GetOffset(passId));
        }
        return;
    }
    // The outputs get their offsets before the walk goes upstream, so if a loop leads back here,
    // R2L_GetOffset already finds them. The push order matters too, as that method looks them up
    // by output index.
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        m_code->BindVar(platform::Format("out%d", int(i)), runningOffset);
        m_outputOffsets.push_back(runningOffset);
        AdvanceDataLayout(runningOffset, GetStreamValueSize(m_outputs[i]->GetType()));
    }
    for (CConnectorIn* input : inputs)
        input->R2L_AllocateOffsets(passId, runningOffset);
    AllocateOwnVariables(runningOffset);
    // An input has no storage of its own but reads where its source writes, and that offset is
    // known only after the upstream walk.
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const int32_t offset = inputs[i]->GetOffset(passId);
        m_inputOffsets.push_back(offset);
        m_code->BindVar(platform::Format("in%d", int(i)), offset);
    }
}

void CInstStreamBase::AllocateOwnVariables(int32_t& runningOffset)
{
    // If the layout was already too large on entry, another component passed the bound; fitted is
    // then false and this one is not marked.
    const bool fitted = !IsDataLayoutTooLarge(runningOffset);
    for (CVar* var : m_code->m_vars)
    {
        // Input and output names belong to connectors and are bound by R2L_AllocateOffsets;
        // placing them here as well would cut them off from those connectors.
        const std::string& name = var->GetName();
        if (IsInputName(name) || IsOutputName(name))
            continue;
        m_code->BindVar(name, runningOffset);
        AdvanceDataLayout(runningOffset, var->GetSize());
    }
    // The component whose variables pass the bound shows it: the whole section gets no process.
    const bool refused = fitted && IsDataLayoutTooLarge(runningOffset);
    // Logged only when the refusal is new, so repeated layouts do not repeat the message. The call
    // below also clears the flag once the variables fit again.
    if (refused && !m_layoutRefused)
        platform::Log(platform::Format(
            "%s: the variables pass the %d bytes a data block holds with those laid out before "
            "them; the section gets no process",
            GetName().empty() ? "Stream code" : GetName().c_str(), kMaxDataBlockSize));
    SetLayoutRefused(refused);
}

void CInstStreamBase::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                  int32_t& codePosition, int)
{
    // Each of the four stages has its own stored pass id, because one pass visits the component
    // once per stage. The range check must come first, as stage is the index.
    if (stage < 0 || stage > 3 || !IsNewPass(passId, m_compilePassIds[size_t(stage)]))
        return;
    // Upstream code goes into the buffer first, so that the inputs are computed before this
    // component's code reads them.
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        input->R2L_Compile(passId, stage, codeBuffer, codePosition);
    AppendCodeStage(m_code, stage, codeBuffer, codePosition);
}

void CInstStreamBase::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    // Set before the pass check, so a repeated call in the same pass still updates it.
    m_boundObject = soundProcess;
    if (!IsNewPass(passId, m_initDataPassId))
        return;
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        input->R2L_InitData(passId, soundProcess);
    if (!m_code || soundProcess == nullptr)
        return;
    m_code->AddMonoProcess(soundProcess);
    CSoundDataBlock& block = soundProcess->GetData();
    for (CVar* var : m_code->m_vars)
    {
        // An input's offset is the place of the upstream value, which the walk above has already
        // initialised; writing here would overwrite it.
        if (IsInputName(var->GetName()))
            continue;
        // A variable never laid out, or laid out beyond the block, is not written.
        if (!block.Contains(var->GetOffset(), var->GetSize()))
            continue;
        var->WriteValue(passId, block.GetBytes());
    }
}

void CInstStreamBase::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int)
{
    if (!IsNewPass(passId, m_initSoundPassId))
        return;
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        input->R2L_InitSound(passId, collector);
    if (!m_code || collector == nullptr)
        return;
    // The component's own state (outputs included) starts afresh in each new voice.
    for (CVar* var : m_code->m_vars)
        if (!IsInputName(var->GetName()))
            collector->AddVar(var);
}

int32_t CInstStreamBase::R2L_GetOffset(int32_t, int index)
{
    // An unknown index gives 0, and so does any index before the first layout.
    if (index < 0 || size_t(index) >= m_outputOffsets.size())
        return 0;
    return m_outputOffsets[size_t(index)];
}

void CInstStreamBase::L2R_ReLink(int32_t passId, int)
{
    if (!IsNewPass(passId, m_reLinkPassId))
        return;
    for (CConnectorOut* output : std::vector<CConnectorOut*>(m_outputs))
        output->L2R_ReLink(passId);
}

void CInstStreamBase::L2R_OffsetChange(int32_t passId, CInst*, int index)
{
    if (!m_code || !IsNewPass(passId, m_offsetChangePassId))
        return;
    CConnectorIn* input = GetInput(index);
    if (input == nullptr)
        return;
    // The variable may bear the connector's own name or the indexed one, so input 2 falls back to
    // "in2". If the code has neither, there is nothing to rebind.
    std::string name = input->GetName();
    if (name.empty() || m_code->FindVar(name) == nullptr)
        name = platform::Format("in%d", index);
    if (m_code->FindVar(name) == nullptr)
        return;
    m_code->BindVar(name, input->GetOffset(passId));
}

void CInstStreamBase::R2L_SetInOutType(int32_t passId, int32_t type, int)
{
    // The type is checked first, so a call with a type that is no stream does not use up the pass.
    if (!IsConnectorTypeInCategory(type, kCategoryStream) || !IsNewPass(passId, m_setTypePassId))
        return;
    // The 0 makes each connector use its descriptor's type, so only those described as generic
    // change. The inputs also receive the pass id and carry the type further upstream.
    for (size_t i = 0; i < m_outputs.size(); ++i)
        ResolveOutputStreamType(int(i), type, 0);
    for (size_t i = 0; i < m_inputs.size(); ++i)
        ResolveInputStreamType(int(i), type, passId, 0);
}

bool CInstStreamBase::L2R_StreamIsActive(int32_t passId, int)
{
    // A second visit in the same pass gets the stored answer. It is set to false before the
    // outputs are asked, so a loop leading back here reads false and does not go round for ever.
    if (!IsNewPass(passId, m_streamActivePassId))
        return m_streamActive;
    m_streamActive = false;
    for (CConnectorOut* output : std::vector<CConnectorOut*>(m_outputs))
        if (output->L2R_StreamIsActive(passId))
        {
            m_streamActive = true;
            // One active output settles the answer, so the remaining ones are not asked.
            break;
        }
    return m_streamActive;
}

void CInstStreamBase::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    // Shares its pass id with R2L_GetPolyStreamEndPoints. Both methods walk in both directions,
    // and without the common id two connected components would call each other without end.
    if (!IsNewPass(passId, m_endPointsPassId))
        return;
    for (CConnectorOut* output : std::vector<CConnectorOut*>(m_outputs))
        output->L2R_GetPolyStreamEndPoints(passId, endPoints);
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        input->R2L_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstStreamBase::R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (!IsNewPass(passId, m_endPointsPassId))
        return;
    // The same walk as the L2R form but with the inputs first; whichever of the two arrives first
    // in a pass does the work for both.
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        input->R2L_GetPolyStreamEndPoints(passId, endPoints);
    for (CConnectorOut* output : std::vector<CConnectorOut*>(m_outputs))
        output->L2R_GetPolyStreamEndPoints(passId, endPoints);
}
