#include "primitives/gui/InstDrawInvalidate.h"

#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <mutex>

CInstDrawRedrawView::CInstDrawRedrawView(int16_t typeId, CInstCustom* parent,
                                         platform::PointF position, int triggerInput)
    : CInstViewBase(typeId, parent, position), CInstDrawRedraw(CInst::GetSynth()),
      m_triggerInput(triggerInput)
{
    AddToModuleAttachList();
    RegisterForUpdateAfterLoad();
}

CInstDrawRedrawView::~CInstDrawRedrawView()
{
    // Leave the ticker before any part is torn down: a tick waiting for the GUI lock would
    // otherwise reach a view half destroyed.
    CInstDrawRedraw::Ticker().Remove(this);
    RemoveFromModuleAttachList();
}

void CInstDrawRedrawView::Detach()
{
    CInstDrawRedraw::Detach();
    RemoveFromModuleAttachList();
    CInst::Detach();
}

void CInstDrawRedrawView::Attach()
{
    CInst::Attach();
    CInstDrawRedraw::Attach();
    AddToModuleAttachList();
}

void CInstDrawRedrawView::OnDetach()
{
    CInstDrawRedraw::OnDetach();
}

void CInstDrawRedrawView::OnAttach()
{
    CInstDrawRedraw::OnAttach();
}

void CInstDrawRedrawView::UpdateOutputs()
{
    ReadImmediate(NewPassId());
}

void CInstDrawRedrawView::OnInputUnlinked(int index)
{
    if (index == m_triggerInput + 1)
        ReadImmediate(NewPassId());
}

void CInstDrawRedrawView::L2R_TriggerId(int32_t passId, int index)
{
    if (index == m_triggerInput + 1)
        ReadImmediate(passId);
    else if (index == m_triggerInput)
    {
        if (m_immediate)
        {
            m_redrawPending.store(false, std::memory_order_relaxed);
            Redraw();
        }
        else
            OnDeferrableTrigger(passId);
    }
}

void CInstDrawRedrawView::OnDeferrableTrigger(int32_t)
{
    RequestRedraw();
}

void CInstDrawRedrawView::Redraw()
{
    CSynth* engine = CInst::GetSynth();
    if (engine == nullptr)
    {
        Invalidate(NewPassId());
        return;
    }
    // The view chain belongs to the GUI thread, which walks it under its GUI lock and the
    // drawing mutex. Any other thread only tries both: it may hold the audio mutex (the audio
    // thread, the scheduler's timer), which must not wait for a paint, and the GUI thread may
    // be waiting for it. When either is busy the redraw is handed to this component's next
    // tick, on the GUI thread.
    platform::GuiThread& gui = platform::GuiThread::Get();
    std::unique_lock<RankedMutex> guiLock(gui.GetGuiMutex(), std::defer_lock);
    std::unique_lock<RankedMutex> drawing(engine->m_redrawMutex, std::defer_lock);
    if (gui.IsGuiThread())
        drawing.lock();
    else if (!guiLock.try_lock() || !drawing.try_lock())
    {
        m_redrawPending.store(true, std::memory_order_relaxed);
        return;
    }
    Invalidate(NewPassId());
}

void CInstDrawRedrawView::ReadImmediate(int32_t passId)
{
    CConnectorIn* input = GetInput(m_triggerInput + 1);
    m_immediate = input != nullptr && input->GetBoolean(passId);
}

CInstDrawInvalidate::CInstDrawInvalidate(int16_t typeId, CInstCustom* parent,
                                         platform::PointF position)
    : CInstDrawRedrawView(typeId, parent, position, 1)
{
}

std::string CInstDrawInvalidate::GetName()
{
    return ComponentText(21482, "Redraw");
}

std::string CInstDrawInvalidate::GetHelpText()
{
    return ComponentText(21481, "Asks for the whole view to be drawn again when triggered");
}

void CInstDrawInvalidate::Invalidate(int32_t passId)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_InvalidateView(passId);
}

CInstDrawInvalidateArea::CInstDrawInvalidateArea(int16_t typeId, CInstCustom* parent,
                                                 platform::PointF position)
    : CInstDrawRedrawView(typeId, parent, position, 2)
{
}

std::string CInstDrawInvalidateArea::GetName()
{
    return ComponentText(21484, "Redraw Area");
}

std::string CInstDrawInvalidateArea::GetHelpText()
{
    return ComponentText(21483, "Asks for an area of the view to be drawn again when triggered");
}

void CInstDrawInvalidateArea::Invalidate(int32_t passId)
{
    if (const platform::RectF* area = InputArea(*this, 1, passId))
    {
        m_area = m_hasRemembered ? UnionRectF(*area, m_remembered) : *area;
        m_hasRemembered = false;
    }
    if (CConnectorIn* input = GetInput(0))
        input->R2L_InvalidateViewArea(passId, m_area);
}

void CInstDrawInvalidateArea::OnDeferrableTrigger(int32_t passId)
{
    if (m_redrawPending.load(std::memory_order_relaxed))
        return;
    if (IsRedrawDeferred())
    {
        if (const platform::RectF* area = InputArea(*this, 1, passId))
        {
            m_remembered = *area;
            m_hasRemembered = true;
        }
    }
    RequestRedraw();
}
