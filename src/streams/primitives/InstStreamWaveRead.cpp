/*
 * Stream readers that use the float in each lane as an index into memory: a single wave, the same
 * wave read only on hop samples, waves picked from an array, and a table of 2048 floats. The wave
 * readers clamp the index to the data's limits, while the table reader wraps it. Graph triggers
 * prepare what the generated code reads. The hop mask and the table are members that the code
 * reaches by address while it may be running, so this side accesses them through relaxed atomics.
 */
#include "streams/primitives/InstStreamWaveRead.h"

#include "asm/CompiledCode.h"
#include "engine/Helpers.h"
#include "graph/ConnectorIn.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace
{

const char* const kWaveReadDeclarations = "memrefin mem;float fZERO = 0;int iTmp;";
// mem[3] selects the path: 1 is mono, copied to both outputs, more than 1 is interleaved pairs,
// and anything less leaves the outputs as they were. The index is clamped to 0 .. mem[4] and
// rounded to nearest: 2.6 becomes 3, at byte 12 in mono, or bytes 24 and 28 in stereo. maxps
// returns its second operand for a NaN, so a NaN index reads entry 0; keep that operand order.
// Jumps to end must come before push rcx or after pop rcx, or the stack is left unbalanced.
const char* const kWaveReadBody =
    "mov rax,mem[3];cmp eax,1;jg stereo;je mono;jmp end;"
    "mono:movaps xmm0,in1;maxps xmm0,fZERO;minps xmm0,mem[4];cvtps2dq xmm0,xmm0;"
    "movaps iTmp,xmm0;push rcx;mov rax,mem[0];"
    "mov ecx,iTmp[0]; fld [rax+rcx*4]; fst out0[0]; fstp out1[0];"
    "mov ecx,iTmp[1]; fld [rax+rcx*4]; fst out0[1]; fstp out1[1];"
    "mov ecx,iTmp[2]; fld [rax+rcx*4]; fst out0[2]; fstp out1[2];"
    "mov ecx,iTmp[3]; fld [rax+rcx*4]; fst out0[3]; fstp out1[3];pop rcx;jmp end;"
    "stereo:movaps xmm0,in1;maxps xmm0,fZERO;minps xmm0,mem[4];cvtps2dq xmm0,xmm0;"
    "movaps iTmp,xmm0;push rcx;mov rax,mem[0];"
    "mov ecx,iTmp[0]; fld [rax+rcx*8]; fstp out0[0]; fld [rax+rcx*8+4]; fstp out1[0];"
    "mov ecx,iTmp[1]; fld [rax+rcx*8]; fstp out0[1]; fld [rax+rcx*8+4]; fstp out1[1];"
    "mov ecx,iTmp[2]; fld [rax+rcx*8]; fstp out0[2]; fld [rax+rcx*8+4]; fstp out1[2];"
    "mov ecx,iTmp[3]; fld [rax+rcx*8]; fstp out0[3]; fld [rax+rcx*8+4]; fstp out1[3];"
    "pop rcx;jmp end;end:";

const StreamPrimitiveCode kWaveReadCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamWaveRead", std::string(kWaveReadDeclarations) + kWaveReadBody, 24928, 24929));

// Reads only on samples whose counter (ECX) AND the hop mask is 0. The 64-bit code loads the
// mask's address into a register: a 32-bit field cannot hold it.
const StreamPrimitiveCode kWaveReadHopCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamWaveReadHop",
    std::string(kWaveReadDeclarations) +
        "__const p_hop;mov eax,[p_hop];and eax,ecx;cmp eax,0;jnz end;" + kWaveReadBody,
    std::string("mov rax,p_hop;mov eax,[rax];and eax,ecx;cmp eax,0;jnz end;") + kWaveReadBody,
    24990, 24991));

// The body takes the wave number from in1 and the sample index from in2, each lane on its own. The
// wave number is clamped first because it indexes three tables: for wave 1 the index limit lies at
// mem[7] + 4, the channel count at mem[4] + 4 and the data pointer at mem[5] + 8. An empty mem[0]
// jumps to bypass, past the pops, since nothing has been pushed yet.
const char* const kWaveArrayReadDeclarations =
    "memarrayrefin mem;float fZERO=0;int iWave;int iIdx;float fLimit;";
// Lanes are served from 3 down to 0; a wave without channels ends the loop, so that lane and
// the lanes below it keep their outputs.
const char* const kWaveArrayReadBody =
    "cmp mem[0],0;jz bypass;movaps xmm0,in1;maxps xmm0,fZERO;minps xmm0,mem[2];"
    "cvtps2dq xmm0,xmm0;movaps iWave,xmm0;push rbx;push rcx;push rdx;mov rcx,mem[7];"
    "mov eax,iWave[0]; mov eax,[rcx+eax*4]; mov fLimit[0],eax;"
    "mov eax,iWave[1]; mov eax,[rcx+eax*4]; mov fLimit[1],eax;"
    "mov eax,iWave[2]; mov eax,[rcx+eax*4]; mov fLimit[2],eax;"
    "mov eax,iWave[3]; mov eax,[rcx+eax*4]; mov fLimit[3],eax;"
    "movaps xmm0,in2;maxps xmm0,fZERO;minps xmm0,fLimit;cvtps2dq xmm0,xmm0;movaps iIdx,xmm0;"
    "mov edx,3;loopStart:mov eax,iWave[edx*4];mov rcx,mem[4];mov ecx,[rcx+eax*4];cmp ecx,1;"
    "jg stereo;je mono;jmp end;"
    "mono:mov rbx,mem[5];mov rax,[rbx+eax*8];mov ebx,iIdx[edx*4];mov ecx,[rax+ebx*4];"
    "mov out0[edx*4],ecx;mov out1[edx*4],ecx;jmp chanDone;"
    "stereo:mov rbx,mem[5];mov rax,[rbx+eax*8];mov ebx,iIdx[edx*4];mov ecx,[rax+ebx*8];"
    "mov out0[edx*4],ecx;mov ecx,[rax+ebx*8+4];mov out1[edx*4],ecx;"
    "chanDone:sub edx,1;jl end;jmp loopStart;end:pop rdx;pop rcx;pop rbx;bypass:";

// 64-bit addresses take 64-bit index registers: the loaded indexes are zero-extended already.
std::string WaveArrayRead64()
{
    std::string text = kWaveArrayReadBody;
    // Only scaled indexes change: "[rcx+eax*4]" becomes "[rcx+rax*4]" and "iIdx[edx*4]" becomes
    // "iIdx[rdx*4]", while a plain "mov eax," stays 32-bit. ecx is not listed because the body
    // never scales it; a new index register must be added here.
    for (const char* index : {"eax", "ebx", "edx"})
    {
        const std::string wide = std::string("r") + (index + 1);
        ReplaceAll(text, std::string("+") + index + "*", "+" + wide + "*");
        ReplaceAll(text, std::string("[") + index + "*", "[" + wide + "*");
    }
    return text;
}

const StreamPrimitiveCode kWaveArrayReadCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamWaveArrayRead", std::string(kWaveArrayReadDeclarations) + kWaveArrayReadBody,
    WaveArrayRead64(), 24918, 24919));

// Each lane's index rounded and wrapped modulo 2048; the 64-bit code reaches the table through
// a register.
const StreamPrimitiveCode kFloatArrayReadCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamFloatArrayRead",
    "int mask = 2047;int tmp;__const p_buffer;cvtps2dq xmm0,in1;pand xmm0,mask;movaps tmp,xmm0;" +
        TableLanes32({{"fld", "p_buffer", "*4"}}) +
        "fstp out0[3];fstp out0[2];fstp out0[1];fstp out0[0];",
    "cvtps2dq xmm0,in1;pand xmm0,mask;movaps tmp,xmm0;" +
        TableLanes64({{"fld", "p_buffer", "*4"}}) +
        "fstp out0[3];fstp out0[2];fstp out0[1];fstp out0[0];",
    21674, 21675));

} // namespace

CInstStreamWaveRead::CInstStreamWaveRead(int16_t typeCode, CInstCustom* parent,
                                         platform::PointF position)
    : CInstStreamWaveRead(typeCode, parent, position, kWaveReadCode)
{
}

CInstStreamWaveRead::CInstStreamWaveRead(int16_t typeCode, CInstCustom* parent,
                                         platform::PointF position, const StreamPrimitiveCode& code)
    : CInstStreamMemoryPrimitive(typeCode, parent, position, code)
{
}

CInstStreamWaveReadHop::CInstStreamWaveReadHop(int16_t typeCode, CInstCustom* parent,
                                               platform::PointF position)
    : CInstStreamWaveRead(typeCode, parent, position, kWaveReadHopCode)
{
    if (m_code)
        m_code->BindSymbol("p_hop", uint64_t(reinterpret_cast<uintptr_t>(&m_hopMask)));
}

uint32_t CInstStreamWaveReadHop::GetHopMask() const
{
    // Relaxed order is enough: the mask is a single word and no other data is published through
    // it.
    return std::atomic_ref<const uint32_t>(m_hopMask).load(std::memory_order_relaxed);
}

bool CInstStreamWaveReadHop::RenewsOnTrigger(int index) const
{
    // Input 1 is the stream of sample indexes, which the generated code reads itself; only the
    // memory and the hop exponent need renewing here.
    return index == 0 || index == 2;
}

bool CInstStreamWaveReadHop::RenewsOnTypeChange(int index) const
{
    return RenewsOnTrigger(index);
}

void CInstStreamWaveReadHop::UpdateMemory(int32_t passId)
{
    if (!m_code)
        return;
    RefreshMemVariable(passId);
    CConnectorIn* input = GetInput(2);
    // The clamp keeps the shift valid for negative or huge inputs. Exponent 3 gives mask 7, so the
    // code reads at counters 0, 8, 16 and so on; exponent 0 gives mask 0 and a read on every
    // sample.
    const int32_t exponent =
        std::clamp<int32_t>(input != nullptr ? input->GetInt(passId) : 0, 0, kMaxHopExponent);
    std::atomic_ref<uint32_t>(m_hopMask).store((uint32_t(1) << exponent) - 1,
                                               std::memory_order_relaxed);
}

CInstStreamWaveArrayRead::CInstStreamWaveArrayRead(int16_t typeCode, CInstCustom* parent,
                                                   platform::PointF position)
    : CInstStreamMemoryPrimitive(typeCode, parent, position, kWaveArrayReadCode)
{
}

bool CInstStreamWaveArrayRead::RenewsOnTrigger(int) const
{
    return true;
}

CInstStreamFloatArrayRead::CInstStreamFloatArrayRead(int16_t typeCode, CInstCustom* parent,
                                                     platform::PointF position)
    : CInstStreamPrimitive(typeCode, parent, position, kFloatArrayReadCode)
{
    // Without code nothing reads the table, so neither the binding nor the update after loading is
    // needed.
    if (!m_code)
        return;
    m_code->BindSymbol("p_buffer", uint64_t(reinterpret_cast<uintptr_t>(m_table)));
    RegisterForUpdateAfterLoad();
}

float CInstStreamFloatArrayRead::GetTableEntry(int32_t index) const
{
    // The mask wraps like the generated code does, negative indexes included: -1 gives the last
    // entry. It works only while kTableSize is a power of two.
    return std::atomic_ref<const float>(m_table[index & (kTableSize - 1)])
        .load(std::memory_order_relaxed);
}

void CInstStreamFloatArrayRead::L2R_TriggerId(int32_t passId, int)
{
    CopyTable(passId);
}

void CInstStreamFloatArrayRead::UpdateOutputs()
{
    // No trigger led here, so the pull from the input needs a pass id of its own.
    CopyTable(NewPassId());
}

void CInstStreamFloatArrayRead::CopyTable(int32_t passId)
{
    CConnectorIn* input = GetInput(0);
    const FloatArray* values = input != nullptr ? input->GetFloatArray(passId) : nullptr;
    // A missing or empty array leaves the previous table in place.
    if (values == nullptr || values->empty())
        return;
    // The code may read the table meanwhile: each entry is one relaxed store.
    const size_t count = std::min<size_t>(values->size(), kTableSize);
    // A short array replaces only the front: 100 values overwrite entries 0 to 99 and the rest
    // keep their earlier contents. Values beyond kTableSize are ignored. A sample computed during
    // the loop may mix old and new entries, though never a half-written one.
    for (size_t i = 0; i < count; ++i)
        std::atomic_ref<float>(m_table[i]).store((*values)[i], std::memory_order_relaxed);
}
