#include "engine/Vst2Plugin.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/HostBlockRenderer.h"
#include "engine/HostInfoStore.h"
#include "engine/HostPresetManager.h"
#include "engine/MidiMessage.h"
#include "engine/OutsidePass.h"
#include "engine/PluginGraphSeam.h"
#include "engine/SchematicArchive.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "engine/VendorQueries.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Editor.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/TextBound.h"
#include "platform/AudioThread.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/Numbers.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LockWaiters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace platform::vst;

namespace
{

// Time information the plug-in asks for at every block: transport changed and playing,
// musical position, tempo, bar start, time signature.
constexpr int32_t kTimeInfoRequest = kVstTransportChanged | kVstTransportPlaying | kVstPpqPosValid |
                                     kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
constexpr size_t kHostMidiReserve = 1024;
// The most MIDI events for the host that wait in the queue: while the host processes, blocks
// drain it every few milliseconds; while it does not (suspended, or not yet resumed), what
// waits would reach it as one stale burst at the next block, so only the newest few are kept.
constexpr size_t kHostMidiLimitProcessing = 16384;
constexpr size_t kHostMidiLimitSuspended = kHostMidiReserve;
// A MIDI event for the host as the plug-in writes it.
constexpr int32_t kHostMidiEventSize = 24;
constexpr size_t kHostTextLength = 24;
constexpr size_t kHostStringLength = 64;
// No text field the host reads of a parameter (its name, label or shown value) takes more bytes:
// the engine makes no more of such a text, which may come of a huge array.
constexpr size_t kMostParameterTextBytes = kHostStringLength;
constexpr int32_t kPinFlagsMono = kVstPinIsActive;
constexpr int32_t kPinFlagsStereo = kVstPinIsActive | kVstPinIsStereo;
constexpr int32_t kPresetKindSwitch = 3;
constexpr intptr_t kMostTestHoldMilliseconds = 10000;
constexpr int32_t kPresetKindBypass = 4;

// The engine's view of a text the host hands over: at most maxChars characters.
std::string HostText(const char* text, size_t maxChars)
{
    return std::string(text, strnlen(text, maxChars));
}

// The highest sample rate the engine runs at: buffers sized by the rate stay bounded.
constexpr double kMostSampleRate = 1536000.0;
// The lowest: no host means a rate below it (a tiny or subnormal one is a damaged value), and
// the engine's steps per sample, taken as 1/rate, stay finite and within the clock's range.
constexpr double kLeastSampleRate = 1000.0;

// Whether the engine can run at a rate the host gives: a number from kLeastSampleRate to
// kMostSampleRate. Another rate is not handed to the engine, which keeps its own.
bool IsRunnableSampleRate(double rate)
{
    return rate >= kLeastSampleRate && rate <= kMostSampleRate;
}

// Whether the host's arrangement record carries two channels.
bool IsStereo(const VstSpeakerArrangement* arrangement)
{
    return arrangement && arrangement->numChannels == 2;
}

// Clears a re-entry guard that the caller has set, however the call ends.
// The instances whose parameter delivery runs on this thread, innermost first. A value that
// an instance's own delivery sends back through the host comes on the same thread and is
// dropped; calls of other threads are not re-entries and go on.
class ReentryScope
{
public:
    explicit ReentryScope(const CVst2Plugin* plugin) : m_plugin(plugin), m_outer(t_innermost)
    {
        t_innermost = this;
    }
    ~ReentryScope() { t_innermost = m_outer; }
    ReentryScope(const ReentryScope&) = delete;
    ReentryScope& operator=(const ReentryScope&) = delete;

    static bool IsInside(const CVst2Plugin* plugin)
    {
        for (const ReentryScope* scope = t_innermost; scope; scope = scope->m_outer)
            if (scope->m_plugin == plugin)
                return true;
        return false;
    }

private:
    static thread_local const ReentryScope* t_innermost;
    const CVst2Plugin* m_plugin;
    const ReentryScope* m_outer;
};

thread_local const ReentryScope* ReentryScope::t_innermost = nullptr;

// Sets the process-wide host-event flag while a host value is delivered.
class HostEventScope
{
public:
    // Relaxed: the flag is read on the thread that set it, while the value is delivered.
    HostEventScope()
        : m_saved(platform::GetProcessState().hostEvent.exchange(true, std::memory_order_relaxed))
    {
    }
    ~HostEventScope()
    {
        platform::GetProcessState().hostEvent.store(m_saved, std::memory_order_relaxed);
    }
    HostEventScope(const HostEventScope&) = delete;
    HostEventScope& operator=(const HostEventScope&) = delete;

private:
    bool m_saved;
};

} // namespace

void CopyTextToHost(char* buffer, const std::string& text, size_t maxChars)
{
    std::memset(buffer, 0, maxChars + 1);
    std::memcpy(buffer, text.data(), std::min(text.size(), maxChars));
}

// Construction and destruction --------------------------------------------------------------

namespace
{

CPluginFile* FileOrMain(CPluginFile* file)
{
    return file ? file : CVst2App::Get().GetMainFile();
}

const CSchematicHeader& HeaderOf(CPluginFile* file)
{
    static const CSchematicHeader none;
    return file ? file->GetHeader() : none;
}

} // namespace

CVst2Plugin::CVst2Plugin(HostCallback host, CPluginFile* file)
    : AudioEffectX(host, std::max<int32_t>(1, HeaderOf(FileOrMain(file)).m_programCount),
                   std::max<int32_t>(1, HeaderOf(FileOrMain(file)).m_parameterCount)),
      m_file(FileOrMain(file)), m_header(HeaderOf(m_file))
{
    m_suspended = false;
    m_stopNotice = false;
    m_hostMidiQueue.reserve(kHostMidiReserve);
    m_audioHostMidi.reserve(kHostMidiReserve);
    m_hostEventCopies.reserve(kHostMidiReserve);
    // The event block handed to the host, made on the audio thread: room for the pointers of
    // as many events as the queue reserves.
    m_hostEvents.reserve((offsetof(VstEvents, events) + kHostMidiReserve * sizeof(VstEvent*) +
                          sizeof(intptr_t) - 1) /
                         sizeof(intptr_t));
    CVst2App& app = CVst2App::Get();
    app.OnInstanceCreated(this);
    m_counted = true;
    // From here on the destructor undoes the construction.
    try
    {
        m_schematicWnd = new CSchematicWnd();
        // No pass of the GUI thread reaches the instance until it is whole: the timers its
        // components start as they load, and those the after-load components start, tick once
        // the construction is over. Taken inside the load mutex, as the load's own takes are.
        std::unique_lock<RankedMutex> guiLock;
        {
            if (!m_file || !m_file->GetSchematicFile())
                platform::ThrowFileCorrupted();
            std::lock_guard lock(m_file->GetLoadMutex());
            guiLock = std::unique_lock<RankedMutex>(platform::GuiThread::Get().GetGuiMutex());
            ReadArchiveBytes(*m_file->GetSchematicFile(),
                             [this](platform::Archive& ar) { LoadSchematic(ar); });
        }
        ConnectPins();
        RunAfterLoadSteps();

        char vendor[kHostStringLength + 1] = {};
        char product[kHostStringLength + 1] = {};
        getHostVendorString(vendor);
        getHostProductString(product);
        GetHostInfoStore().SetHostNames(HostText(vendor, kHostStringLength),
                                        HostText(product, kHostStringLength),
                                        getHostVendorVersion());

        // The window shows the front panel at its origin.
        platform::RectF panel;
        const bool hasPanel = GetPluginGraphSeam().GetFrontPanelRect(m_rootModule, panel);
        m_hasFrontPanel = hasPanel;
        CInstCustom* container = m_synth->m_rootContainer;
        float zoom = container ? container->m_zoom : 1.0f;
        m_schematicWnd->AttachEngine(m_synth);
        if (container && hasPanel)
        {
            container->m_viewOriginX = (float(m_rootModule->GetX()) + panel.X) * zoom;
            container->m_viewOriginY = (float(m_rootModule->GetY()) + panel.Y) * zoom;
        }
        if (hasPanel)
            new CVst2Editor(this, m_schematicWnd, m_rootModule);

        m_synth->LowerBatchCount();
        m_hostReceivesMidi = canHostDo("receiveVstMidiEvent");
        programsAreChunks();
        if (double(sampleRate) != m_lastSampleRate && IsRunnableSampleRate(sampleRate))
        {
            m_synth->SetSampleRate(sampleRate, false);
            m_lastSampleRate = sampleRate;
        }
        setInitialDelay(m_latency);
        // The devices that components claimed while the schematic loaded deliver from now on.
        m_synth->ReopenClaimedMidiDevices();
        m_suspended = true;
        m_stopNotice = true;
        m_synth->m_scheduler->SetPlaying(false);
        m_schematicWnd->Create(m_header.m_effectName, 0, 0, 0,
                               hasPanel ? int32_t(panel.Width * zoom) : 0,
                               hasPanel ? int32_t(panel.Height * zoom) : 0, 0);
    }
    catch (...)
    {
        TearDown();
        throw;
    }
}

CVst2Plugin::~CVst2Plugin()
{
    TearDown();
}

void CVst2Plugin::TearDown()
{
    if (m_synth)
    {
        CSynth* synth = nullptr;
        {
            // A pass of the GUI thread that runs now, and an audio call, sees the whole engine
            // or none; the passes that still run in the engine until it is deleted reach the
            // plug-in no more.
            std::lock_guard<RankedMutex> guiLock(platform::GuiThread::Get().GetGuiMutex());
            AudioEngineGuard lock;
            synth = m_synth;
            m_synth = nullptr;
            synth->m_plugin = nullptr;
        }
        if (m_schematicWnd)
            m_schematicWnd->Destroy();
        m_pendingMidi.reset();
        delete synth;
    }
    m_rootModule = nullptr;
    m_presetManager = nullptr;
    delete m_schematicWnd;
    m_schematicWnd = nullptr;
    if (m_counted)
    {
        m_counted = false;
        CVst2App::Get().OnInstanceDestroyed(this);
    }
    std::lock_guard lock(m_hostMidiMutex);
    m_hostMidiQueue.clear();
    m_audioHostMidi.clear();
    m_hostEvents.clear();
    m_hostEventCopies.clear();
    m_inputPins.clear();
    m_outputPins.clear();
    m_inputPinNames.clear();
    m_outputPinNames.clear();
}

// Host calls ------------------------------------------------------------------------------------

void CVst2Plugin::close()
{
    if (m_synth)
        m_synth->NotifyAboutToClose();
}

void CVst2Plugin::suspend()
{
    {
        std::lock_guard lock(m_hostMidiMutex);
        m_hostProcessing = false;
    }
    m_paceRestart.store(true, std::memory_order_relaxed);
    m_suspended = true;
    m_stopNotice = true;
    if (m_synth)
        m_synth->m_scheduler->SetPlaying(false);
}

void CVst2Plugin::resume()
{
    AudioEffectX::resume();
    {
        std::lock_guard lock(m_hostMidiMutex);
        m_hostProcessing = true;
    }
    if (!m_suspended)
        return;
    m_paceRestart.store(true, std::memory_order_relaxed);
    m_suspended = false;
    if (!m_synth)
        return;
    m_synth->m_scheduler->SetPlaying(true);
    if (double(sampleRate) != m_lastSampleRate && IsRunnableSampleRate(sampleRate))
    {
        // The host's user-interface thread holds no lock here: the new rate, and what the
        // rate's listeners trigger, are a pass beside which no block, timer or GUI pass runs.
        platform::GuiPassScope pass;
        m_synth->SetSampleRate(sampleRate, false);
        m_lastSampleRate = sampleRate;
    }
}

void CVst2Plugin::TimeInfoStep()
{
    ApplyTimeInfo(getTimeInfo(kTimeInfoRequest));
}

void CVst2Plugin::ApplyTimeInfo(const VstTimeInfo* info)
{
    // The caller holds the audio mutex.
    if (!info)
        return;
    IHostInfoStore& store = GetHostInfoStore();
    bool playing = m_lastPlaying;
    if (info->flags & kVstTransportChanged)
        playing = (info->flags & kVstTransportPlaying) != 0;
    double tempo = m_lastTempo;
    if (info->flags & kVstTempoValid)
    {
        tempo = info->tempo;
        store.SetTempo(tempo);
    }
    bool offline = getCurrentProcessLevel() == kVstProcessLevelOffline;
    // A host that leaves the rate out (0 or less), or gives one the engine cannot run at,
    // keeps the last one.
    double rate = IsRunnableSampleRate(info->sampleRate) ? info->sampleRate : m_lastSampleRate;
    if (m_synth)
    {
        m_synth->m_hostSamplePosition = platform::WrapToInt32(info->samplePos);
        if (rate != m_lastSampleRate)
            m_synth->SetSampleRate(float(rate), false);
        if (playing != m_lastPlaying)
        {
            m_synth->m_settings->SetPlaying(playing);
            store.SetPlaying(playing);
        }
        else if (!playing && m_stopNotice)
        {
            // All sound off, once, when the transport is found stopped after a suspend.
            m_synth->OnHostMidi(CMidiMessage::FromShortMessage(0xB0, 0x78, 0x00));
        }
        m_stopNotice = false;
        if ((tempo != m_lastTempo || rate != m_lastSampleRate) && rate > 0.0)
            m_synth->SetBeatsPerSample(tempo / (rate * 60.0));
    }
    store.SetOffline(offline);
    if (info->flags & kVstPpqPosValid)
        store.SetPosition(info->ppqPos);
    if (info->flags & kVstBarsValid)
        store.SetBarStart(info->barStartPos);
    if (info->flags & kVstTimeSigValid)
        store.SetTimeSignature(info->timeSigDenominator, info->timeSigNumerator);
    m_lastSampleRate = rate;
    m_lastTempo = tempo;
    m_lastPlaying = playing;
    store.NotifyListeners();
}

void CVst2Plugin::FollowHostPace(const VstTimeInfo* info, const BlockWait& block)
{
    bool follows = true;
    if (info)
    {
        // A transport that starts, stops or jumps starts a new stream: an export begins with
        // one, and a host going back to live play after it ends one.
        const bool playing = (info->flags & kVstTransportPlaying) != 0;
        const double position = info->samplePos;
        follows = m_paceTransportKnown && playing == m_pacePlaying &&
                  (std::fabs(position - m_paceNextPosition) < 1.0 ||
                   (!playing && std::fabs(position - m_paceLastPosition) < 1.0));
        m_paceTransportKnown = true;
        m_pacePlaying = playing;
        m_paceLastPosition = position;
        m_paceNextPosition = position + block.count;
    }
    if (m_paceRestart.load(std::memory_order_relaxed))
    {
        m_paceRestart.store(false, std::memory_order_relaxed);
        follows = false;
    }
    const double rate = m_lastSampleRate > 0.0 ? m_lastSampleRate : double(sampleRate);
    const double seconds = rate > 0.0 ? std::max(block.count, 0) / rate : 0.0;
    m_pace.OnBlock(
        std::chrono::duration_cast<std::chrono::nanoseconds>(block.start.time_since_epoch())
            .count(),
        seconds, follows);
}

void CVst2Plugin::DecideBlockWait(BlockWait& block)
{
    if (block.decided)
        return;
    block.decided = true;
    // The host is asked only when the block has to wait.
    block.offline = getCurrentProcessLevel() == kVstProcessLevelOffline;
    if (block.offline)
    {
        // No deadline, and every sample wanted.
        block.ahead = true;
        block.deadline = std::chrono::steady_clock::time_point::max();
        return;
    }
    // A host that plays live, or may (some answer 0 also while they export), can afford a
    // quarter of the block beside its other work, which covers every hold that no user action
    // causes; one ahead of the clock (an export) can afford its lead. A longer hold costs the
    // block, which the next one catches up.
    const double rate = m_lastSampleRate > 0.0 ? m_lastSampleRate : double(sampleRate);
    const double seconds = rate > 0.0 ? std::max(block.count, 0) / rate : 0.0;
    const int64_t allowed = m_pace.GetWait(seconds);
    block.ahead = m_pace.GetLead() > CHostPace::kLiveBufferingSeconds;
    block.deadline = block.start + std::chrono::nanoseconds(allowed);
    if (allowed > m_longestBlockWaitAllowed.load(std::memory_order_relaxed))
        m_longestBlockWaitAllowed.store(allowed, std::memory_order_relaxed);
}

bool CVst2Plugin::LockForBlock(std::unique_lock<AudioEngineMutex>& lock, BlockWait& block)
{
    // A thread that waits for the mutex (a timer's trigger, an editor call) takes it between
    // two blocks, however closely they follow one another: the block waits for its hold as for
    // any other thread's. The mutex is the process's, so a block rendered ahead of the clock (an
    // export, a prefetch) leaves it to the live blocks of other instances, which must render in
    // their time; live blocks of several instances take it as it comes.
    if (lockorder::CountBlockingWaiters(lockorder::kAudioRank) == 0 && lock.try_lock())
    {
        if (lockorder::CountLiveWaiting(lockorder::kAudioRank) == 0 ||
            (block.decided && !block.ahead))
            return true;
        // Whether the block is ahead is asked of the host without holding the mutex.
        lock.unlock();
    }
    DecideBlockWait(block);
    if (block.ahead)
        return LockAudioEngineBehindLiveBlocks(lock, block.deadline);
    return LockAudioEngineAfterWaiters(lock, block.deadline);
}

bool CVst2Plugin::WaitForEngine(std::unique_lock<AudioEngineMutex>& lock, BlockWait& block)
{
    // A rebuild on another thread leaves the mutex free while it makes its code executable,
    // and the output silent until the code is in place; a batch change (a program switch, a
    // chunk load) leaves it free between its steps, and the audio paused. The block waits for
    // the engine as long as it may wait for the mutex, and after that renders the silence.
    while (m_synth)
    {
        const bool rebuilding = m_synth->IsRebuildUnderWay();
        if (!rebuilding && !m_synth->IsAudioPaused())
            return true;
        DecideBlockWait(block);
        // A pause whose batch never ends (it threw) holds no offline render for ever.
        const auto until =
            !rebuilding && block.offline
                ? block.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(CHostPace::kMostWaitSeconds))
                : block.deadline;
        if (std::chrono::steady_clock::now() >= until)
            return true;
        lock.unlock();
        if (rebuilding)
            m_synth->WaitForRebuilds(until);
        else
            m_synth->WaitForAudioResumed(until);
        if (!LockForBlock(lock, block))
            return false;
    }
    return true;
}

void CVst2Plugin::NoteBlockWait(const BlockWait& block)
{
    if (!block.decided)
        return;
    const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - block.start)
                               .count();
    if (waited > m_longestBlockWait.load(std::memory_order_relaxed))
        m_longestBlockWait.store(waited, std::memory_order_relaxed);
}

void CVst2Plugin::SkipHostBlock(float** inputs, float** outputs, int32_t count, bool replace,
                                const VstTimeInfo* info)
{
    if (!m_synth || !m_pendingMidi)
        return;
    m_synth->RenderBusySilence(outputs, 0, count, replace);
    if (m_pendingMidi->GetCatchUpSamples() == 0)
    {
        m_catchUpHasTimeInfo = info != nullptr;
        if (info)
            m_catchUpTimeInfo = *info;
    }
    m_pendingMidi->SkipBlock(inputs, count);
}

void CVst2Plugin::ProcessHostBlock(float** inputs, float** outputs, int32_t count, bool replace)
{
    m_audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    BlockWait block;
    block.start = std::chrono::steady_clock::now();
    block.count = count;
    // Read once, before the engine is taken: the pace follows the transport, a skipped block
    // keeps it for the catch-up, and the time-information step applies it.
    const VstTimeInfo* info = getTimeInfo(kTimeInfoRequest);
    if (info)
    {
        m_blockTimeInfo = *info;
        info = &m_blockTimeInfo;
    }
    FollowHostPace(info, block);
    // The events other threads handed over come at their offsets in this block, rendered or
    // skipped.
    if (m_pendingMidi)
        m_pendingMidi->TakeHandedOverMidi(false);
    // Another thread may hold the audio mutex for a program switch, a chunk load or a rebuild,
    // which may take far longer than a block lasts; a host that does not render offline then
    // gets silence in time instead of a late block, unless it is ahead of the clock
    // (LockForBlock), and the block is rendered before the next one that has the engine (the
    // catch-up), so the engine keeps the host's time. Held here for the whole block, the
    // mutex is taken again at once by everything below (it is recursive).
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::defer_lock);
    const bool engineTaken = LockForBlock(lock, block) && WaitForEngine(lock, block);
    NoteBlockWait(block);
    if (!engineTaken)
    {
        SkipHostBlock(inputs, outputs, count, replace, info);
        return;
    }
    DeliverPendingParameters();
    if (!m_pendingMidi)
        return;
    if (m_pendingMidi->GetCatchUpSamples() > 0)
    {
        if (m_catchUpHasTimeInfo)
            ApplyTimeInfo(&m_catchUpTimeInfo);
        m_pendingMidi->CatchUp();
    }
    ApplySetSampleRate();
    ApplyTimeInfo(info);
    m_pendingMidi->ProcessBlock(inputs, outputs, count, replace);
}

void CVst2Plugin::setSampleRate(float rate)
{
    AudioEffectX::setSampleRate(rate);
    m_setSampleRate.store(rate, std::memory_order_relaxed);
    m_sampleRateSet.store(true, std::memory_order_release);
}

void CVst2Plugin::ApplySetSampleRate()
{
    // The caller holds the audio mutex. A host that sets the rate without a suspend, and gives
    // none in its time information, renders at it from the next block on.
    if (!m_sampleRateSet.load(std::memory_order_acquire) ||
        !m_sampleRateSet.exchange(false, std::memory_order_acq_rel))
        return;
    const double rate = m_setSampleRate.load(std::memory_order_relaxed);
    if (!m_synth || !IsRunnableSampleRate(rate) || rate == m_lastSampleRate)
        return;
    m_synth->SetSampleRate(float(rate), false);
    m_synth->SetBeatsPerSample(m_lastTempo / (rate * 60.0));
    m_lastSampleRate = rate;
}

void CVst2Plugin::processReplacing(float** inputs, float** outputs, int32_t count)
{
    ProcessHostBlock(inputs, outputs, count, true);
}

void CVst2Plugin::process(float** inputs, float** outputs, int32_t count)
{
    ProcessHostBlock(inputs, outputs, count, false);
}

int32_t CVst2Plugin::processEvents(VstEvents* events)
{
    // As a block: without waiting. While the mutex is busy the events wait for the next block
    // and the time information for its own step.
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
    // The thread that renders the blocks owns the events waiting for their offsets; any other
    // (a host's on-screen keyboard on its user-interface thread) hands its events over to it,
    // or delivers one due at once under the mutex when nothing waits ahead of it. The time
    // information is the blocks' own once they come.
    const std::thread::id rendering = m_audioThread.load(std::memory_order_relaxed);
    const bool renderer = rendering == std::this_thread::get_id();
    // Blocks waiting to be caught up take their own time information first.
    const bool catchingUp = renderer && m_pendingMidi && m_pendingMidi->GetCatchUpSamples() > 0;
    if (lock.owns_lock() && !catchingUp && (renderer || rendering == std::thread::id()))
        TimeInfoStep();
    if (!m_pendingMidi)
        return 1;
    if (renderer)
        m_pendingMidi->TakeHandedOverMidi(lock.owns_lock());
    if (!events)
        return 1;
    VstEvent* const* list = &events->events[0];
    // One log line for the call, however many of its events the full queue refused: the
    // calling thread may be a host's audio thread of another block.
    uint32_t refused = 0;
    for (int32_t i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = list[i];
        if (!event || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const auto status = uint8_t(midi->midiData[0]);
        const auto data1 = uint8_t(midi->midiData[1]);
        const auto data2 = uint8_t(midi->midiData[2]);
        if (renderer)
            m_pendingMidi->AddHostMidi(midi->deltaFrames, status, data1, data2, lock.owns_lock());
        else if (!(lock.owns_lock() &&
                   m_pendingMidi->DeliverAtOnce(midi->deltaFrames, status, data1, data2)) &&
                 !m_pendingMidi->HandOverHostMidi(midi->deltaFrames, status, data1, data2))
            ++refused;
    }
    if (refused != 0)
        platform::LogF("Host MIDI refused: %u events, as %u events of other threads wait for the "
                       "next block already",
                       refused, CHostBlockRenderer::kHandedOverRoom);
    return 1;
}

void CVst2Plugin::KeepPendingParameter(int32_t index, float value)
{
    if (index < 0 || index >= m_pendingParameterCount)
        return;
    // Relaxed: kept and delivered by the audio thread, between blocks whose order the host
    // keeps.
    m_pendingParameters[index].value.store(value, std::memory_order_relaxed);
    m_pendingParameters[index].kept.store(true, std::memory_order_relaxed);
    m_parametersPending.store(true, std::memory_order_relaxed);
}

void CVst2Plugin::KeepPendingBypass(bool on)
{
    m_pendingBypass.store(on ? 1 : 0, std::memory_order_relaxed);
    m_parametersPending.store(true, std::memory_order_relaxed);
}

void CVst2Plugin::DeliverPendingParameters()
{
    // Read before it is taken: every block asks, and an exchange is a locked instruction.
    if (!m_parametersPending.load(std::memory_order_relaxed) ||
        !m_parametersPending.exchange(false, std::memory_order_relaxed))
        return;
    for (int32_t index = 0; index < m_pendingParameterCount; ++index)
        if (m_pendingParameters[index].kept.exchange(false, std::memory_order_relaxed))
            setParameter(index, m_pendingParameters[index].value.load(std::memory_order_relaxed));
    const int8_t bypass = m_pendingBypass.exchange(kNoBypassKept, std::memory_order_relaxed);
    if (bypass != kNoBypassKept)
        setBypass(bypass != 0);
}

template <typename Step> bool CVst2Plugin::UnderAudioMutex(const Step& step)
{
    std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
    if (!lock.owns_lock())
    {
        if (std::this_thread::get_id() == m_audioThread.load(std::memory_order_relaxed))
            return false;
        lock.lock();
    }
    step();
    return true;
}

void CVst2Plugin::setParameter(int32_t index, float value)
{
    // A host parameter is a number from 0 to 1: one that is no finite number is refused (the
    // parameter keeps its value) and one beyond is taken at the nearer end, so that no damaged
    // host value reaches the sound for good. Values from the schematic are taken as they come.
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    if (!m_rootModule || ReentryScope::IsInside(this))
        return;
    // The guard and the host-event flag come back also when the value's delivery throws.
    ReentryScope guard(this);
    if (!m_presetManager)
        return;
    // The value goes into the running sound processes, under the audio mutex. Hosts call this
    // on the audio thread too, which never waits for the mutex: while another thread holds it,
    // the value is delivered before the next block.
    const bool delivered = UnderAudioMutex(
        [&]
        {
            // A value kept earlier for this parameter is older than this one.
            if (index >= 0 && index < m_pendingParameterCount)
                m_pendingParameters[index].kept.store(false, std::memory_order_relaxed);
            HostEventScope hostEvent;
            m_presetManager->SetParameter(index, value);
        });
    if (!delivered)
        KeepPendingParameter(index, value);
}

float CVst2Plugin::getParameter(int32_t index)
{
    // The presets publish their live values for readers without the audio mutex: the host's
    // read never waits. The host is answered a number from 0 to 1, as it gives them: a preset
    // beyond (a chunk's value, the schematic's own) at the nearer end, one that is no number as 0.
    const float value = m_presetManager ? m_presetManager->GetParameter(index) : 0.0f;
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

int32_t CVst2Plugin::getProgram()
{
    if (m_presetManager && m_header.m_programCount > 0)
        return m_presetManager->GetCurrentProgram();
    return 0;
}

void CVst2Plugin::setProgram(int32_t program)
{
    // A negative index names no program.
    if (!m_presetManager || m_header.m_programCount == 0 || program < 0)
        return;
    // The switch pushes the values into the sound processes under the audio mutex; the code
    // rebuilt after it is made aside and put in place briefly (CSynth::RecompileStreams).
    m_presetManager->SelectProgram(program, true, false);
    if (m_synth)
        m_synth->InvalidateModuleRect(m_rootModule, platform::RectF(), true);
}

void CVst2Plugin::setProgramName(char* name)
{
    if (!m_presetManager || m_header.m_programCount == 0 || !name)
        return;
    const std::string text = HostText(name, kHostTextLength);
    UnderAudioMutex([&] { m_presetManager->SetCurrentProgramName(text, false); });
}

void CVst2Plugin::getProgramName(char* name)
{
    if (!name)
        return;
    std::string text = kNoProgramsText;
    if (m_presetManager && m_header.m_programCount > 0)
        UnderAudioMutex([&] { text = m_presetManager->GetCurrentProgramName(); });
    CopyTextToHost(name, text, kHostTextLength);
}

void CVst2Plugin::getParameterLabel(int32_t index, char* label)
{
    if (!label)
        return;
    std::string text = m_presetManager ? std::string() : std::string(kNoParametersText);
    if (m_presetManager)
        UnderAudioMutex(
            [&]
            {
                const CTextBound bound(kMostParameterTextBytes);
                text = m_presetManager->GetParameterLabel(index);
            });
    // An empty label reaches the host as an empty text, not as what its buffer held before.
    CopyTextToHost(label, text, kHostTextLength);
}

void CVst2Plugin::getParameterDisplay(int32_t index, char* text)
{
    if (!text)
        return;
    std::string display = m_presetManager ? std::string() : std::string(kNoParameterDisplayText);
    if (m_presetManager)
        UnderAudioMutex(
            [&]
            {
                const CTextBound bound(kMostParameterTextBytes);
                display = m_presetManager->GetParameterDisplay(index);
            });
    CopyTextToHost(text, display, kHostTextLength);
}

std::string CVst2Plugin::ParameterName(int32_t index)
{
    std::string name = m_presetManager ? std::string() : std::string(kNoParametersText);
    if (m_presetManager)
        UnderAudioMutex(
            [&]
            {
                const CTextBound bound(kMostParameterTextBytes);
                name = m_presetManager->GetParameterName(index);
            });
    return name;
}

void CVst2Plugin::getParameterName(int32_t index, char* text)
{
    if (!text)
        return;
    const std::string name = ParameterName(index);
    CopyTextToHost(text, name, kHostTextLength);
}

int32_t CVst2Plugin::getChunk(void** data, bool isPreset)
{
    if (m_presetManager && m_header.m_programCount > 0)
        return m_presetManager->GetChunk(data, isPreset);
    return 0;
}

int32_t CVst2Plugin::setChunk(void* data, int32_t byteSize, bool isPreset)
{
    if (!m_presetManager || !data || byteSize < 0)
        return 0;
    // As setProgram: the load and the values run under the audio mutex, the rebuild aside.
    return m_presetManager->SetChunk(data, byteSize, isPreset) ? 1 : 0;
}

bool CVst2Plugin::canParameterBeAutomated(int32_t index)
{
    return index >= 0 && m_presetManager && index < m_presetManager->GetParameterCount();
}

bool CVst2Plugin::string2parameter(int32_t index, char* text)
{
    if (text)
    {
        setParameter(index, float(platform::ParseDouble(text)));
    }
    return true;
}

bool CVst2Plugin::getParameterProperties(int32_t index, VstParameterProperties* properties)
{
    if (!properties)
        return false;
    const std::string name = ParameterName(index);
    std::memset(properties, 0, sizeof(*properties));
    properties->stepFloat = 0.01f;
    properties->smallStepFloat = 0.001f;
    properties->largeStepFloat = 0.01f;
    properties->flags = kVstParameterUsesFloatStep;
    if (m_presetManager)
    {
        int32_t kind = m_presetManager->GetParameterType(index);
        if (kind == kPresetKindSwitch || kind == kPresetKindBypass)
            properties->flags = kVstParameterIsSwitch;
    }
    CopyTextToHost(properties->label, name, sizeof(properties->label) - 1);
    CopyTextToHost(properties->shortLabel, name, sizeof(properties->shortLabel) - 1);
    return true;
}

bool CVst2Plugin::getProgramNameIndexed(int32_t category, int32_t index, char* text)
{
    (void)category;
    if (!text)
        return false;
    std::string name = kNoProgramsText;
    bool found = false;
    if (m_presetManager && m_header.m_programCount > 0)
    {
        UnderAudioMutex([&] { name = m_presetManager->GetProgramName(index); });
        found = index >= 0 && index < int32_t(m_header.m_programCount);
    }
    CopyTextToHost(text, name, kHostTextLength);
    return found;
}

namespace
{

bool FillPinProperties(VstPinProperties* properties, const std::string& name, size_t pinCount)
{
    std::memset(properties, 0, sizeof(*properties));
    std::memcpy(properties->label, name.data(), std::min(name.size(), sizeof(properties->label)));
    properties->flags = pinCount > 1 ? kPinFlagsStereo : kPinFlagsMono;
    return true;
}

} // namespace

bool CVst2Plugin::getInputProperties(int32_t index, VstPinProperties* properties)
{
    if (!properties || index < 0 || size_t(index) >= m_inputPins.size())
        return false;
    return FillPinProperties(properties, m_inputPinNames[size_t(index)], m_inputPins.size());
}

bool CVst2Plugin::getOutputProperties(int32_t index, VstPinProperties* properties)
{
    if (!properties || index < 0 || size_t(index) >= m_outputPins.size())
        return false;
    return FillPinProperties(properties, m_outputPinNames[size_t(index)], m_outputPins.size());
}

bool CVst2Plugin::setSpeakerArrangement(VstSpeakerArrangement* inputs,
                                        VstSpeakerArrangement* outputs)
{
    char product[kHostStringLength + 1] = {};
    getHostProductString(product);
    if (HostText(product, kHostStringLength).find("WaveLab") == std::string::npos)
        return false;
    if (!IsStereo(inputs) || !IsStereo(outputs))
        return false;
    if (!(size_t(inputs->numChannels) < m_inputPins.size() ||
          size_t(outputs->numChannels) < m_outputPins.size()))
        return false;
    {
        AudioEngineGuard lock;
        GetPluginGraphSeam().SetHostInputChannels(m_synth, 2);
        setNumInputs(2);
        setNumOutputs(2);
        m_synth->m_hostOutputCount.store(2, std::memory_order_relaxed);
        if (m_pendingMidi)
            m_pendingMidi->SetHostInputChannels(2);
        m_inputArrangement = *inputs;
        m_outputArrangement = *outputs;
    }
    ioChanged();
    return true;
}

bool CVst2Plugin::getSpeakerArrangement(VstSpeakerArrangement** inputs,
                                        VstSpeakerArrangement** outputs)
{
    bool stored = m_inputArrangement.numChannels >= 1 && m_outputArrangement.numChannels >= 1;
    if (inputs)
        *inputs = stored ? &m_inputArrangement : nullptr;
    if (outputs)
        *outputs = stored ? &m_outputArrangement : nullptr;
    return stored;
}

bool CVst2Plugin::setBypass(bool on)
{
    if (!m_presetManager || !m_presetManager->HasBypassPreset())
        return false;
    // The switch goes into the bypass preset's value, and what it triggers runs, under the
    // audio mutex, as a parameter's value does; hosts call this on the audio thread too, which
    // never waits for the mutex: while another thread holds it, the switch is made before the
    // next block.
    const bool made = UnderAudioMutex(
        [&]
        {
            // A switch kept earlier is older than this one.
            m_pendingBypass.store(kNoBypassKept, std::memory_order_relaxed);
            m_presetManager->SetBypass(on);
        });
    if (!made)
        KeepPendingBypass(on);
    return true;
}

bool CVst2Plugin::getEffectName(char* name)
{
    CopyTextToHost(name, m_header.m_effectName, kVstMaxEffectNameLen);
    return !m_header.m_effectName.empty();
}

bool CVst2Plugin::getVendorString(char* text)
{
    CopyTextToHost(text, m_header.m_vendor, kVstMaxVendorStrLen);
    return !m_header.m_vendor.empty();
}

bool CVst2Plugin::getProductString(char* text)
{
    CopyTextToHost(text, m_header.m_effectName, kVstMaxProductStrLen);
    return !m_header.m_effectName.empty();
}

int32_t CVst2Plugin::getVendorVersion()
{
    return int32_t(m_header.m_vendorVersion);
}

int32_t CVst2Plugin::canDo(char* text)
{
    if (!text)
        return -1;
    std::string question(text);
    if (question == "receiveVstEvents" || question == "sendVstEvents" ||
        question == "receiveVstTimeInfo")
        return 1;
    // The engine's host MIDI components: ones the schematic holds, or ones made for its pins.
    if (question == "receiveVstMidiEvent")
    {
        const bool has =
            m_synth && (m_synth->HasVstMidiInput() || m_synth->m_hostMidiInputComponent);
        return has ? 1 : -1;
    }
    if (question == "sendVstMidiEvent")
    {
        const bool has =
            m_synth && (m_synth->HasVstMidiOutput() || m_synth->m_hostMidiOutputComponent);
        return has ? 1 : -1;
    }
    if (question == "bypass")
        return m_presetManager && m_presetManager->HasBypassPreset() ? 1 : -1;
    return -1;
}

int32_t CVst2Plugin::getPlugCategory()
{
    return m_category;
}

intptr_t CVst2Plugin::vendorSpecific(int32_t index, intptr_t value, void* ptr, float)
{
    if (index == kVendorTestHoldAudioMutex)
        return HoldAudioMutexForTest(value) ? 1 : 0;
    if (index == kVendorQuerySlowSteps && ptr)
    {
        const SlowStepCounts counts = GetSlowStepCounts();
        auto* report = static_cast<SlowStepReport*>(ptr);
        report->steps = counts.steps;
        report->stepsInHold = counts.stepsInHold;
        report->longestStep = counts.longest;
        return 1;
    }
    if (index == kVendorQueryGuiPassHolds && ptr)
    {
        const AudioEngineHoldTimes times = GetAudioEngineHoldTimes();
        auto* report = static_cast<GuiPassHoldReport*>(ptr);
        report->longestHold = times.longestGuiPassHold;
        report->mostHoldCpu = times.mostGuiPassHoldCpu;
        report->holds = times.guiPassHolds;
        return 1;
    }
    if (index != kVendorQueryAudioMutex || !ptr)
        return 0;
    MeasureRenderHolds(true);
    const AudioEngineHoldTimes times = GetAudioEngineHoldTimes();
    auto* report = static_cast<AudioMutexReport*>(ptr);
    report->longestRenderHold = times.longestRenderHold;
    report->mostRenderHoldCpu = times.mostRenderHoldCpu;
    report->renderHolds = times.renderHolds;
    report->longestOtherHold = times.longestOtherHold;
    report->mostOtherHoldCpu = times.mostOtherHoldCpu;
    report->otherHolds = times.otherHolds;
    report->skippedBlocks = m_synth ? m_synth->GetBusyBlockCount() : 0;
    report->longestBlockWait = m_longestBlockWait.load(std::memory_order_relaxed);
    report->longestBlockWaitAllowed = m_longestBlockWaitAllowed.load(std::memory_order_relaxed);
    if (value == 1)
    {
        ResetAudioEngineHoldTimes();
        m_longestBlockWait.store(0, std::memory_order_relaxed);
        m_longestBlockWaitAllowed.store(0, std::memory_order_relaxed);
    }
    return 1;
}

bool CVst2Plugin::HoldAudioMutexForTest(intptr_t milliseconds)
{
    const char* allowed = std::getenv("VELMORANT_TEST_HOLDS");
    if (!allowed || std::strcmp(allowed, "1") != 0 || milliseconds < 1 ||
        milliseconds > kMostTestHoldMilliseconds || platform::IsAudioThread() ||
        std::this_thread::get_id() == m_audioThread.load(std::memory_order_relaxed))
        return false;
    AudioEngineGuard lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
}

// IVstPlugin -------------------------------------------------------------------------------------

int32_t CVst2Plugin::GetVendorVersion()
{
    return int32_t(m_header.m_vendorVersion);
}

void CVst2Plugin::UpdateDisplay()
{
    updateDisplay();
}

void CVst2Plugin::ResizeEditor()
{
    if (!editor || !m_synth)
        return;
    ERect* rect = nullptr;
    if (!editor->getRect(&rect) || !rect)
        return;
    sizeWindow(rect->right, rect->bottom);
    if (m_schematicWnd && m_schematicWnd->Exists())
    {
        platform::WindowRect area = m_schematicWnd->GetRect();
        area.right = area.left + (rect->right - rect->left);
        area.bottom = area.top + (rect->bottom - rect->top);
        m_schematicWnd->Move(area, false);
    }
}

void CVst2Plugin::EditParameter(int32_t index, bool begin)
{
    if (begin)
        beginEdit(index);
    else
        endEdit(index);
}

void CVst2Plugin::SetParameterAutomated(int32_t index, float value)
{
    if (ReentryScope::IsInside(this))
        return;
    ReentryScope guard(this);
    // The own setParameter that this calls is dropped by the guard; the host hears of it.
    setParameterAutomated(index, value);
}

void CVst2Plugin::SendMidiToHost(const CMidiMessage& message)
{
    if (m_hostReceivesMidi == -1 || message.IsEmpty())
        return;
    uint8_t status = message.GetByte(0);
    if (status >= 0xF0)
        return;
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = kHostMidiEventSize;
    event.midiData[0] = char(status);
    event.midiData[1] = char(message.GetByte(1));
    event.midiData[2] = char(message.GetByte(2));
    if (std::this_thread::get_id() == m_audioThread.load(std::memory_order_relaxed))
    {
        // The audio thread does not wait for a thread that queues MIDI: while the queue is
        // locked its messages stay in its own list, which goes to the queue first.
        m_audioHostMidi.push_back(event);
        std::unique_lock lock(m_hostMidiMutex, std::try_to_lock);
        if (lock.owns_lock())
            MoveAudioHostMidi();
        return;
    }
    std::lock_guard lock(m_hostMidiMutex);
    m_hostMidiQueue.push_back(event);
    BoundHostMidiQueue();
}

void CVst2Plugin::MoveAudioHostMidi()
{
    m_hostMidiQueue.insert(m_hostMidiQueue.end(), m_audioHostMidi.begin(), m_audioHostMidi.end());
    m_audioHostMidi.clear();
    BoundHostMidiQueue();
}

void CVst2Plugin::BoundHostMidiQueue()
{
    // The oldest waiting messages go, half the queue at a time, with one log line until the
    // queue next drains. The audio thread logs nothing while the host processes: it may be
    // inside a block.
    const size_t limit = m_hostProcessing ? kHostMidiLimitProcessing : kHostMidiLimitSuspended;
    if (m_hostMidiQueue.size() <= limit)
        return;
    const size_t dropped = m_hostMidiQueue.size() - limit / 2;
    m_hostMidiQueue.erase(m_hostMidiQueue.begin(),
                          m_hostMidiQueue.begin() + std::ptrdiff_t(dropped));
    const bool audioThread =
        std::this_thread::get_id() == m_audioThread.load(std::memory_order_relaxed);
    if (m_hostMidiDropping || (m_hostProcessing && audioThread))
        return;
    m_hostMidiDropping = true;
    platform::LogF("MIDI for the host: more than %zu messages wait for a block; the oldest are "
                   "dropped",
                   limit);
}

void CVst2Plugin::SetLatency(int32_t samples)
{
    m_latency = samples;
    setInitialDelay(samples);
}

size_t CVst2Plugin::GetQueuedHostMidiCount()
{
    std::lock_guard lock(m_hostMidiMutex);
    return m_hostMidiQueue.size();
}

void CVst2Plugin::SendQueuedMidiToHost()
{
    VstEvents* block = nullptr;
    {
        // Called on the audio thread, which does not wait for a thread that queues MIDI.
        std::unique_lock lock(m_hostMidiMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        MoveAudioHostMidi();
        if (m_hostMidiQueue.empty())
            return;
        m_hostEventCopies.assign(m_hostMidiQueue.begin(), m_hostMidiQueue.end());
        m_hostMidiQueue.clear();
        m_hostMidiDropping = false;
        size_t count = m_hostEventCopies.size();
        // The record declares two pointers; the block holds as many as there are events.
        size_t bytes = offsetof(VstEvents, events) + std::max<size_t>(count, 2) * sizeof(VstEvent*);
        m_hostEvents.assign((bytes + sizeof(intptr_t) - 1) / sizeof(intptr_t), 0);
        block = reinterpret_cast<VstEvents*>(m_hostEvents.data());
        block->numEvents = int32_t(count);
        block->reserved = 0;
        VstEvent** slots = &block->events[0];
        for (size_t i = 0; i < count; ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&m_hostEventCopies[i]);
    }
    sendVstEventsToHost(block);
}
