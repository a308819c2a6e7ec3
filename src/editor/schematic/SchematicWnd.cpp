#include "editor/schematic/SchematicWnd.h"

#include "asm/CodeGuard.h"
#include "editor/code/MultiLineStateData.h"
#include "editor/schematic/SchematicInputFilters.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/Inst.h"
#include "platform/ui/WindowSystem.h"

#include <cmath>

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
    (void)oldState;
    AudioEngineGuard lock;
    component->SetData(newState.get());
}
