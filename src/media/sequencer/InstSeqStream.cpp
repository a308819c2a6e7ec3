/*
 * Gives an audio track its per-sample code and the steps around it for each block. BeginBlock
 * picks record or bypass and clears the ring, MixAudio may add clips and switch to playback, the
 * generated code then runs and advances the counter, and GetRecordedAudio and EndBlock read what
 * it left. The order matters because BeginBlock and MixAudio both set the counter back to 0. The
 * constructor binds mode, counter and ring to the code by address. The remaining methods keep the
 * registrations in step with attaching and detaching, or forward to the base classes.
 */
#include "media/sequencer/InstSeqStream.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/Synth.h"
#include "media/sequencer/InstSeqMidi.h"
#include "media/sequencer/SeqBlock.h"
#include "media/sequencer/SeqTrackStream.h"
#include "platform/ProcessState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// The text as the system stores it, kept for target 1, and a section for 64-bit code of the
// same steps: the mode decides; the counter, a float index into the ring, is loaded
// zero-extended into rdx, and the data-block registers rcx and rdx are restored before the
// output is written. The counter wraps at 65,536 floats.
const std::string kCodeText =
    "__const p_mode;__const p_counter;__const p_buffer;"
    "x86_32;"
    "movaps xmm0,in0;mov rax,p_mode;mov eax,[rax];cmp eax,0;je bypass;push rcx;push rdx;"
    "mov rax,p_counter;mov edx,[rax];mov rcx,p_buffer;jg playback;movaps [rdx*4+rcx],xmm0;"
    "jmp count;playback:addps xmm0,[rdx*4+rcx];count:add edx,4;and edx,65532;mov [rax],edx;"
    "pop rdx;pop rcx;bypass:movaps out0,xmm0;"
    "x86_64;"
    "movaps xmm0,in0;mov rax,p_mode;mov eax,[rax];cmp eax,0;je bypass64;push rcx;push rdx;"
    "mov rcx,p_buffer;mov rax,p_counter;mov edx,[rax];jl record64;"
    "addps xmm0,[rdx*4+rcx];jmp count64;record64:movaps [rdx*4+rcx],xmm0;"
    "count64:add edx,4;and edx,65532;mov [rax],edx;pop rdx;pop rcx;bypass64:movaps out0,xmm0;"
    "x86;";

// Stands below kCodeText so that the text is already initialised when it is registered.
const bool kRegistered = RegisterNamedCodeSource(CInstSeqStream::kCodeName, kCodeText);

// Throws instead of returning null, so the constructor stops before its body registers anything,
// and the other methods can use m_ring without a test.
SampleBuffer NewRing()
{
    SampleBuffer ring = AllocateSampleBuffer(size_t(CInstSeqStream::kRingFloats));
    if (!ring)
        throw std::bad_alloc();
    return ring;
}

// The meter's ballistics: it rises within 5 ms and falls within 500 ms to 1 %.
constexpr double kRiseSeconds = 0.005;
constexpr double kFallSeconds = 0.5;
constexpr double kSettledFraction = 0.01;

} // namespace

CInstSeqStream::CInstSeqStream(CInstCustom* parent, platform::PointF position)
    : CInstStreamBase(kTypeId, parent, position), IStreamEndPoint(CInst::GetSynth()),
      ISeqIO(CInst::GetSynth(), std::make_unique<CSeqTrackStream>()), m_ring(NewRing())
{
    (void)kRegistered;
    // The text is handed over only when the library cannot supply the code by name. BindFields has
    // to come afterwards because it does nothing while m_code is null.
    if (!UseNamedCode(kCodeName))
        UseOrCompileCode(kCodeName, kCodeText);
    BindFields();
    IStreamEndPoint::Register();
    ISeqIO::Register();
    AddToModuleAttachList();
}

CInstSeqStream::~CInstSeqStream()
{
    ISeqIO::Unregister();
    IStreamEndPoint::Unregister();
    CSynth* engine = CInst::GetSynth();
    const bool takingDown =
        (engine != nullptr && engine->m_closing) || platform::GetProcessState().tearingDown.load();
    if (!takingDown)
        RemoveFromModuleAttachList();
}

const std::string& CInstSeqStream::GetCodeText()
{
    return kCodeText;
}

void CInstSeqStream::BindFields()
{
    if (!m_code)
        return;
    // The code works on these addresses, so the ring must not be replaced without binding again.
    m_code->BindSymbol("p_mode", AddressOf(&m_mode));
    m_code->BindSymbol("p_counter", AddressOf(&m_counter));
    m_code->BindSymbol("p_buffer", AddressOf(m_ring.get()));
}

void CInstSeqStream::BeginBlock(CSeqBlockContext* context)
{
    m_mode = m_track->IsRecordArmed() ? kModeRecord : kModeBypass;
    m_counter = 0;
    // MixAudio adds to the ring, so floats left from the block before would be heard again. A
    // block of 256 frames clears 1,024 floats.
    const int32_t floats = std::clamp(context->blockLength, 0, kRingFloats / 4) * 4;
    std::fill_n(m_ring.get(), floats, 0.0f);
}

void CInstSeqStream::MixAudio(CSeqBlockContext*, int32_t offset, int32_t count, int32_t lanes,
                              const float* source)
{
    if (count <= 0 || lanes <= 0)
        return;
    // Playback wins over the record mode BeginBlock may have set; GetRecordedAudio then reports 0
    // floats for this block.
    m_mode = kModePlay;
    m_counter = 0;
    // Frames beyond the ring would be played by the code's wrapped counter anyway.
    const int32_t first = std::clamp(offset, 0, kRingFloats / 4);
    const int32_t last = std::clamp(offset + count, first, kRingFloats / 4);
    const int32_t width = std::min(lanes, 4);
    for (int32_t frame = first; frame < last; ++frame)
    {
        float* target = m_ring.get() + size_t(frame) * 4;
        // The source is laid out like the ring, 4 floats per frame from the block's start and not
        // from the offset: offset 100 and count 50 read floats 400 to 599. With fewer than 4 lanes
        // the remaining ones stay as they are.
        const float* from = source + size_t(frame) * 4;
        for (int32_t lane = 0; lane < width; ++lane)
            target[lane] += from[lane];
    }
}

const float* CInstSeqStream::GetRecordedAudio(int32_t& count)
{
    // The count is in floats, 4 per recorded frame, and the ring stays the component's own;
    // BeginBlock clears it for the next block.
    count = m_mode == kModeRecord ? m_counter : 0;
    return m_ring.get();
}

void CInstSeqStream::EndBlock(CSeqBlockContext* context)
{
    const int32_t floats = std::min(m_counter, kRingFloats);
    // In bypass the code leaves the counter at 0, so the meter drops straight to 0 instead of
    // falling gradually.
    if (floats <= 0)
    {
        m_level.store(0.0f, std::memory_order_relaxed);
        return;
    }
    float peak = 0.0f;
    for (int32_t i = 0; i < floats; ++i)
        peak = std::max(peak, std::fabs(m_ring.get()[i]));
    const float level = m_level.load(std::memory_order_relaxed);
    const double seconds = peak > level ? kRiseSeconds : kFallSeconds;
    const double coefficient =
        std::pow(kSettledFraction, 1.0 / ((context->sampleRate / floats) * seconds));
    // Keeps the coefficient's share of the distance to the peak: with 0.5, level 0.2 and peak 1.0
    // the new level is 0.6.
    m_level.store(float(coefficient * (level - peak) + peak), std::memory_order_relaxed);
}

void CInstSeqStream::Load(platform::Archive& archive, int version)
{
    ISeqIO::Load(archive, version, CInst::GetSynth());
}

void CInstSeqStream::Save(platform::Archive& archive)
{
    ISeqIO::Save(archive, CInst::GetSynth());
}

void CInstSeqStream::Attach()
{
    CInstStreamBase::Attach();
    AddToModuleAttachList();
}

void CInstSeqStream::OnDetach()
{
    // The destructor makes these two calls again, also for a component that was detached before.
    ISeqIO::Unregister();
    IStreamEndPoint::Unregister();
    CInstStreamBase::OnDetach();
}

void CInstSeqStream::OnAttach()
{
    CInstStreamBase::OnAttach();
    IStreamEndPoint::Register();
    ISeqIO::Register();
}

void CInstSeqStream::SetLabel(const std::string& label)
{
    if (label == GetLabel())
        return;
    CInst::SetLabel(label);
    RefreshView();
}

platform::RectF CInstSeqStream::GetLabelRect(platform::PointF point)
{
    return GetTrackLabelRect(m_symbol, point);
}

void CInstSeqStream::L2R_ReLink(int32_t passId, int)
{
    if (CSynth* engine = CInst::GetSynth())
        engine->RelinkAudioOutput(passId);
}

bool CInstSeqStream::L2R_StreamIsActive(int32_t, int)
{
    return true;
}

void CInstSeqStream::R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                                 int32_t& codePosition)
{
    CInstStreamBase::R2L_Compile(passId, compilePass, codeBuffer, codePosition, 0);
}

void CInstSeqStream::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset)
{
    CInstStreamBase::R2L_AllocateOffsets(passId, runningOffset, 0);
}

void CInstSeqStream::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess)
{
    CInstStreamBase::R2L_InitData(passId, soundProcess, 0);
}
