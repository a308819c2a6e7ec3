#include "media/player/InstVlcAudioStreamIn.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/OutputTrigger.h"
#include "media/player/VlcPlayer.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"
#include "primitives/gui/InputValues.h"
#include "primitives/system/SyncEvent.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{

constexpr int32_t kRightChannelBytes = CInstVlcAudioStreamIn::kBlockFrames * 4;
constexpr int32_t kCounterMask = CInstVlcAudioStreamIn::kBlockFrames - 1;

// The text as the system builds it, for 32-bit code: the left sample at the counter to the four
// lanes of out0, the right one to out1, the counter advanced modulo 8192. 64-bit code cannot
// reach the buffer and the counter through 32-bit displacements: its section loads their
// addresses into registers first.
std::string CodeText()
{
    const std::string classText =
        std::string("__const p_buffer;__const p_counter;mov eax,[p_counter];push ecx;"
                    "fld [p_buffer+eax*4]; fst out0[0]; fst out0[1]; fst out0[2]; fstp out0[3];") +
        platform::Format("fld [p_buffer+%d+eax*4];", kRightChannelBytes) +
        "fst out1[0]; fst out1[1]; fst out1[2]; fstp out1[3];pop ecx;inc eax;" +
        platform::Format("and eax,%d;", kCounterMask) + "mov [p_counter],eax;";
    const std::string code64 = "mov rax,p_counter;mov eax,[rax];push rcx;mov rcx,p_buffer;"
                               "fld [rax*4+rcx];fst out0[0];fst out0[1];fst out0[2];fstp out0[3];" +
                               platform::Format("fld [rax*4+rcx+%d];", kRightChannelBytes) +
                               "fst out1[0];fst out1[1];fst out1[2];fstp out1[3];inc eax;" +
                               platform::Format("and eax,%d;", kCounterMask) +
                               "mov rcx,p_counter;mov [rcx],eax;pop rcx;";
    return "x86_32;" + classText + "x86_64;" + code64 + "x86;";
}

const std::string kCodeText = CodeText();
const bool kRegistered = RegisterNamedCodeSource(CInstVlcAudioStreamIn::kCodeName, kCodeText);

// Ring elements are written by the library thread and read and cleared by the audio thread.
float LoadSample(const float& sample)
{
    return std::atomic_ref<float>(const_cast<float&>(sample)).load(std::memory_order_relaxed);
}

void StoreSample(float& sample, float value)
{
    std::atomic_ref<float>(sample).store(value, std::memory_order_relaxed);
}

// The index half a ring away from other when index came within a quarter ring of it (or
// further than three quarters, the same distance the other way round); else index.
int32_t Recentred(int32_t index, int32_t other, int32_t length)
{
    const int32_t distance = std::abs(index - other);
    if (distance >= length / 4 && distance <= 3 * length / 4)
        return index;
    int32_t moved = other + length / 2;
    return moved >= length ? moved - length : moved;
}

} // namespace

CInstVlcAudioStreamIn::CInstVlcAudioStreamIn(CInstCustom* parent, platform::PointF position)
    : CInstSync(kTypeId, parent, position), IBufferedInput(GetSynth()),
      ISampleRateListener(GetSynth())
{
    (void)kRegistered;
    if (GetSynth() != nullptr)
    {
        // Assembled, when the process has not yet, before the audio mutex is taken.
        std::unique_ptr<CCompiledCode> code = CloneNamedCode(kCodeName, kCodeText);
        AudioEngineGuard lock;
        m_code = std::move(code);
        m_code->BindSymbol("p_buffer", AddressOf(m_block.data()));
        m_code->BindSymbol("p_counter", AddressOf(&m_blockCounter));
    }
    IBufferedInput::Register();
    ISampleRateListener::Register();
    RegisterForUpdateAfterLoad();
    AddToModuleAttachList();
}

CInstVlcAudioStreamIn::~CInstVlcAudioStreamIn()
{
    Stop();
    m_player.reset();
    CSynth* engine = GetSynth();
    const bool takingDown =
        (engine != nullptr && engine->m_closing) || platform::GetProcessState().tearingDown.load();
    if (!takingDown)
    {
        IBufferedInput::Unregister();
        ISampleRateListener::Unregister();
        RemoveFromModuleAttachList();
    }
    std::lock_guard<std::mutex> ring(m_ringLock);
    m_ring.reset();
    AudioEngineGuard lock;
    if (m_code)
        m_code->ForgetUsers();
    m_code.reset();
}

const std::string& CInstVlcAudioStreamIn::GetCodeText()
{
    return kCodeText;
}

float CInstVlcAudioStreamIn::GetRingSample(int channel, int32_t frame) const
{
    if (!m_ring || frame < 0 || frame >= m_ringLength)
        return 0.0f;
    return LoadSample(m_ring[size_t(channel != 0 ? m_ringLength : 0) + size_t(frame)]);
}

float CInstVlcAudioStreamIn::GetBlockSample(int channel, int32_t frame) const
{
    return m_block[size_t(channel != 0 ? kBlockFrames : 0) + size_t(frame & kCounterMask)];
}

// Stream requests ----------------------------------------------------------------------------

void CInstVlcAudioStreamIn::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    if (!IsNewPass(passId, m_allocatePassId))
        return;
    m_outputOffsets.clear();
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        if (m_code)
            m_code->BindVar(platform::Format("out%d", int(i)), runningOffset);
        m_outputOffsets.push_back(runningOffset);
        AdvanceDataLayout(runningOffset, 16);
    }
    if (!m_code)
        return;
    for (CVar* var : m_code->m_vars)
    {
        if (StartsWith(var->GetName(), "out"))
            continue;
        m_code->BindVar(var->GetName(), runningOffset);
        AdvanceDataLayout(runningOffset, var->GetSize());
    }
}

void CInstVlcAudioStreamIn::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                        int32_t& codePosition, int)
{
    if (stage < 0 || stage > 3 || !IsNewPass(passId, m_compilePassIds[size_t(stage)]))
        return;
    if (stage != 0)
        AppendCodeStage(m_code, stage, codeBuffer, codePosition);
}

void CInstVlcAudioStreamIn::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    if (!IsNewPass(passId, m_initDataPassId) || !m_code || soundProcess == nullptr)
        return;
    m_code->AddMonoProcess(soundProcess);
    CSoundDataBlock& block = soundProcess->GetData();
    for (CVar* var : m_code->m_vars)
        if (block.Contains(var->GetOffset(), var->GetSize()))
            var->WriteValue(passId, block.GetBytes());
}

int32_t CInstVlcAudioStreamIn::R2L_GetOffset(int32_t, int index)
{
    if (index < 0 || size_t(index) >= m_outputOffsets.size())
        return 0;
    return m_outputOffsets[size_t(index)];
}

int32_t CInstVlcAudioStreamIn::R2L_GetInt(int32_t, int index)
{
    return index == 2 ? m_state : 0;
}

float CInstVlcAudioStreamIn::R2L_GetFloat(int32_t, int index)
{
    return index == 3 ? m_position : 0.0f;
}

void CInstVlcAudioStreamIn::UpdateOutputs()
{
    const int32_t passId = NewPassId();
    for (int i = 2; i < int(m_outputs.size()); ++i)
        TriggerOutput(*this, i, passId);
}

void CInstVlcAudioStreamIn::OnAttach()
{
    CInstSync::OnAttach();
    IBufferedInput::Register();
    ISampleRateListener::Register();
}

void CInstVlcAudioStreamIn::OnDetach()
{
    Stop();
    m_player.reset();
    IBufferedInput::Unregister();
    ISampleRateListener::Unregister();
    CInstSync::OnDetach();
}

// Triggers and state -------------------------------------------------------------------------

void CInstVlcAudioStreamIn::L2R_TriggerId(int32_t passId, int index)
{
    // Handed over before the library is asked for: the audio thread only reads what an earlier
    // search answered, which a first trigger there would take for absent.
    if (index >= 1 && index <= 3 && m_handOver.Defer(*this, index))
        return;
    // The library is searched for outside every pass: before its answer a play goes on to the
    // making of the player after the pass, which searches; a pause or a stop has nothing to do.
    if (vlc::AudioLibrarySearched() ? vlc::AudioLibraryIfPresent() == nullptr : index != 1)
        return;
    switch (index)
    {
    case 1:
        Play(passId);
        break;
    case 2:
        if (m_state <= 0)
            return;
        // Pausing is asynchronous: the player's state event reports it.
        if (m_active && m_player)
            m_player->Pause();
        break;
    case 3:
        Stop();
        break;
    default:
        return;
    }
    // The position too: once the player has gone no sync event would refresh it.
    RefreshState();
    RefreshPosition();
}

int32_t CInstVlcAudioStreamIn::PrepareRing(int32_t passId)
{
    float factor = 1.0f;
    if (IsInputConnected(*this, 4))
    {
        // The ring is allocated on the GUI thread: a huge value asks for no more than the
        // longest ring (below), and one that is no number asks for a second.
        const float seconds = InputFloat(*this, 4, passId);
        factor = std::isnan(seconds) ? 1.0f : std::max(seconds, 0.25f);
    }
    CSynth* engine = GetSynth();
    const float rate = engine != nullptr ? engine->GetSampleRate() : 0.0f;
    const double frames = double(rate) * double(factor);
    const int32_t length = frames >= double(kMinimumRingFrames)
                               ? int32_t(std::min(frames, double(kMostRingFrames)))
                               : kMinimumRingFrames;
    m_engineRate.store(int32_t(rate), std::memory_order_relaxed);
    if (length != m_ringLength)
    {
        std::lock_guard<std::mutex> lock(m_ringLock);
        m_ring = std::make_unique<float[]>(2 * size_t(length));
        m_ringLength = length;
        m_readIndex.store(0, std::memory_order_relaxed);
        m_writeIndex.store(length / 2, std::memory_order_relaxed);
    }
    return m_ringLength;
}

void CInstVlcAudioStreamIn::Play(int32_t passId)
{
    Stop();
    if ((vlc::AudioLibrarySearched() && vlc::AudioLibraryIfPresent() == nullptr) ||
        GetSynth() == nullptr)
        return;
    PrepareRing(passId);
    m_sourcePhase = 0.0;
    m_lastFrame = {};
    // Nothing to play makes no instance of the library, which costs much of a second.
    const std::string location = Trimmed(InputString(*this, 0, NewPassId()));
    if (location.empty())
        return;
    // The instance is made once, at the first play that needs it, by the GUI thread after its
    // pass holding no lock, the library searched for first: making it takes much of a second,
    // which no thread waiting for the pass's locks waits for. The play goes on in a pass of its
    // own once it is there, unless a stop came meanwhile.
    if (!m_player)
    {
        m_playWanted = true;
        m_making.Ask<std::shared_ptr<CVlcPlayer>>(
            []
            {
                const vlc::Library* library = vlc::AudioLibraryIfPresent();
                if (library == nullptr)
                    return std::shared_ptr<CVlcPlayer>();
                return std::make_shared<CVlcPlayer>(
                    *library, std::initializer_list<const char*>{"-I", "dummy", "--ignore-config"});
            },
            [this](const std::shared_ptr<CVlcPlayer>& player)
            {
                if (m_player || !player || !player->IsValid() || GetSynth() == nullptr)
                    return;
                player->WatchState(&OnPlayerState, this);
                m_player = player;
                if (!std::exchange(m_playWanted, false))
                    return;
                AudioEngineGuard lock;
                Play(NewPassId());
                RefreshState();
                RefreshPosition();
            });
        return;
    }
    // The library takes the stream-memory callbacks from the output chain itself: options
    // set beside it on the media do not reach the chain.
    // The media's own rate: the chain's converter delivers nothing when asked for another rate
    // where no resampler is installed, and the frames are brought to the engine's rate as
    // they arrive (Render) anyway.
    const std::string chain = platform::Format(
        ":sout=#transcode{vcodec=none,acodec=s16l}:smem{"
        "audio-prerender-callback=%lld,audio-postrender-callback=%lld,audio-data=%lld,"
        "time-sync}",
        static_cast<long long>(reinterpret_cast<intptr_t>(&OnPrerender)),
        static_cast<long long>(reinterpret_cast<intptr_t>(&OnPostrender)),
        static_cast<long long>(reinterpret_cast<intptr_t>(this)));
    if (!m_player->SetMediaLocation(VlcLocation(location), {":no-video-title-show", chain}))
        return;
    m_firstData.store(true, std::memory_order_relaxed);
    m_player->Play();
    m_active = true;
}

void CInstVlcAudioStreamIn::Stop()
{
    m_playWanted = false;
    if (!m_active)
        return;
    // Waits for the library's threads; they never wait for this thread (posting a sync event
    // does not block), so a stop from a sync-event delivery returns. The player stays for the
    // next play.
    m_player->Stop();
    m_active = false;
    std::lock_guard<std::mutex> lock(m_ringLock);
    if (m_ring)
        std::fill_n(m_ring.get(), 2 * size_t(m_ringLength), 0.0f);
}

void CInstVlcAudioStreamIn::SetState(int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    TriggerOutput(*this, 2, NewPassId());
}

void CInstVlcAudioStreamIn::RefreshState()
{
    const int libraryState = m_player ? m_player->GetState() : 0;
    int32_t state = 0;
    if (libraryState == CVlcPlayer::kLibraryPlaying)
        state = 1;
    else if (libraryState == CVlcPlayer::kLibraryPaused)
        state = 2;
    // Neither playing nor paused: the position reads 100 until the position refresh, which
    // keeps it while a media is active (ended or still opening) and drops it to 0 with a
    // trigger once stopped.
    if (state == 0)
        m_position = 100.0f;
    SetState(state);
}

void CInstVlcAudioStreamIn::RefreshPosition()
{
    float position = 0.0f;
    if (m_state > 0)
        position = m_player ? m_player->GetPosition() * 100.0f : 0.0f;
    else
        position = m_active ? 100.0f : 0.0f;
    if (position == m_position)
        return;
    m_position = position;
    TriggerOutput(*this, 3, NewPassId());
}

void CInstVlcAudioStreamIn::OnSampleRateChanged()
{
    if (CSynth* engine = GetSynth())
        m_engineRate.store(int32_t(engine->GetSampleRate()), std::memory_order_relaxed);
}

void CInstVlcAudioStreamIn::OnSyncEvent(SyncEvent& event)
{
    // Audio arrived for the first time since play: the state output hears of it first.
    if (event.m_id == kFirstDataEventId && m_outputs.size() >= 3)
        TriggerOutput(*this, 2, NewPassId());
    RefreshState();
    RefreshPosition();
}

// The library's threads ----------------------------------------------------------------------

void CInstVlcAudioStreamIn::OnPlayerState(void* data)
{
    static_cast<CInstVlcAudioStreamIn*>(data)->PostSyncEvent(
        std::make_unique<SyncEventBool>(true, kStateEventId));
}

void CInstVlcAudioStreamIn::OnPrerender(void* data, uint8_t** buffer, size_t size)
{
    auto* component = static_cast<CInstVlcAudioStreamIn*>(data);
    if (component->m_renderBuffer.size() != size)
        component->m_renderBuffer.assign(size, 0);
    *buffer = component->m_renderBuffer.data();
}

void CInstVlcAudioStreamIn::OnPostrender(void* data, uint8_t* samples, unsigned channels,
                                         unsigned rate, unsigned frames, unsigned, size_t size,
                                         int64_t)
{
    auto* component = static_cast<CInstVlcAudioStreamIn*>(data);
    // Never more frames than the buffer holds.
    const size_t width = std::max(channels, 1u);
    frames = unsigned(std::min<size_t>(frames, size / (2 * width)));
    component->Render(reinterpret_cast<const int16_t*>(samples), channels, rate, frames);
    if (component->m_firstData.exchange(false, std::memory_order_relaxed))
        component->PostSyncEvent(std::make_unique<SyncEventBool>(true, kFirstDataEventId));
    component->PostSyncEvent(std::make_unique<SyncEventBool>(true, kAudioEventId));
}

void CInstVlcAudioStreamIn::Render(const int16_t* samples, unsigned channels, unsigned rate,
                                   unsigned frames)
{
    const int32_t length = m_ringLength;
    if (!m_ring || length < 1 || frames == 0)
        return;
    const int32_t written = m_writeIndex.load(std::memory_order_relaxed);
    int32_t write = Recentred(written, m_readIndex.load(std::memory_order_relaxed), length);
    if (write != written)
        m_ringJumps.fetch_add(1, std::memory_order_relaxed);
    // Frame f, channel c (0 left, 1 right): a stereo frame gives both, any other count its
    // first sample to both; frame -1 is the last of the chunk before.
    auto sample = [&](int64_t frame, int channel) -> float
    {
        if (frame < 0)
            return m_lastFrame[size_t(channel)];
        const size_t index = channels == 2 ? size_t(frame) * 2 + size_t(channel)
                                           : size_t(frame) * std::max(channels, 1u);
        return float(samples[index]) / 32767.0f;
    };
    float* left = m_ring.get();
    float* right = m_ring.get() + length;
    // Frames at the engine's rate, each between the two source frames around its place.
    const int32_t engineRate = m_engineRate.load(std::memory_order_relaxed);
    const double step = engineRate > 0 && rate > 0 ? double(rate) / double(engineRate) : 1.0;
    const double last = double(frames) - 1.0;
    double phase = m_sourcePhase;
    for (; phase <= last; phase += step)
    {
        const double whole = std::floor(phase);
        const auto before = int64_t(whole);
        const float fraction = float(phase - whole);
        for (int channel = 0; channel < 2; ++channel)
        {
            float value = sample(before, channel);
            if (fraction != 0.0f)
                value += (sample(before + 1, channel) - value) * fraction;
            float* target = channel == 0 ? left : right;
            StoreSample(target[write], value);
        }
        if (++write == length)
            write = 0;
    }
    m_sourcePhase = phase - double(frames);
    m_lastFrame = {sample(int64_t(frames) - 1, 0), sample(int64_t(frames) - 1, 1)};
    m_writeIndex.store(write, std::memory_order_relaxed);
}

// The audio thread ---------------------------------------------------------------------------

void CInstVlcAudioStreamIn::OnBufferedInput(int32_t sampleCount)
{
    m_blockCounter = 0;
    // The code plays at most one buffer of frames a block; the engine serves longer blocks in
    // pieces of this size.
    const int32_t count = std::clamp(sampleCount, 0, kBlockFrames);
    // The ring is replaced only while no player runs; never wait for that here.
    std::unique_lock<std::mutex> lock(m_ringLock, std::try_to_lock);
    const int32_t length = m_ringLength;
    if (!lock.owns_lock() || !m_ring || length < 1)
    {
        std::fill_n(m_block.begin(), count, 0.0f);
        std::fill_n(m_block.begin() + kBlockFrames, count, 0.0f);
        return;
    }
    const int32_t played = m_readIndex.load(std::memory_order_relaxed);
    int32_t read = Recentred(played, m_writeIndex.load(std::memory_order_relaxed), length);
    if (read != played)
        m_ringJumps.fetch_add(1, std::memory_order_relaxed);
    float* left = m_ring.get();
    float* right = m_ring.get() + length;
    // Every frame played is cleared, so that a stalled producer gives silence, not old audio.
    for (int32_t i = 0; i < count; ++i)
    {
        m_block[size_t(i)] = LoadSample(left[read]);
        m_block[size_t(kBlockFrames + i)] = LoadSample(right[read]);
        StoreSample(left[read], 0.0f);
        StoreSample(right[read], 0.0f);
        if (++read == length)
            read = 0;
    }
    m_readIndex.store(read, std::memory_order_relaxed);
}
