#include "editor/schematic/SchematicWnd.h"

#include "asm/CodeGuard.h"
#include "dsp/InstStreamCode.h"
#include "editor/schematic/SchematicInputFilters.h"
#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/schematic/widgets/SchematicDropTarget.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/undo/SchematicPropertyActions.h"
#include "editor/support/undo/UndoList.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "media/sequencer/SeqViewWindow.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowSystem.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/DirectSoundHost.h"

#include <algorithm>
#include <cmath>

namespace
{

// Calls the visit on every module below the module, depth first.
template <typename Visit> void VisitModulesBelow(CInstCustom* module, Visit& visit)
{
    for (CInst* component : module->m_content->m_components)
        if (component != nullptr && component->IsCustom())
        {
            auto* inner = static_cast<CInstCustom*>(component);
            visit(inner);
            VisitModulesBelow(inner, visit);
        }
}

} // namespace

namespace
{

// The window that last gained the focus; cleared under the audio lock when it goes.
CSchematicWnd* g_activeWindow = nullptr;

// The kind of the actions that edit a front panel's items.
constexpr int kFrontPanelActionKind = 2;

// Scroll bar codes.
constexpr uint32_t kScrollLineLeft = 0;
constexpr uint32_t kScrollLineRight = 1;
constexpr uint32_t kScrollPageLeft = 2;
constexpr uint32_t kScrollPageRight = 3;
constexpr uint32_t kScrollThumbPosition = 4;
constexpr uint32_t kScrollThumbTrack = 5;

// Run modes 1 to 3 delete the window after its engine.
bool EngineOutlivesWindow()
{
    const int mode = GetRunMode();
    return mode < 1 || mode > 3;
}

} // namespace

CSchematicWnd::CSchematicWnd()
    : m_editingAllowed(GetRunMode() == 0), m_toolTip(std::make_unique<CToolTip>(this))
{
    InstallSchematicInputFilters();
}

CSchematicWnd::~CSchematicWnd()
{
    if (ISchematicToolbox* toolbox = std::exchange(m_toolbox, nullptr))
        toolbox->AttachSchematicWnd(nullptr);
    if (EngineOutlivesWindow())
    {
        StopGuiTimer();
        {
            AudioEngineGuard lock;
            if (g_activeWindow == this)
                g_activeWindow = nullptr;
        }
        KillTimer(kHoverTimerId);
        if (m_engine != nullptr && m_engine->m_schematicWnd == this)
            m_engine->m_schematicWnd = nullptr;
    }
    else if (g_activeWindow == this)
    {
        AudioEngineGuard lock;
        g_activeWindow = nullptr;
    }
    Destroy();
}

CSchematicWnd* CSchematicWnd::GetActiveWindow()
{
    return g_activeWindow;
}

bool CSchematicWnd::Create(const std::string& title, uint32_t style, int32_t x, int32_t y,
                           int32_t width, int32_t height, platform::WindowHandle parent)
{
    if (parent == 0)
        parent = platform::WindowSystem::GetDesktopWindow();
    if (!platform::Window::Create(title, style, platform::WindowRect{x, y, x + width, y + height},
                                  parent))
        return false;
    m_parentHandle = parent;
    return true;
}

void CSchematicWnd::AttachEngine(CSynth* engine)
{
    SetEngine(engine);
    if (engine == nullptr)
        return;
    if (GetRunMode() == 0)
        m_canvas.RefreshNavigator(false, false);
    engine->m_schematicWnd = this;
    if (GetRunMode() != 0)
        engine->UpdateBackgroundColour();
}

bool CSchematicWnd::OnCreate()
{
    m_keyMark = true;
    const platform::WindowRect client = GetClientRect();
    m_viewBuffer.SetSize(client.Width(), client.Height());
    m_layerBuffer.SetSize(client.Width(), client.Height());
    if (GetRunMode() == 0)
        StartFaultTimer();
    StartGuiTimer();
    SetTimer(kHoverTimerId, kHoverTimerPeriodMilliseconds);
    m_dropTarget = std::make_unique<CSchematicDropTarget>(*this);
    platform::RegisterDropTarget(GetHandle(), m_dropTarget.get());
    m_toolTip->OnOwnerCreated();
    return true;
}

uint32_t CSchematicWnd::TrackPopupMenuAt(const platform::PopupMenu& menu,
                                         platform::WindowPoint point)
{
    if (!Exists())
        return 0;
    m_leftDown = false;
    m_captureHolder = CInstHandle();
    ReleaseCapture();
    return platform::TrackPopupMenu(menu, platform::kTpmReturnCmd | platform::kTpmRightButton,
                                    ClientToScreen(point), GetHandle());
}

intptr_t CSchematicWnd::WindowProc(uint32_t message, uint64_t wParam, int64_t lParam)
{
    m_toolTip->RelayWindowMessage(message, wParam, lParam);
    return platform::Window::WindowProc(message, wParam, lParam);
}

bool CSchematicWnd::ToggleSequencerWindow()
{
    if (m_sequencerWindow && m_sequencerWindow->Exists())
    {
        CloseSequencerWindow();
        return false;
    }
    if (m_engine == nullptr || !m_engine->m_sequencer || !Exists())
        return false;
    // One closed by the user goes before the new one takes the sequencer.
    m_sequencerWindow.reset();
    m_sequencerWindow = std::make_unique<CSeqViewWindow>(*m_engine->m_sequencer);
    // To the right of this window, as high as it.
    const platform::WindowRect beside = GetScreenRect();
    const platform::WindowRect rect{beside.right, beside.top, beside.right + kSequencerWindowWidth,
                                    beside.top + std::max(beside.Height(), kSequencerWindowHeight)};
    if (!m_sequencerWindow->Open(0, rect))
        m_sequencerWindow.reset();
    return m_sequencerWindow != nullptr;
}

void CSchematicWnd::CloseSequencerWindow()
{
    m_sequencerWindow.reset();
}

void CSchematicWnd::OnDestroy()
{
    // An open name edit closes with the window: nothing is renamed then.
    m_nameTarget = CInstHandle();
    platform::RevokeDropTarget(GetHandle());
    // The sequencer's view goes before the engine that holds the sequencer.
    CloseSequencerWindow();
    CancelGesture();
    m_panPicture.reset();
    m_toolTip->Destroy();
}

void CSchematicWnd::OnSize(int32_t width, int32_t height)
{
    m_viewBuffer.SetSize(width, height);
    m_layerBuffer.SetSize(width, height);
    m_canvas.RefreshSidePanels(1, true);
}

void CSchematicWnd::StartGuiTimer()
{
    if (!IsGuiTimerRunning())
        SetTimer(kGuiTimerId, kGuiTimerPeriodMilliseconds);
}

void CSchematicWnd::StopGuiTimer()
{
    KillTimer(kGuiTimerId);
}

void CSchematicWnd::StartFaultTimer()
{
    if (!HasTimer(kFaultTimerId))
        SetTimer(kFaultTimerId, kFaultTimerPeriodMilliseconds);
}

void CSchematicWnd::OnTimer(uint32_t id)
{
    switch (id)
    {
    case kGuiTimerId:
        OnGuiTimer();
        break;
    case kHoverTimerId:
        OnHoverTimer();
        if (m_engine != nullptr)
            m_engine->RunGuiJobs();
        break;
    case CAutoLinks::kTimerId:
    {
        // The candidates become links, which a redraw from another thread paints: a link edit,
        // and so a pass under the audio mutex.
        const CInputLock lock = LockInput();
        platform::GuiPassScope pass;
        m_autoLinks.OnTimer();
        break;
    }
    case kFaultTimerId:
        KillTimer(kFaultTimerId);
        if (m_engine != nullptr &&
            GetGeneratedCodeFault()->faultAddress.load(std::memory_order_relaxed) != nullptr)
            m_engine->ReportStreamCodeCrash();
        StartFaultTimer();
        break;
    default:
        break;
    }
}

void CSchematicWnd::OnGuiTimer()
{
    if (m_engine == nullptr)
        return;
    m_engine->m_scheduler->RunDueGuiEvents();
    // The editing environment watches for faults with its own timer.
    if (GetRunMode() != 0 && ++m_ticksSinceFaultPoll >= kFaultPollTicks)
    {
        m_ticksSinceFaultPoll = 0;
        if (GetGeneratedCodeFault()->faultAddress.load(std::memory_order_relaxed) != nullptr)
            m_engine->ReportStreamCodeCrash();
    }
}

void CSchematicWnd::OnSetFocus(platform::WindowHandle previous)
{
    (void)previous;
    if (g_activeWindow != this)
    {
        if (GetRunMode() == 0 && g_activeWindow != nullptr)
            g_activeWindow->KillTimer(kFaultTimerId);
        g_activeWindow = this;
        if (GetRunMode() == 0)
            StartFaultTimer();
        StartGuiTimer();
        RedrawToolboxList();
        // The engine of the focused window drives the process's audio devices.
        if (m_engine != nullptr && !m_engine->m_closing)
        {
            // A device's start and stop take the device mutex, which comes before the audio
            // mutex, and wait for its thread: a click's pass lets the audio mutex go for them.
            platform::GuiPassPause pause;
            TakeOverDirectSound(m_engine);
            TakeOverAsio(m_engine);
        }
    }
}

void CSchematicWnd::OnKillFocus(platform::WindowHandle next)
{
    (void)next;
    if (m_mouseMode == kModePan)
        EndPan();
    // A pressed quick action ("Link Selected") keeps the candidates it is about to make.
    if (!m_quickActionPressed)
        m_autoLinks.Cancel();
    m_moveItems.clear();
    // The hover marks start anew when the focus comes back.
    ForgetHover();
    m_forcePaint = true;
}

bool CSchematicWnd::OnSetCursor(platform::WindowHandle over)
{
    if (over != GetHandle())
        return platform::Window::OnSetCursor(over);
    if (m_cursor != 0)
        platform::WindowSystem::Get().SetCursor(m_cursor);
    return true;
}

void CSchematicWnd::OnHScroll(uint32_t code, int32_t position)
{
    if (GetRunMode() != 0)
        return;
    const float zoom = m_canvas.GetZoom();
    const float page = float(GetClientRect().Width()) / zoom;
    float units = 0;
    switch (code)
    {
    case kScrollLineLeft:
        units = -1;
        break;
    case kScrollLineRight:
        units = 1;
        break;
    case kScrollPageLeft:
        units = -page;
        break;
    case kScrollPageRight:
        units = page;
        break;
    case kScrollThumbPosition:
    case kScrollThumbTrack:
        units = (float(position) - m_canvas.GetOrigin().X) / zoom;
        break;
    default:
        break;
    }
    m_canvas.ScrollTo(m_canvas.GetOrigin(), {units, 0});
    RedrawAll(false);
    m_canvas.RefreshSidePanels(1, true);
}

void CSchematicWnd::OnVScroll(uint32_t code, int32_t position)
{
    // Vertical scrolling belongs to the wheel.
    (void)code;
    (void)position;
}

void CSchematicWnd::SendCommandToMainWindow(uint32_t command)
{
    if (m_mainWindow != nullptr)
        m_mainWindow->SendCommand(command);
}

CSchematicWnd::CViewLock::CViewLock(CSynth* engine)
    : m_gui(platform::GuiThread::Get().GetGuiMutex())
{
    if (engine != nullptr)
        m_view = std::unique_lock<RankedMutex>(engine->m_redrawMutex);
}

CSchematicWnd::CInputLock::CInputLock() : m_gui(platform::GuiThread::Get().GetGuiMutex()) {}

void CSchematicWnd::RunAction(std::unique_ptr<CSchematicAction> action)
{
    // The edit may take out or move what the pointer was over: the next mouse move finds the
    // name and hover targets again.
    SetNameTarget(CInstHandle(), -1);
    m_nameAffordance = false;
    m_hoverTarget = CInstHandle();
    if (action == nullptr)
        return;
    CSchematicAction* edit = action.get();
    CActionGroup group;
    group.push_back(std::move(action));
    m_canvas.SuspendSidePanels();
    CSynth* engine = m_canvas.GetEngine();
    if (edit->AppliesToCopies() && engine != nullptr)
    {
        const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
        CInstHandle base;
        if (edit->GetKind() == kFrontPanelActionKind)
        {
            // A front-panel edit belongs to the module whose panel the editor shows.
            const CInstHandle& panel = m_guiEditor.GetCurrentModule().IsNull()
                                           ? m_guiEditor.GetRootModule()
                                           : m_guiEditor.GetCurrentModule();
            base = panel.FindSyncedModule();
        }
        else if (edit->UsesSelectedModule() && selection.size() == 1)
            base = selection.front();
        else
            base = m_canvas.GetCurrentModule().FindSyncedModule();
        const int id = base.IsModule() ? base.GetSyncId() : 0;
        auto addCounterpart = [&](CInstCustom* module)
        {
            if (module == base.Get() || module->m_sharedId != id)
                return;
            std::unique_ptr<CSchematicAction> counterpart =
                edit->MakeCounterpart(base, CInstHandle(module));
            if (counterpart == nullptr)
                return;
            counterpart->SetFlags(1);
            group.push_back(std::move(counterpart));
        };
        if (id > 0)
        {
            // The copies lie anywhere in the schematic: the walk starts at its top module.
            CInstCustom* top = static_cast<CInstCustom*>(base.Get());
            while (top->m_parent != nullptr)
                top = top->m_parent;
            VisitModulesBelow(top, addCounterpart);
        }
    }
    CUndoList* undoList = engine != nullptr ? engine->m_undoList : nullptr;
    if (undoList == nullptr)
        RunActionGroup(group, kActionDo);
    else
        undoList->AddActionGroup(group);
    // The actions that the list did not take are dropped here: run once without a list, or
    // unrun when the list is locked.
    group.clear();
    m_canvas.ResumeSidePanels();
}
