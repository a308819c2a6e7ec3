#pragma once
// A small poly stream end point for the tests: a main-section component with a Poly input and
// a Mono output. Its code, in the output's main code, calls the poly code of its
// voices-to-poly component for every process of the table (last entry first), then adds the
// input row of every process, lanes masked by the channel mask, into the four lanes of its
// output row.

#include "asm/CodeBufferRoom.h"
#include "asm/CodeGuard.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/CodeBuffer.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/InstVoicesToPoly.h"
#include "streams/PolyStreamEndPoint.h"

#include <memory>
#include <string>

// The type id under which the test plug-in (tests/fixtures/PolyTestPlugin.cc) makes it: the
// poly-to-mono component's, whose descriptor gives it its connectors and lets it be stored.
inline constexpr int16_t kTestPolyEndPointTypeId = 8;

class CTestPolyEndPoint : public CInst, public IPolyStreamEndPoint
{
public:
    static constexpr const char* kCodeName = "CTestPolyEndPoint";
    static constexpr const char* kCodeText =
        "__const p_dataMems;__const p_nProcesses;__const p_codeMem;__const p_inOffset;"
        "__const p_outOffset;"
        "x86_64;"
        "push rbx;push rsi;push rdi;push rdx;"
        "mov rdi,p_dataMems;mov rsi,p_nProcesses;mov ebx,[rsi];"
        "mov rsi,p_codeMem;mov rax,[rsi];cmp rax,0;jz folding;"
        "mov esi,ebx;"
        "callnext:cmp esi,0;jle folding;dec esi;mov rdx,[rdi+8*rsi];"
        "push rsi;push rdi;push rax;push rbx;call rax;pop rbx;pop rax;pop rdi;pop rsi;"
        "jmp callnext;"
        "folding:xorps xmm0,xmm0;mov rsi,p_inOffset;mov esi,[rsi];"
        "foldnext:cmp ebx,0;jle folded;dec ebx;mov rdx,[rdi+8*rbx];movaps xmm1,[rdx+rsi];"
        "andps xmm1,[rdx+4176];addps xmm0,xmm1;jmp foldnext;"
        "folded:movaps xmm1,xmm0;shufps xmm1,xmm1,78;addps xmm0,xmm1;movaps xmm1,xmm0;"
        "shufps xmm1,xmm1,177;addps xmm0,xmm1;"
        "mov rsi,p_outOffset;mov esi,[rsi];movaps [rbp+rsi],xmm0;"
        "pop rdx;pop rdi;pop rsi;pop rbx;"
        "x86;";

    explicit CTestPolyEndPoint(CInstCustom* parent)
        : CTestPolyEndPoint(kTestPolyEndPointTypeId, parent, {0, 0})
    {
    }
    // The connectors come from the descriptor: a Poly input, a Mono output and a text output.
    CTestPolyEndPoint(int16_t typeId, CInstCustom* parent, platform::PointF position)
        : CInst(typeId, parent, position)
    {
        m_code = CloneNamedCode(kCodeName, kCodeText);
        auto address = [](const void* field) { return uint64_t(uintptr_t(field)); };
        m_code->BindSymbol("p_codeMem", address(&m_polyCode));
        m_code->BindSymbol("p_inOffset", address(&m_inOffset));
        m_code->BindSymbol("p_outOffset", address(&m_outOffset));
        BindTable(&m_noTable);
    }
    ~CTestPolyEndPoint() override
    {
        if (m_voices != nullptr)
            m_voices->ForgetEndPoint(this);
    }

    // The main section: the output's row and the code; nothing travels up the input.
    void R2L_AllocateOffsets(int32_t, int32_t& runningOffset, int) override
    {
        m_outOffset = runningOffset;
        runningOffset += 16;
    }
    void R2L_Compile(int32_t, int32_t stage, unsigned char* buffer, int32_t& position, int) override
    {
        AppendCodeStage(m_code, stage, buffer, position);
    }
    int32_t R2L_GetOffset(int32_t, int) override { return m_outOffset; }
    void L2R_GetPolyStreamEndPoints(int32_t, EndPointSet& endPoints, int) override
    {
        endPoints.insert(this);
    }
    void R2L_GetPolyStreamEndPoints(int32_t, EndPointSet& endPoints, int) override
    {
        endPoints.insert(this);
    }

    // IPolyStreamEndPoint.
    bool HasOwnPolyCode() override { return false; }
    void AttachVoices(CInstVoicesToPoly* voices) override
    {
        m_voices = voices;
        BindTable(voices->GetProcessTable());
    }
    void DetachVoices(CInstVoicesToPoly* voices) override
    {
        if (voices != m_voices)
            return;
        m_voices = nullptr;
        m_polyCode = nullptr;
        BindTable(&m_noTable);
    }
    void AllocatePolyOffsets(int32_t passId, int32_t& runningOffset) override
    {
        m_inputs[0]->R2L_AllocateOffsets(passId, runningOffset);
        m_inOffset = m_inputs[0]->GetOffset(passId);
    }
    void InitPolySound(int32_t passId, CSoundInitCollector* collector) override
    {
        m_inputs[0]->R2L_InitSound(passId, collector);
    }
    void CompilePoly(int32_t passId, int32_t stage, unsigned char* buffer,
                     int32_t& position) override
    {
        m_inputs[0]->R2L_Compile(passId, stage, buffer, position);
    }
    void ReLinkMono(int32_t) override
    {
        ++relinks;
        calls += 'R';
    }
    void OnPolyProcessesChanged(int32_t passId) override
    {
        ++afterCompiles;
        calls += 'A';
        if (m_voices == nullptr)
            return;
        // The first end point of a pass runs the poly code; a second request in the same pass
        // (a relink's) keeps what the first one gave.
        const uint8_t* code = m_voices->TakePolyCode(passId);
        if (code != nullptr || passId != m_codePass)
            m_polyCode = code;
        m_codePass = passId;
    }

    CInstVoicesToPoly* GetVoices() const { return m_voices; }
    const uint8_t* GetPolyCode() const { return m_polyCode; }
    int relinks = 0;
    int afterCompiles = 0;
    // 'R' for each relink and 'A' for each call after a compile, in order.
    std::string calls;

private:
    void BindTable(const PolyProcessTable* table)
    {
        const auto base = uint64_t(uintptr_t(table));
        m_code->BindSymbol("p_dataMems", base);
        m_code->BindSymbol("p_nProcesses", base + kProcessCountOffset);
    }

    std::unique_ptr<CCompiledCode> m_code;
    PolyProcessTable m_noTable;
    CInstVoicesToPoly* m_voices = nullptr;
    const uint8_t* m_polyCode = nullptr;
    int32_t m_codePass = -1;
    int32_t m_inOffset = 0;
    int32_t m_outOffset = 0;
};

// A sawtooth from -1 to 1 at the voice's frequency (given relative to half the sample rate, as
// output 0 of the voices-to-poly component gives it), scaled by the voice's velocity: DSP code
// for one voice.
inline constexpr const char* kSawVoiceCode =
    "streamin freq;streamin vel;streamout out;float phase=0;\n"
    "phase = phase + freq;\n"
    "phase = phase - (2 & (phase > 1));\n"
    "out = phase*vel;\n";

// An Int output of a value a test sets.
class IntOutputSource : public CInst
{
public:
    IntOutputSource(CInstCustom* parent, int32_t value) : CInst(0, parent, {0, 0}), value(value)
    {
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(kCtInt);
    }
    int32_t R2L_GetInt(int32_t, int) override { return value; }
    int32_t value;
};

// A component of the type id made in the module.
inline CInst* AddComponentOfType(CInstCustom* module, int typeId, platform::PointF position = {})
{
    CInst* component = CreateInstById(typeId, module, position);
    module->m_content->AddComponent(component);
    return component;
}

// A link made as the editor makes one: both ends hear of it, so generic stream connectors
// settle their types on it.
inline void LinkAsEditor(CInstCustom* module, CInst* from, int output, CInst* to, int input)
{
    CLink* link = module->AddLink(from->GetOutput(output), to->GetInput(input));
    link->Disconnect(false);
    link->Connect(true);
}

// A fresh state for generated code: the process's state reset, run mode 2, no fault recorded
// and the code buffer at its usual size.
inline void ResetGeneratedCodeState()
{
    platform::ResetProcessState();
    SetRunMode(2);
    ClearGeneratedCodeFault();
    ResetCodeBufferSize();
}

// The host output of the module, with so many inputs.
inline CInstStreamVstOutput* AddHostOutput(CInstCustom* module, int inputs)
{
    auto* output = new CInstStreamVstOutput(module, {200, 10});
    module->m_content->AddComponent(output);
    for (int i = 0; i < inputs; ++i)
        output->AddInput();
    return output;
}
