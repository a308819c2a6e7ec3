/*
 * The generated code reads the wave tables by masks, a shift and limits kept in m_cells, whose
 * addresses the constructor binds once. UpdateMemory derives these constants from the size of the
 * block and changes them together with the memory under the engine lock, so the code itself is not
 * rebuilt for a new memory. The 64-bit text is derived from the 32-bit one, so a change to the
 * instructions is made in one place.
 */
#include "streams/primitives/InstStreamTableRead.h"

#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "graph/MemBlock.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{

// The phase is zeroed where the reset mask rises, used for this sample, and stored advanced for
// the next. The reciprocal of the rate, capped by the wave limit, less 0.5 and rounded, is the
// wave number. A read position of 10.25 rounds to 10 and takes 0.25 of sample 10 and 0.75 of
// sample 11. The previous reset value is stored ahead of the test for memory, so an edge that
// arrives without memory is used up.
const char* const kTableReadText =
    "memrefin mem;__const p_floatSampleMul;__const p_floatWaveLimit;__const p_intSampleMask;"
    "__const p_intWaveMask;__const p_intBits;int iONE=1;float fNEGHALF=-0.5;float fHALF=0.5;"
    "float ramp=0.0;float fRest=0.0;float fUpper=0.0;float fLower=0.0;float prev=0.0;float tmp;"
    "movaps xmm0,in3;movaps xmm7,prev;movaps prev,xmm0;andnps xmm7,xmm0;andnps xmm7,ramp;"
    "push rcx;mov rcx,mem[0];cmp rcx,0;jz end;movaps xmm3,in1;rcpps xmm0,xmm3;"
    "minps xmm0,[p_floatWaveLimit];addps xmm0,fNEGHALF;cvtps2dq xmm6,xmm0;"
    "pand xmm6,[p_intWaveMask];pslld xmm6,[p_intBits];mulps xmm3,fHALF;addps xmm3,xmm7;"
    "cvttps2dq xmm4,xmm3;cvtdq2ps xmm4,xmm4;subps xmm3,xmm4;movaps ramp,xmm3;addps xmm7,in2;"
    "mulps xmm7,[p_floatSampleMul];cvtps2dq xmm5,xmm7;movaps xmm4,xmm5;paddd xmm5,iONE;"
    "cvtps2dq xmm2,xmm7;cvtdq2ps xmm2,xmm2;subps xmm2,xmm7;addps xmm2,fNEGHALF;"
    "movaps xmm7,[p_intSampleMask];pand xmm4,xmm7;paddd xmm4,xmm6;movaps tmp,xmm4;"
    "mov eax,tmp[0]; fld [rax*4+rcx]; fstp fLower[0];mov eax,tmp[1]; fld [rax*4+rcx]; "
    "fstp fLower[1];mov eax,tmp[2]; fld [rax*4+rcx]; fstp fLower[2];mov eax,tmp[3]; "
    "fld [rax*4+rcx]; fstp fLower[3];pand xmm5,xmm7;paddd xmm5,xmm6;movaps tmp,xmm5;"
    "mov eax,tmp[0]; fld [rax*4+rcx]; fstp fUpper[0];mov eax,tmp[1]; fld [rax*4+rcx]; "
    "fstp fUpper[1];mov eax,tmp[2]; fld [rax*4+rcx]; fstp fUpper[2];mov eax,tmp[3]; "
    "fld [rax*4+rcx]; fstp fUpper[3];movaps xmm0,fLower;movaps xmm1,xmm0;subps xmm0,fUpper;"
    "mulps xmm0,xmm2;addps xmm0,xmm1;movaps out0,xmm0;end:pop rcx;";

// The instructions of the text for 64-bit code: a cell named inside brackets is reached through
// rax, loaded just before (rax holds nothing else where the cells are read).
std::string TableRead64()
{
    std::string text = kTableReadText;
    // Drops the declarations; this instruction must stay the first one of the text, as it marks
    // where they end.
    text = text.substr(text.find("movaps xmm0,in3;"));
    std::string result;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(';', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string instruction = text.substr(start, end - start);
        // For example, "minps xmm0,[p_floatWaveLimit];" becomes "mov rax,p_floatWaveLimit;minps
        // xmm0,[rax];". One cell per instruction is replaced.
        const size_t open = instruction.find("[p_");
        if (open != std::string::npos)
        {
            const size_t close = instruction.find(']', open);
            const std::string symbol = instruction.substr(open + 1, close - open - 1);
            instruction.replace(open, close - open + 1, "[rax]");
            result += "mov rax," + symbol + ";";
        }
        result += instruction;
        start = end;
    }
    return result;
}

const StreamPrimitiveCode kTableReadCode = RegisterStreamCode(
    MakeStreamCode("CInstStreamTableRead", kTableReadText, TableRead64(), 24962, 24963));

// With firstOnly, lanes 1 to 3 are set to 0 rather than left as they were.
template <typename T> void StoreLanes(T (&lanes)[4], T value, bool firstOnly = false)
{
    for (int lane = 0; lane < 4; ++lane)
        std::atomic_ref<T>(lanes[lane])
            .store(lane == 0 || !firstOnly ? value : T{}, std::memory_order_relaxed);
}

template <typename T> T LoadLane(const T& lane)
{
    return std::atomic_ref<const T>(lane).load(std::memory_order_relaxed);
}

} // namespace

CInstStreamTableRead::CInstStreamTableRead(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position)
    : CInstStreamMemoryPrimitive(typeCode, parent, position, kTableReadCode)
{
    if (!m_code)
        return;
    const struct
    {
        const char* symbol;
        const void* cell;
    } bindings[] = {{"p_floatSampleMul", m_cells.sampleMultiplier},
                    {"p_floatWaveLimit", m_cells.waveLimit},
                    {"p_intSampleMask", m_cells.sampleMask},
                    {"p_intWaveMask", m_cells.waveMask},
                    {"p_intBits", m_cells.bits}};
    // The code keeps these addresses and reads the cells as 16-byte operands, so they must stay in
    // place and aligned.
    for (const auto& binding : bindings)
        m_code->BindSymbol(binding.symbol, uint64_t(reinterpret_cast<uintptr_t>(binding.cell)));
}

CInstStreamTableRead::TableConstants CInstStreamTableRead::GetTableConstants() const
{
    return {LoadLane(m_cells.sampleMultiplier[0]), LoadLane(m_cells.waveLimit[0]),
            LoadLane(m_cells.sampleMask[0]), LoadLane(m_cells.waveMask[0]),
            LoadLane(m_cells.bits[0])};
}

void CInstStreamTableRead::UpdateMemory(int32_t passId)
{
    if (!m_code)
        return;
    // The memory and its size cells change together: generated code that saw the new memory
    // with the old masks would index past a smaller one.
    AudioEngineGuard lock;
    RefreshMemVariable(passId);
    CConnectorIn* input = GetInput(0);
    const CMemBlock* block = input != nullptr ? input->R2L_GetMem(passId) : nullptr;
    // Without a block the cells keep their old values; the code jumps past their use while its
    // memory pointer is 0.
    if (block == nullptr)
        return;
    // A table has 2a floats of 4 bytes, so a tables take 8a² bytes: 131072 bytes give a = 128
    // tables of 256 floats.
    const int32_t tables = int32_t(std::sqrt(double(block->GetSize()) * 0.125));
    // A memory of less than one table of two floats reads its first float: the masks never
    // go below 0, which would let every index through.
    StoreLanes(m_cells.sampleMultiplier, float(2 * tables));
    StoreLanes(m_cells.waveLimit, float(tables - 1));
    // For a above 0 the indices stay within the 2a² floats: the shift multiplies a wave number by
    // at most 2a, so the largest is (a - 1) * 2a + 2a - 1. The masks act as a remainder only when
    // a is a power of two: with a = 128, sample 256 wraps to 0.
    StoreLanes(m_cells.sampleMask, std::max(2 * tables - 1, 0));
    StoreLanes(m_cells.waveMask, std::max(tables - 1, 0));
    // pslld takes its count from the low 64 bits of the operand: lanes 8, 0 shift by 8, while 8, 8
    // would be a count above 31 and clear the wave numbers.
    StoreLanes(m_cells.bits, int32_t(std::bit_width(uint32_t(tables))), true);
}
