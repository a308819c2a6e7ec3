/*
 * Carries out the requests that timed events hold once their turn comes. The events find their
 * object in different ways: the refresh and the scheduled method ask the graph seam for the
 * target's script side, the message box, drop list and edit use the script pointer stored in them,
 * and the two view events look their panel up by index at run time. Where that object is missing,
 * the request is dropped silently.
 */
#include "engine/GuiTimedEvent.h"

#include "engine/GraphSeam.h"
#include "platform/Log.h"
#include "platform/ui/Cursor.h"

#include <stdexcept>

void CTimedEventRefreshRubyEditor::Execute()
{
    if (IScriptComponent* script = GetEngineGraphSeam().AsScriptComponent(m_target))
        script->RefreshEditor();
}

void CTimedEventMessageBox::Execute()
{
    if (m_scriptComponent)
        m_scriptComponent->ShowMessageBox(m_replyValue, m_text, m_caption, m_style);
}

void CTimedEventShowCursor::Execute()
{
    platform::ShowCursor(m_show != 0);
}

void CTimedEventCreateDropList::Execute()
{
    if (m_scriptComponent)
        m_scriptComponent->ShowDropList(m_viewInputIndex, m_id, m_x, m_y, m_items, m_selectedIndex,
                                        m_styleText, m_greyedItems);
}

void CTimedEventCreateEdit::Execute()
{
    if (m_scriptComponent)
        m_scriptComponent->ShowEdit(m_viewInputIndex, m_id, m_rect, m_text, m_font.get(),
                                    m_textColour, m_backgroundColour, m_multiLine, m_password);
    // The edit was only lent the raw pointer, so the font is freed here, also when there was no
    // script to show the edit.
    m_font.reset();
}

CTimedEventCustom::CTimedEventCustom(CInst* target, std::function<void()> run,
                                     std::function<void()> release, std::string name)
    : CTimedEventBase(target, 0.0), m_run(std::move(run)), m_release(std::move(release)),
      m_name(std::move(name))
{
    // A throw here leaves the object unconstructed, so the destructor never calls release and the
    // caller must still clean up.
    if (!m_run || !m_release)
        throw std::invalid_argument("CTimedEventCustom needs both callables");
}

CTimedEventCustom::~CTimedEventCustom()
{
    // An exception leaving a destructor ends the process, so a failing release is logged and
    // swallowed.
    try
    {
        m_release();
    }
    catch (const std::exception& error)
    {
        platform::LogF("Timed event \"%s\": release failed: %s", m_name.c_str(), error.what());
    }
    catch (...)
    {
        platform::LogF("Timed event \"%s\": release failed", m_name.c_str());
    }
}

void CTimedEventCustom::Execute()
{
    m_run();
}

void CTimedEventScheduleMethod::Execute()
{
    IScriptComponent* script = GetEngineGraphSeam().AsScriptComponent(m_target);
    if (!script)
        return;
    CRubyThreadEventRunScheduledMethod run(script);
    run.m_methodName = m_methodName;
    run.m_arguments = m_arguments;
    run.m_pendingKey = m_pendingKey;
    script->RunThreadEvent(run);
}

void CTimedEventSetViewSize::Execute()
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    CConnectorIn* input = graph.GetInput(m_target, m_inputIndex);
    if (!input)
        return;
    CInst* panel = graph.GetView(input, m_connectorIndex);
    platform::RectF current;
    if (!panel || !graph.GetPanelArea(panel, current))
        return;
    platform::RectF area = m_area;
    // With a panel at 10, 20 and a requested size of 300 by 200, the result is 300 by 200 at 10,
    // 20.
    if (!m_positionGiven)
    {
        area.X = current.X;
        area.Y = current.Y;
    }
    graph.SetPanelArea(panel, area);
    graph.InvalidatePanelView(panel, m_connectorIndex);
    graph.RedrawPanelParent(panel);
}

void CTimedEventSetShowInParent::Execute()
{
    IEngineGraphSeam& graph = GetEngineGraphSeam();
    CConnectorIn* input = graph.GetInput(m_target, m_inputIndex);
    if (!input)
        return;
    CInst* panel = graph.GetView(input, m_connectorIndex);
    platform::RectF current;
    // The area itself is not used here; the call only checks that the panel has one.
    if (!panel || !graph.GetPanelArea(panel, current))
        return;
    graph.SetShowInParent(panel, m_show);
    graph.InvalidatePanelView(panel, m_connectorIndex);
    graph.RedrawPanelParent(panel);
}
