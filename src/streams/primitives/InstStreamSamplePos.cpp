/*
 * The stream code reads in two steps: the bound symbol is the address of m_cell, and the cell
 * holds the address of the float that goes to the lanes. The component therefore redirects running
 * code by storing another pointer, without rebuilding it. Construction, attach and the listener's
 * notification set the cell through PointCell; detach sets it to a constant zero.
 */
#include "streams/primitives/InstStreamSamplePos.h"

#include "asm/CompiledCode.h"
#include "engine/Synth.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"

#include <cstdint>

namespace
{

static_assert(std::atomic<const float*>::is_always_lock_free &&
                  sizeof(std::atomic<const float*>) == 8,
              "the generated code reads the cell as a plain pointer");

// What the cell points at without a main sound process.
constexpr float kNoPosition = 0.0f;

// The 64-bit code loads the cell's address into a register: a 32-bit field cannot hold it.
const StreamPrimitiveCode kSamplePosCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamSamplePos",
    "__const p_sampleIndexAddress;mov rax,[p_sampleIndexAddress];fld [rax];fst out0[0];"
    "fst out0[1];fst out0[2];fstp out0[3];",
    "mov rax,p_sampleIndexAddress;mov rax,[rax];fld [rax];fst out0[0];fst out0[1];"
    "fst out0[2];fstp out0[3];",
    25139, 25140));

// fld reads a float here too; the dfst stores widen it, and the last one pops, which leaves the
// x87 stack balanced.
const StreamPrimitiveCode kSamplePosDoubleCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamSamplePosDouble",
    "streamdoubleout out0;__const p_sampleIndexAddress;mov rax,[p_sampleIndexAddress];"
    "fld [rax];dfst out0[0];dfst out0[1];dfst out0[2];dfstp out0[3];",
    "mov rax,p_sampleIndexAddress;mov rax,[rax];fld [rax];dfst out0[0];dfst out0[1];"
    "dfst out0[2];dfstp out0[3];",
    25142, 25143));

} // namespace

CInstStreamSamplePosBase::CInstStreamSamplePosBase(int16_t typeCode, CInstCustom* parent,
                                                   platform::PointF position, bool isDouble)
    : CInstStreamPrimitive(typeCode, parent, position,
                           isDouble ? kSamplePosDoubleCode : kSamplePosCode),
      IMainSoundProcessListener(GetSynth()), m_cell(&kNoPosition)
{
    if (m_code)
        m_code->BindSymbol("p_sampleIndexAddress", uint64_t(reinterpret_cast<uintptr_t>(&m_cell)));
    IMainSoundProcessListener::Register();
    // Picks up a main sound process that exists already, with no notification to wait for.
    PointCell();
}

CInstStreamSamplePosBase::~CInstStreamSamplePosBase()
{
    IMainSoundProcessListener::Unregister();
}

void CInstStreamSamplePosBase::OnDetach()
{
    // Unregistering comes first, so that no later notification points the cell at a sound process
    // again.
    IMainSoundProcessListener::Unregister();
    // Code that still runs after this reads 0 instead of following a pointer into the engine's
    // data block.
    m_cell.store(&kNoPosition, std::memory_order_relaxed);
    CInstStreamBase::OnDetach();
}

void CInstStreamSamplePosBase::OnAttach()
{
    CInstStreamBase::OnAttach();
    IMainSoundProcessListener::Register();
    PointCell();
}

void CInstStreamSamplePosBase::OnMainSoundProcess()
{
    PointCell();
}

void CInstStreamSamplePosBase::PointCell()
{
    // The address is settled in a local and stored once, so the audio thread sees no passing
    // value.
    const float* slot = &kNoPosition;
    if (CSynth* engine = GetSynth())
        if (CMonoSoundProcess* process = engine->GetMainSoundProcess())
            slot = reinterpret_cast<const float*>(process->GetData().GetBytes() + kFramePosOffset);
    m_cell.store(slot, std::memory_order_relaxed);
}
