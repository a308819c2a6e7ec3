#include "editor/schematic/SchematicWnd.h"

#include "editor/code/MultiLineStateData.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/Inst.h"
#include "platform/sys/GuiThread.h"

CSchematicWnd::~CSchematicWnd()
{
    StopGuiTimer();
}

bool CSchematicWnd::Create(const std::string& title, uint32_t style, int32_t x, int32_t y,
                           int32_t width, int32_t height, platform::WindowHandle parent)
{
    m_title = title;
    m_style = style;
    m_area = platform::WindowRect{x, y, x + width, y + height};
    m_parentHandle = parent;
    m_keyMark = true;
    StartGuiTimer();
    return true;
}

void CSchematicWnd::StartGuiTimer()
{
    StopGuiTimer();
    m_guiTimer = platform::GuiThread::Get().SetTimer(kGuiTimerPeriodMilliseconds,
                                                     [this](uint32_t) { OnGuiTimer(); });
}

void CSchematicWnd::StopGuiTimer()
{
    if (m_guiTimer == 0)
        return;
    platform::GuiThread::Get().KillTimer(m_guiTimer);
    m_guiTimer = 0;
}

void CSchematicWnd::OnGuiTimer()
{
    if (m_engine)
    {
        m_engine->m_scheduler->RunDueGuiEvents();
        m_engine->RunGuiJobs();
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
