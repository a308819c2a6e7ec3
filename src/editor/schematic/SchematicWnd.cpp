#include "editor/schematic/SchematicWnd.h"

#include "asm/CodeGuard.h"
#include "dsp/InstStreamCode.h"
#include "editor/code/MultiLineStateData.h"
#include "editor/schematic/SchematicInputFilters.h"
#include "editor/support/undo/SchematicPropertyActions.h"
#include "editor/support/undo/UndoList.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/ui/WindowSystem.h"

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

CSchematicWnd::CSchematicWnd()
{
    InstallSchematicInputFilters();
}

CSchematicWnd::~CSchematicWnd()
{
    StopGuiTimer();
    Destroy();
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

bool CSchematicWnd::OnCreate()
{
    m_keyMark = true;
    StartGuiTimer();
    return true;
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

void CSchematicWnd::OnTimer(uint32_t id)
{
    if (id == kGuiTimerId)
        OnGuiTimer();
}

void CSchematicWnd::OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    m_keyMark = false;
    if (m_engine)
        m_engine->DispatchKeyDown(virtualKey, repeatCount, flags);
}

void CSchematicWnd::OnKeyUp(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    m_keyMark = false;
    if (m_engine)
        m_engine->DispatchKeyUp(virtualKey, repeatCount, flags);
}

void CSchematicWnd::RedrawAll(bool itemFlag)
{
    (void)itemFlag;
    Invalidate(false);
}

void CSchematicWnd::RedrawItem(CInst* component)
{
    (void)component;
    Invalidate(false);
}

void CSchematicWnd::RedrawItemClipped(CInst* component, const platform::WindowRect& region)
{
    (void)component;
    InvalidateRect(region, false);
}

void CSchematicWnd::RedrawArea(const platform::RectF& rect, uint32_t flags)
{
    (void)flags;
    const platform::WindowRect pixels{int32_t(std::floor(rect.X)), int32_t(std::floor(rect.Y)),
                                      int32_t(std::ceil(rect.X + rect.Width)),
                                      int32_t(std::ceil(rect.Y + rect.Height))};
    if (pixels.IsEmpty())
        return;
    InvalidateRect(pixels, false);
    Update();
}

void CSchematicWnd::OnGuiTimer()
{
    if (m_engine)
    {
        m_engine->m_scheduler->RunDueGuiEvents();
        m_engine->RunGuiJobs();
        if (++m_ticksSinceFaultPoll >= kFaultPollTicks)
        {
            m_ticksSinceFaultPoll = 0;
            if (GetGeneratedCodeFault()->faultAddress.load(std::memory_order_relaxed) != nullptr)
                m_engine->ReportStreamCodeCrash();
        }
    }
    Repaint();
}

void CSchematicWnd::OnMultiLineEditNotify(CMultiLineEditNotify& record)
{
    std::unique_ptr<CMultiLineStateData> oldState = std::move(record.oldState);
    std::unique_ptr<CMultiLineStateData> newState = std::move(record.newState);
    if (record.component == nullptr || !oldState || !newState || oldState->IsSameAs(*newState))
        return;
    RecordDataChange(record.component, std::move(oldState), std::move(newState));
}

void CSchematicWnd::RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                                     std::unique_ptr<CStateData> newState)
{
    const int16_t typeId = component->GetTypeId();
    const bool audioRebuild = typeId == kTypeIdAsmCode || typeId == kTypeIdDspCode;
    AudioEngineGuard lock;
    RunAction(std::make_unique<CSchematicActionChangeData>(
        &m_canvas, CInstHandle(component), std::move(oldState), std::move(newState), audioRebuild));
}

void CSchematicWnd::RunAction(std::unique_ptr<CSchematicAction> action)
{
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
        const CInstHandle base = edit->UsesSelectedModule() && selection.size() == 1
                                     ? selection.front()
                                     : m_canvas.GetCurrentModule().FindSyncedModule();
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
