/*
 * Brings the host's audio input into the graph as mono stream outputs. For each block,
 * CopyHostInputs stores the buffer pointers, the frame range and the output offsets in members.
 * The compiled code reads those members through addresses set by BindFields: each run takes one
 * frame, writes each channel's sample to all four lanes of its output row and advances m_curIndex.
 * The engine holds the instance from construction or attach until detach or destruction.
 */
#include "streams/InstStreamVstInput.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

namespace
{

// The text as the system stores it (32-bit pointers, bare symbols in brackets), kept for
// target 1, and a section for 64-bit code: symbols are addresses loaded into registers,
// buffer pointers 8 bytes apart, and the last index is not read (the buffers end before it).
const std::string kCodeText =
    "__const p_channels;__const p_curIndex;__const p_lastIndex;__const p_buffers;"
    "__const p_outOffsetArray;"
    "x86_32;"
    "mov rax,[p_buffers];cmp rax,0;jz end;push rbx;push rcx;mov ebx,[p_curIndex];"
    "cmp ebx,[p_lastIndex];jg buffercomplete;mov ecx,[p_channels];push rdx;next:cmp ecx,0;"
    "jle channelscomplete;dec ecx;mov rdx,[rax+4*rcx];fld [rdx+4*rbx];"
    "mov edx,[p_outOffsetArray+4*rcx];fst [rbp+rdx];fst [rbp+rdx+4];fst [rbp+rdx+8];"
    "fstp [rbp+rdx+12];jmp next;channelscomplete:pop rdx;inc ebx;mov [p_curIndex],ebx;"
    "buffercomplete:pop rcx;pop rbx;end:"
    "x86_64;"
    "push rsi;mov rsi,p_buffers;mov rax,[rsi];cmp rax,0;jz end64;"
    "push rbx;push rcx;push rdx;push rdi;"
    "mov rdi,p_curIndex;mov ebx,[rdi];mov rsi,p_lastIndex;cmp ebx,[rsi];jge buffercomplete64;"
    "mov rsi,p_channels;mov ecx,[rsi];mov rsi,p_outOffsetArray;"
    "next64:cmp ecx,0;jle channelscomplete64;dec ecx;mov rdx,[rax+8*rcx];fld [rdx+4*rbx];"
    "mov edx,[rsi+4*rcx];fst [rbp+rdx];fst [rbp+rdx+4];fst [rbp+rdx+8];fstp [rbp+rdx+12];"
    "jmp next64;channelscomplete64:inc ebx;mov [rdi],ebx;"
    "buffercomplete64:pop rdi;pop rdx;pop rcx;pop rbx;end64:pop rsi;"
    "x86;";

// Runs during static initialization; kCodeText stands above it in the same file and so is already
// built.
const bool kRegistered = RegisterNamedCodeSource(CInstStreamVstInput::kCodeName, kCodeText);

} // namespace

CInstStreamVstInput::CInstStreamVstInput(CInstCustom* parent, platform::PointF position)
    : CInstStreamBase(kTypeId, parent, position)
{
    (void)kRegistered;
    CSynth* engine = GetSynth();
    if (engine != nullptr)
        engine->SetVstAudioInput(this);
    // The text is compiled here only when the registered code can't be used under its name.
    if (!UseNamedCode(kCodeName))
        UseOrCompileCode(kCodeName, kCodeText);
    // Must follow the choice of code, since BindFields does nothing while m_code is empty.
    BindFields();
}

CInstStreamVstInput::~CInstStreamVstInput()
{
    // Also covers an instance that the constructor gave to the engine but that was never detached.
    if (CSynth* engine = GetSynth())
        engine->ClearVstAudioInput(this);
}

const std::string& CInstStreamVstInput::GetCodeText()
{
    return kCodeText;
}

void CInstStreamVstInput::BindFields()
{
    if (!m_code)
        return;
    // The code keeps addresses, not values, so this object must stay in place while the code can
    // run.
    m_code->BindSymbol("p_channels", AddressOf(&m_channels));
    m_code->BindSymbol("p_curIndex", AddressOf(&m_curIndex));
    m_code->BindSymbol("p_lastIndex", AddressOf(&m_lastIndex));
    m_code->BindSymbol("p_buffers", AddressOf(&m_buffers));
    m_code->BindSymbol("p_outOffsetArray", AddressOf(m_outOffsets.data()));
}

CConnectorOut* CInstStreamVstInput::AddOutput()
{
    int index = int(m_outputs.size());
    auto* output = new CConnectorOut(this, index, 0, int16_t(2 * index + 1));
    output->SetType(kCtMono);
    m_outputs.push_back(output);
    return output;
}

void CInstStreamVstInput::CopyHostInputs(float** buffers, int32_t firstFrame, int32_t frameCount)
{
    // The smallest bound wins: 4 outputs, a limit of 2 and 4 offsets give 2 channels. A negative
    // limit means no limit.
    int32_t channels = std::min<int32_t>(int32_t(m_outputs.size()), kMaxChannels);
    if (m_channelLimit >= 0)
        channels = std::min(channels, m_channelLimit);
    // Keeps the copy below from reading past the offsets when there are fewer of them than
    // outputs.
    channels = std::min<int32_t>(channels, int32_t(m_outputOffsets.size()));
    m_channels = channels;
    std::copy(m_outputOffsets.begin(), m_outputOffsets.begin() + channels, m_outOffsets.begin());
    m_curIndex = firstFrame;
    // One past the last frame: first 64 and count 32 give 96, so the 64-bit code reads frames 64
    // to 95 and then leaves the rows as they are.
    m_lastIndex = firstFrame + frameCount;
    // Only the pointer is kept, so the buffers must outlive the block's processing; with null the
    // code writes nothing.
    m_buffers = buffers;
}

std::string CInstStreamVstInput::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstStreamVstInput::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

void CInstStreamVstInput::OnDetach()
{
    // The reverse order of OnAttach: the engine lets go before the base class detaches.
    if (CSynth* engine = GetSynth())
        engine->ClearVstAudioInput(this);
    CInstStreamBase::OnDetach();
}

void CInstStreamVstInput::OnAttach()
{
    CInstStreamBase::OnAttach();
    if (CSynth* engine = GetSynth())
        engine->SetVstAudioInput(this);
}
