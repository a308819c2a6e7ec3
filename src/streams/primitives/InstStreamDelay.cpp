/*
 * Generates the code of a ring-buffer delay and of a one-sample delay, each in float and double
 * form. The ring code is one instruction sequence filled in from a DelayShape, and it finds its
 * buffer and its length through two symbols that the constructor binds to members. The length can
 * therefore change while the compiled code stays as it is: ApplyLength reads the input, then swaps
 * the length and clears the buffer under one lock. Both sound initialisation calls clear the
 * buffer as well.
 */
#include "streams/primitives/InstStreamDelay.h"

#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int32_t kBufferEntries = kMaxStreamDelay + 1; // a power of two: the wrap is one AND

// The parts in which the float and double forms differ; DelayInstructions supplies the shared
// stage order, the position arithmetic and the wrap. The texts must leave eax alone, since it
// carries the position across them.
struct DelayShape
{
    const char* head;   // the twin's connector declarations
    int entry;          // bytes of one stream value
    const char* load;   // one load into xmm0 (and xmm1) from "@"
    const char* output; // xmm0 (and xmm1) into out0
    const char* input;  // in0 into xmm0 (and xmm1)
    const char* store;  // xmm0 (and xmm1) to "@"
};

const DelayShape kFloatDelay = {
    "", 16, "movaps xmm0,[@];", "movaps out0,xmm0;", "movaps xmm0,in0;", "movaps [@],xmm0;"};
const DelayShape kDoubleDelay = {
    "streamdoublein in0;streamdoubleout out0;", 32,
    "movapd xmm0,[@];movapd xmm1,[@+16];",      "movapd out0[0],xmm0;movapd out0[2],xmm1;",
    "movapd xmm0,in0[0];movapd xmm1,in0[2];",   "movapd [@],xmm0;movapd [@+16],xmm1;"};

// The text with every "@" replaced by the address of the buffer entry.
std::string At(const char* text, const char* address)
{
    std::string result;
    // With the address "rcx+rax", "[@+16]" becomes "[rcx+rax+16]".
    for (const char* c = text; *c != 0; ++c)
        result += *c == '@' ? std::string(address) : std::string(1, *c);
    return result;
}

// Stage 1 outputs the entry at cnt and advances cnt by one entry, wrapped; stage 3 stores the
// input at cnt + the length, wrapped. The 64-bit form reaches the buffer and the length through
// rcx, saved around.
std::string DelayInstructions(const DelayShape& shape, bool is64)
{
    // Positions are byte offsets, so the mask also keeps them on entry boundaries: 262144 * 16 -
    // 16 = 4194288 for float, and 262144 * 32 - 32 = 8388576 for double.
    const int wrap = kBufferEntries * shape.entry - shape.entry;
    std::string text = "stage 1;mov eax,cnt;";
    text += is64 ? "push rcx;mov rcx,p_buffer;" + At(shape.load, "rcx+rax") + "pop rcx;"
                 : At(shape.load, "eax+p_buffer");
    text += platform::Format("add eax,%d;", shape.entry) + shape.output +
            platform::Format("and eax,%d;", wrap) + "mov cnt,eax;stage 3;" + shape.input +
            "mov eax,cnt;";
    // cnt has already moved on by one entry in stage 1, which adds one sample to the length. With
    // a length of 1, sample 0 reads entry 0, sets cnt to entry 1 and stores at entry 2, which
    // sample 2 reads. At the longest length the store lands on the entry just read, so no pending
    // value is overwritten.
    text += is64 ? "push rcx;mov rcx,p_delayBytes;add eax,[rcx];" : "add eax,[p_delayBytes];";
    text += platform::Format("and eax,%d;", wrap);
    text += is64 ? "mov rcx,p_buffer;" + At(shape.store, "rcx+rax") + "pop rcx;"
                 : At(shape.store, "eax+p_buffer");
    return text;
}

StreamPrimitiveCode MakeDelayCode(const char* key, const DelayShape& shape, unsigned nameTextId,
                                  unsigned helpTextId)
{
    return RegisterStreamCode(MakeStreamCode(
        key,
        std::string(shape.head) + "int cnt = 0;__const p_delayBytes;__const p_buffer;" +
            DelayInstructions(shape, false),
        DelayInstructions(shape, true), nameTextId, helpTextId));
}

const StreamPrimitiveCode kDelayCode = MakeDelayCode("CInstStreamDelay", kFloatDelay, 21224, 21225);
const StreamPrimitiveCode kDelayDoubleCode =
    MakeDelayCode("CInstStreamDelayDouble", kDoubleDelay, 21231, 21232);

// Stage 3 keeps the input, stage 1 (which runs before it) outputs the one kept before.
const StreamPrimitiveCode kDelaySampleCode = RegisterStreamCode(
    MakeStreamCode("CInstStreamDelaySample",
                   "float prev=0;stage 3;movaps xmm0,in0;movaps prev,xmm0;stage 1;movaps xmm0,prev;"
                   "movaps out0,xmm0;",
                   21244, 21243));
const StreamPrimitiveCode kDelaySampleDoubleCode = RegisterStreamCode(MakeStreamCode(
    "CInstStreamDelaySampleDouble",
    "streamdoublein in0;streamdoubleout out0;double prev=0;stage 3;movapd xmm0,in0[0];"
    "movapd xmm1,in0[2];movapd prev[0],xmm0;movapd prev[2],xmm1;stage 1;movapd xmm0,prev[0];"
    "movapd xmm1,prev[2];movapd out0[0],xmm0;movapd out0[2],xmm1;",
    21247, 21246));

} // namespace

const StreamPrimitiveCode& GetDelaySampleCode(bool isDouble)
{
    return isDouble ? kDelaySampleDoubleCode : kDelaySampleCode;
}

// m_entryBytes is declared before the buffer and the length because both are computed from it. The
// buffer takes 262144 slots for float and twice as many for double. It starts zeroed, and the
// alignment of Slot meets the 16-byte demand of movaps and movapd.
CInstStreamDelayBase::CInstStreamDelayBase(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position, bool isDouble)
    : CInstStreamPrimitive(typeCode, parent, position, isDouble ? kDelayDoubleCode : kDelayCode),
      m_entryBytes(isDouble ? 32 : 16),
      m_buffer(std::make_unique<Slot[]>(size_t(kBufferEntries) * size_t(m_entryBytes) / 16)),
      m_delayBytes(uint32_t(kInitialStreamDelay * m_entryBytes))
{
    if (m_code)
    {
        m_code->BindSymbol("p_buffer", uint64_t(reinterpret_cast<uintptr_t>(m_buffer.get())));
        // The address is bound rather than the value, so the code reads the current length on each
        // run.
        m_code->BindSymbol("p_delayBytes", uint64_t(reinterpret_cast<uintptr_t>(&m_delayBytes)));
    }
    RegisterForUpdateAfterLoad();
}

int32_t CInstStreamDelayBase::GetDelaySamples() const
{
    // The length is held in bytes so that the code can add it to cnt directly; 640 bytes are 40
    // samples in the float form.
    return int32_t(m_delayBytes) / m_entryBytes;
}

void CInstStreamDelayBase::UpdateOutputs()
{
    CInst::UpdateOutputs();
    ApplyLength();
}

void CInstStreamDelayBase::L2R_TriggerId(int32_t, int)
{
    ApplyLength();
}

void CInstStreamDelayBase::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index)
{
    CInstStreamBase::R2L_InitData(passId, soundProcess, index);
    // The buffer is not one of the process's variables, so it needs its own clearing, or the sound
    // would begin with values left from an earlier run.
    ClearBuffer();
}

void CInstStreamDelayBase::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index)
{
    CInstStreamBase::R2L_InitSound(passId, collector, index);
    ClearBuffer();
}

void CInstStreamDelayBase::ApplyLength()
{
    CConnectorIn* length = GetInput(1);
    // Without a synth or the length input, the previous length and the buffer contents stay.
    if (GetSynth() == nullptr || length == nullptr)
        return;
    // The input is read before the lock is taken, so the graph request does not extend the time
    // the audio mutex is held. A value of 0 or below becomes 1, and 300000 becomes 262143.
    const int32_t samples = std::clamp(length->GetInt(NewPassId()), 1, kMaxStreamDelay);
    AudioEngineGuard lock;
    m_delayBytes = uint32_t(samples * m_entryBytes);
    // This also happens when the length is unchanged, so each trigger silences what was still in
    // the delay.
    ClearBuffer();
}

// Leaves cnt as it is, because a ring full of zeros reads the same from any position. It takes no
// lock itself; ApplyLength calls it with the lock held.
void CInstStreamDelayBase::ClearBuffer()
{
    std::memset(static_cast<void*>(m_buffer.get()), 0,
                size_t(kBufferEntries) * size_t(m_entryBytes));
}
