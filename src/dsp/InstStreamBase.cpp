#include "dsp/InstStreamBase.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/InputStreamRelay.h"
#include "platform/Format.h"
#include "streams/MonoSoundProcess.h"

#include <cstdio>

namespace
{

constexpr int32_t kRowSize = 16;

} // namespace

CInstStreamBase::CInstStreamBase(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

CInstStreamBase::~CInstStreamBase()
{
    AudioEngineGuard lock;
    ReplaceCode(nullptr);
}

void CInstStreamBase::ReplaceCode(std::unique_ptr<CCompiledCode> code)
{
    if (m_code)
        m_code->ForgetUsers();
    m_code = std::move(code);
}

bool CInstStreamBase::UseNamedCode(const std::string& name)
{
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
    AudioEngineGuard lock;
    ReplaceCode(CloneNamedCode(name, source));
}

void CInstStreamBase::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    if (!IsNewPass(passId, m_allocationPassId))
        return;
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        RelayAllocateOffsets(input, passId, runningOffset);
    m_inputOffsets.assign(m_inputs.size(), -1);
    for (size_t i = 0; i < m_inputs.size(); ++i)
        m_inputOffsets[i] = m_inputs[i]->GetOffset(passId);
    m_outputOffsets.assign(m_outputs.size(), -1);
    for (int32_t& offset : m_outputOffsets)
    {
        offset = runningOffset;
        runningOffset += kRowSize;
    }
    if (!m_code)
        return;
    for (CVar* var : m_code->m_vars)
    {
        const std::string& name = var->GetName();
        int index = -1;
        if (std::sscanf(name.c_str(), "out%d", &index) == 1 && index >= 0 &&
            size_t(index) < m_outputOffsets.size() && name == platform::Format("out%d", index))
        {
            m_code->BindVar(name, m_outputOffsets[size_t(index)]);
            continue;
        }
        if (std::sscanf(name.c_str(), "in%d", &index) == 1 && index >= 0 &&
            size_t(index) < m_inputOffsets.size() && name == platform::Format("in%d", index) &&
            m_inputOffsets[size_t(index)] >= 0)
        {
            m_code->BindVar(name, m_inputOffsets[size_t(index)]);
            continue;
        }
        m_code->BindVar(name, runningOffset);
        runningOffset += var->GetSize();
    }
}

void CInstStreamBase::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                  int32_t& codePosition, int)
{
    if (stage < 0 || stage > 3 || !IsNewPass(passId, m_compilePassIds[size_t(stage)]))
        return;
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        RelayCompile(input, passId, stage, codeBuffer, codePosition);
    AppendCodeStage(m_code.get(), stage, codeBuffer, codePosition);
}

void CInstStreamBase::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    if (!IsNewPass(passId, m_initPassId))
        return;
    for (CConnectorIn* input : std::vector<CConnectorIn*>(m_inputs))
        RelayInitData(input, passId, soundProcess);
    if (!m_code || soundProcess == nullptr)
        return;
    m_code->AddMonoProcess(soundProcess);
    CSoundDataBlock& block = soundProcess->GetData();
    for (CVar* var : m_code->m_vars)
        if (var->GetOffset() >= 0 && int64_t(var->GetOffset()) + var->GetSize() <= block.GetSize())
            var->WriteValue(passId, block.GetBytes());
}

int32_t CInstStreamBase::R2L_GetOffset(int32_t, int index)
{
    if (index < 0 || size_t(index) >= m_outputOffsets.size())
        return -1;
    return m_outputOffsets[size_t(index)];
}
