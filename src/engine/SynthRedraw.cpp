// The engine between components and the schematic window: queued and immediate redraws, GUI
// jobs, mouse captures, the module shown, and batch changes.

#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/GraphSeam.h"
#include "engine/GuiJob.h"
#include "engine/PassIdCounter.h"
#include "engine/Preferences.h"
#include "engine/RectOps.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "platform/AudioThread.h"
#include "platform/sys/AddressWait.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "streams/AudioDevicePause.h"

#include <algorithm>

namespace
{

// Mouse modes of the window during which queued redraws wait (dragging, linking, selecting).
constexpr int32_t kFirstHoldingMouseMode = 1;
constexpr int32_t kLastHoldingMouseMode = 6;
// Added to the right and bottom edges so that a partly covered pixel is redrawn.
constexpr float kPixelCover = 0.9999f;
// "Navigator Updates" values up to which the panels follow a redraw.
constexpr int32_t kNavigatorFollowsRedraws = 1;
constexpr int32_t kNavigatorFollowsPaints = 2;

// The batch changes the calling thread has begun and not ended, and, for the innermost
// kMostTrackedBatches of them, whether each paused the audio devices: its end resumes them then.
constexpr int32_t kMostTrackedBatches = 64;
thread_local int32_t t_batchDepth = 0;
thread_local uint64_t t_batchPausedDevices = 0;

// A thread that holds the audio mutex never takes the device mutex, which comes before it, nor
// stops a driver whose callback waits for that mutex: the devices go on, and render silence while
// the engine's audio is paused.
bool BeginDevicePause(bool pauseAudio)
{
    const bool paused = pauseAudio && t_batchDepth >= 0 && t_batchDepth < kMostTrackedBatches &&
                        !GetAudioEngineMutex().IsHeldByThisThread();
    if (t_batchDepth >= 0 && t_batchDepth < kMostTrackedBatches)
    {
        const uint64_t bit = uint64_t(1) << t_batchDepth;
        t_batchPausedDevices =
            paused ? (t_batchPausedDevices | bit) : (t_batchPausedDevices & ~bit);
    }
    ++t_batchDepth;
    return paused;
}

// Whether the batch that ends paused the devices; an end without a begin on this thread resumes
// them when it could have paused them.
bool EndDevicePause(bool resumeAudio)
{
    if (t_batchDepth <= 0)
        return resumeAudio && !GetAudioEngineMutex().IsHeldByThisThread();
    --t_batchDepth;
    const bool paused = t_batchDepth < kMostTrackedBatches &&
                        (t_batchPausedDevices & (uint64_t(1) << t_batchDepth)) != 0;
    return resumeAudio && paused;
}

bool IsHoldingMouseMode(int32_t mode)
{
    return mode >= kFirstHoldingMouseMode && mode <= kLastHoldingMouseMode;
}

// The navigator and bookmark panels repaint the entries a redraw touched; when they follow
// redraws ("Navigator Updates" 1) those entries draw their pictures anew. Without the panels
// (the plug-in) the canvas has none to refresh. A thread that holds the audio mutex leaves the
// drawing to the next flush.
void RefreshSidePanels(CSchematicWnd& window, int32_t navigatorUpdates)
{
    window.GetCanvas().RefreshSidePanels(1, navigatorUpdates == kNavigatorFollowsRedraws);
}

// The same, asked only: the flush draws the panels once after all its redraws.
void RequestSidePanels(CSchematicWnd& window, int32_t navigatorUpdates)
{
    window.GetCanvas().RequestSidePanels(1, navigatorUpdates == kNavigatorFollowsRedraws);
}

// A rectangle of a component in grid units, from the component's top-left corner, as the
// window's client pixels it covers (partly covered pixels included).
platform::WindowRect ToWindowRegion(const platform::RectF& rect,
                                    const ModuleViewPlacement& placement)
{
    const float zoom = placement.parentZoom;
    const platform::PointF& at = placement.position;
    const platform::PointF& origin = placement.parentOrigin;
    const float left = (rect.X + at.X) * zoom - origin.X;
    const float top = (rect.Y + at.Y) * zoom - origin.Y;
    const float right = (rect.X + rect.Width + at.X) * zoom - origin.X + kPixelCover;
    const float bottom = (rect.Y + rect.Height + at.Y) * zoom - origin.Y + kPixelCover;
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
            static_cast<int32_t>(bottom)};
}

} // namespace

std::vector<CInstVoicesToPoly*> CSynth::CopyVoicesToPoly() const
{
    return std::vector<CInstVoicesToPoly*>(m_voicesToPoly.begin(), m_voicesToPoly.end());
}

void CSynth::InvalidateModuleRect(CInstCustom* module, const platform::RectF& rect, bool merge)
{
    if (!m_schematicWnd || !m_schematicWnd->IsWindowVisible() || !m_settings ||
        m_settings->m_loading)
        return;
    // Component code calls this on the audio thread too, which must not wait for the GUI
    // thread's flush.
    std::unique_lock<RankedMutex> lock(m_settings->m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        m_redrawAllItemsQueued.store(true, std::memory_order_relaxed);
        return;
    }
    if (IsEmptyRectF(rect))
    {
        m_moduleRedraws.insert(module);
        return;
    }
    // A module that redraws whole needs no rectangle of its own.
    if (m_moduleRedraws.count(module) != 0)
        return;
    auto found = m_areaRedraws.find(module);
    if (found == m_areaRedraws.end())
    {
        m_areaRedraws[module].push_back(rect);
        return;
    }
    std::vector<platform::RectF>& queued = found->second;
    if (merge)
    {
        bool overlapped = false;
        for (platform::RectF& entry : queued)
        {
            if (OverlapsRectF(entry, rect))
            {
                entry = UnionRectF(entry, rect);
                overlapped = true;
            }
        }
        if (overlapped)
            return;
    }
    if (queued.size() >= kMostAreaRedraws)
    {
        m_areaRedraws.erase(found);
        m_moduleRedraws.insert(module);
        return;
    }
    queued.push_back(rect);
}

void CSynth::RemoveRedrawRequests(CInstCustom* module)
{
    if (!m_settings)
        return;
    {
        std::lock_guard<RankedMutex> lock(m_settings->m_mutex);
        m_moduleRedraws.erase(module);
        m_areaRedraws.erase(module);
    }
    // The panels are refreshed without the queue's mutex, which InvalidateModuleRect only
    // tries to take.
    int32_t navigatorUpdates = GetPreferences().m_navigatorUpdates;
    if (m_schematicWnd && (navigatorUpdates == 0 || navigatorUpdates == kNavigatorFollowsRedraws))
        RefreshSidePanels(*m_schematicWnd, navigatorUpdates);
}

void CSynth::FlushRedrawRequests()
{
    if (!m_settings)
        return;
    // A batch change (a host's program switch, maybe on another thread) keeps its nesting
    // readable without the audio mutex, which the flush leaves to the audio thread.
    if (m_schematicWnd &&
        (m_batchNesting.load() != 0 || IsHoldingMouseMode(m_schematicWnd->m_mouseMode) ||
         m_schematicWnd->m_hold))
        return;
    std::set<CInstCustom*> modules;
    std::map<CInstCustom*, std::vector<platform::RectF>> areas;
    {
        std::lock_guard<RankedMutex> lock(m_settings->m_mutex);
        modules.swap(m_moduleRedraws);
        areas.swap(m_areaRedraws);
    }
    bool busyPaint = false;
    // A window that cannot be drawn now (hidden, or in a batch) keeps the busy paint's redraw
    // for a later flush: taken here, it would be lost.
    const bool drawable =
        m_schematicWnd && m_schematicWnd->IsWindowVisible() && m_batchNesting == 0;
    if (m_flushesSinceBusyPaintRedraw.load(std::memory_order_relaxed) <
        kFlushesBetweenBusyPaintRedraws)
        m_flushesSinceBusyPaintRedraw.fetch_add(1, std::memory_order_relaxed);
    else if (drawable && m_busyPaintRedraw.exchange(false, std::memory_order_relaxed))
    {
        busyPaint = true;
        m_flushesSinceBusyPaintRedraw.store(0, std::memory_order_relaxed);
    }
    // A panel keeps the picture a paint drew (a busy paint's, without the values; a module's
    // whose own redraw was turned into this one): those ask for the pictures drawn again.
    const bool items =
        m_redrawAllItemsQueued.exchange(false, std::memory_order_relaxed) || busyPaint;
    if (m_redrawAllQueued.exchange(false, std::memory_order_relaxed) || items)
    {
        if (drawable)
            m_schematicWnd->RedrawAll(items);
    }
    else
    {
        for (CInstCustom* module : modules)
            RedrawComponentArea(module, platform::RectF{});
        for (const auto& entry : areas)
            for (const platform::RectF& rect : entry.second)
                RedrawComponentArea(entry.first, rect);
    }
    // The panels draw once for every refresh asked since the last flush, holding no audio mutex.
    if (m_schematicWnd)
        m_schematicWnd->GetCanvas().FlushSidePanels();
}

void CSynth::RedrawComponentArea(CInstCustom* module, const platform::RectF& rect)
{
    if (!m_schematicWnd || !m_schematicWnd->IsWindowVisible() || m_batchNesting > 0)
        return;
    if (!module)
    {
        m_schematicWnd->RedrawAll(false);
        return;
    }
    // A module shown no longer (the window went into another) has no place on the window.
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    CInst* component = graph.AsInst(module);
    ModuleViewPlacement placement;
    if (!graph.GetViewPlacement(component, m_currentModule, placement))
        return;
    if (IsEmptyRectF(rect))
        m_schematicWnd->RedrawItem(component);
    else
        m_schematicWnd->RedrawItemClipped(component, ToWindowRegion(rect, placement));
    int32_t navigatorUpdates = GetPreferences().m_navigatorUpdates;
    if (navigatorUpdates == 0 || navigatorUpdates == kNavigatorFollowsRedraws)
        RequestSidePanels(*m_schematicWnd, navigatorUpdates);
}

void CSynth::RequestRedraw(CInst* component, const platform::RectF* rect, bool itemFlag)
{
    if (!m_schematicWnd)
        return;
    if (m_batchNesting > 0)
    {
        // A batch's own requests are left to its end; another thread's (a component's value
        // changed beside the batch) would be lost: the flush after the batch draws the window.
        if (m_batchThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
            (component != nullptr || itemFlag ? m_redrawAllItemsQueued : m_redrawAllQueued)
                .store(true, std::memory_order_relaxed);
        return;
    }
    // The window paints under the GUI lock, taken before the drawing mutex. Components ask from
    // the audio and host threads too, often holding the audio mutex: they never wait here, and
    // when either lock is busy the whole view is redrawn at the GUI thread's next flush.
    // The whole view is never rendered inside a hold of the audio mutex (a pass, a block, a
    // load): the flush after the GUI thread's pass renders it.
    std::unique_lock<RankedMutex> gui(platform::GuiThread::Get().GetGuiMutex(), std::try_to_lock);
    std::unique_lock<RankedMutex> lock(m_redrawMutex, std::defer_lock);
    if (!gui.owns_lock() || (!component && GetAudioEngineMutex().IsHeldByThisThread()) ||
        !lock.try_lock())
    {
        (component != nullptr || itemFlag ? m_redrawAllItemsQueued : m_redrawAllQueued)
            .store(true, std::memory_order_relaxed);
        return;
    }
    if (!m_schematicWnd || !m_schematicWnd->IsWindowVisible())
        return;
    if (!component)
    {
        m_schematicWnd->RedrawAll(itemFlag);
        return;
    }
    // Only the components of the module shown are on the window: one further down (a value
    // edit inside the plug-in's root module) would have the window paint its background over
    // whatever lies there, the front panel.
    ModuleViewPlacement placement;
    if (!GetEngineGraphSeam().GetViewPlacement(component, m_currentModule, placement))
        return;
    // The rectangle is the component's own, in grid units from its top-left corner.
    if (!rect || IsEmptyRectF(*rect))
        m_schematicWnd->RedrawItem(component);
    else
        m_schematicWnd->RedrawItemClipped(component, ToWindowRegion(*rect, placement));
}

void CSynth::RedrawComponentNow(CInst* component, bool flag, bool panels)
{
    if (!m_schematicWnd)
        return;
    m_schematicWnd->PaintItemNow(component, flag);
    int32_t navigatorUpdates = GetPreferences().m_navigatorUpdates;
    if (panels && navigatorUpdates < kNavigatorFollowsPaints)
        RefreshSidePanels(*m_schematicWnd, navigatorUpdates);
}

void CSynth::AddGuiJob(IGuiJob* job)
{
    if (!job)
        return;
    std::lock_guard<RankedMutex> lock(m_guiJobMutex);
    m_guiJobs.push_back(job);
}

void CSynth::RemoveGuiJob(IGuiJob* job)
{
    std::lock_guard<RankedMutex> lock(m_guiJobMutex);
    m_guiJobs.erase(std::remove(m_guiJobs.begin(), m_guiJobs.end(), job), m_guiJobs.end());
}

void CSynth::RunGuiJobs()
{
    std::lock_guard<RankedMutex> lock(m_guiJobMutex);
    // Over a copy: a job may add or remove jobs while it runs. One removed meanwhile is not run.
    const std::vector<IGuiJob*> jobs = m_guiJobs;
    for (IGuiJob* job : jobs)
    {
        auto found = std::find(m_guiJobs.begin(), m_guiJobs.end(), job);
        if (found == m_guiJobs.end())
            continue;
        if (job->Run())
        {
            found = std::find(m_guiJobs.begin(), m_guiJobs.end(), job);
            if (found != m_guiJobs.end())
                m_guiJobs.erase(found);
        }
    }
}

void CSynth::CaptureMouse()
{
    if (m_schematicWnd)
        m_schematicWnd->SetCapture();
}

void CSynth::ReleaseMouseCaptures()
{
    // Taken over first: a view that clears may capture again for the next press.
    std::vector<CInst*> captures;
    captures.swap(m_mouseCaptures);
    m_capturingComponent = nullptr;
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    for (CInst* component : captures)
        graph.ClearView(component);
}

void CSynth::RemoveMouseCapture(CInst* component)
{
    if (m_capturingComponent == component)
        m_capturingComponent = nullptr;
    std::erase(m_mouseCaptures, component);
}

void CSynth::SetCurrentModule(CInstCustom* module)
{
    if (m_currentModule)
        GetEngineGraphSeam().UpdateModuleConnectors(m_currentModule);
    if (module && m_schematicWnd && m_schematicWnd->IsWindowVisible())
    {
        m_schematicWnd->TakeFocus();
        m_schematicWnd->HandlePendingNotifications();
    }
    m_currentModule = module;
}

void CSynth::OnModuleGuiResized(CInst* moduleGui)
{
    CInstCustom* parent = GetEngineGraphSeam().GetPanelParentModule(moduleGui);
    // The editing environment's main window is not part of this build; the plug-in's editor
    // follows the root module's panel.
    if (!parent || parent != m_rootContainer)
        return;
    if (m_plugin)
        m_plugin->ResizeEditor();
}

void CSynth::BeginBatchUpdate(bool rebuild, bool pauseAudio, bool freeVoices)
{
    if (BeginDevicePause(pauseAudio))
    {
        std::lock_guard<RankedMutex> lock(m_deviceMutex);
        PauseAsio();
        PauseDirectSound();
    }
    {
        AudioEngineGuard lock;
        // Under the audio mutex: a block that holds it found the engine ready and renders
        // whole; a pause counted meanwhile would make the rest of it silence, also offline.
        if (pauseAudio)
            ++m_audioPause;
        RaiseBatchCount();
        m_compileSuspended = true;
        m_refreshSuspended = true;
        if (freeVoices)
        {
            IEngineGraphSeam& graph = GetEngineGraphSeam();
            for (CInstVoicesToPoly* component : CopyVoicesToPoly())
                graph.FreeVoices(component);
        }
    }
    if (!rebuild)
        ++m_suppressPresetTriggers;
}

void CSynth::EndBatchUpdate(bool rebuild, bool resumeAudio, bool redraw, bool fullRebuild)
{
    const bool resumeDevices = EndDevicePause(resumeAudio);
    {
        AudioEngineGuard lock;
        // An unmatched end leaves the count at 0, so that later batches still pair up.
        LowerBatchCount();
        // Every end lets compiling and refreshing go on, also inside an outer count that a
        // plug-in's load or a chunk raises by hand: nothing else would lift them there.
        m_compileSuspended = false;
        m_refreshSuspended = false;
        // A block of a host that may wait for the engine waits for this.
        if (resumeAudio && m_audioPause.load(std::memory_order_relaxed) > 0 && --m_audioPause == 0)
            platform::WakeAllWaiting(m_audioPause);
    }
    if (rebuild)
    {
        // A rebuild left to after a hold may carry changes a relink does not. On the audio
        // thread a relink still serves: the owed rebuild follows on the GUI thread, and the
        // block does not compile the whole code.
        if (fullRebuild || (m_rebuildOwed.load() && !platform::IsAudioThread()))
        {
            RebuildAudioOutsideHold();
        }
        else
        {
            int32_t passId = TakePassId(m_passId);
            AudioEngineGuard lock;
            IEngineGraphSeam& graph = GetEngineGraphSeam();
            for (CInstVoicesToPoly* component : CopyVoicesToPoly())
                graph.RelinkPolyProcesses(component, passId);
            RelinkAudioOutput(passId);
        }
        // The switch's values reach the panels' kept pictures only by drawing them again: the
        // redraws its components asked for during the batch were not taken.
        if (redraw)
            RequestRedraw(nullptr, nullptr, true);
        if (m_plugin)
            m_plugin->UpdateDisplay();
    }
    else if (m_suppressPresetTriggers > 0)
    {
        --m_suppressPresetTriggers;
    }
    if (resumeDevices)
    {
        std::lock_guard<RankedMutex> lock(m_deviceMutex);
        ResumeDirectSound();
        ResumeAsio();
    }
}

void CSynth::RefreshSchematic(bool rebuildAudio, bool relinkWireless, bool reparse)
{
    if (m_refreshSuspended)
        return;
    AudioEngineGuard lock;
    if (relinkWireless)
        RelinkAllWireless();
    if (rebuildAudio)
        RebuildAudio();
    if (reparse)
    {
        if (m_currentModule)
            GetEngineGraphSeam().ReparseModuleComponents(m_currentModule);
        RefreshPresetManagers();
    }
}

void CSynth::RelinkAllWireless()
{
    AudioEngineGuard lock;
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    // Copied: a wireless output may register or unregister others while it searches.
    const std::vector<CInstWirelessOut*> outputs = m_wirelessOuts;
    for (CInstWirelessOut* output : outputs)
        graph.RelinkWireless(output);
}

void CSynth::RefreshPresetManagers()
{
    ++m_batchNesting;
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    const std::vector<CInstPresetManager*> managers = m_presetManagers;
    for (CInstPresetManager* manager : managers)
        graph.ReapplyPrograms(manager);
    --m_batchNesting;
}
