/*
 * Converts a panel item's rectangle between the item's own units and those of the edited panel,
 * and forwards its edge flags and module label. GetRect runs the view chain forwards with MapOut
 * and SetRect runs it backwards with MapIn; MoveGuiItems reads, shifts and writes back through
 * that pair, one item at a time.
 */
#include "editor/schematic/GuiItemHandle.h"

#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "primitives/gui/GuiItemTransform.h"

platform::RectF CGuiItemHandle::GetRect() const
{
    if (m_moduleGui == nullptr)
        return {};
    platform::RectF rect = m_moduleGui->GetPanelArea();
    for (IGuiItemTransform* transform : m_chain)
        rect = transform->MapOut(rect);
    return rect;
}

bool CGuiItemHandle::SetRect(const platform::RectF& rect) const
{
    if (m_moduleGui == nullptr)
        return false;
    platform::RectF inner = rect;
    // With views A then B in the chain, GetRect computes B(A(r)), so B has to be taken off first.
    for (auto transform = m_chain.rbegin(); transform != m_chain.rend(); ++transform)
        inner = (*transform)->MapIn(inner);
    return m_moduleGui->SetPanelArea(true, inner);
}

bool CGuiItemHandle::HasAlignmentFlag(uint8_t bits) const
{
    return m_moduleGui != nullptr && m_moduleGui->TestEdgeFlags(bits);
}

void CGuiItemHandle::SetAlignmentFlag(uint8_t bits, bool on) const
{
    if (m_moduleGui != nullptr)
        m_moduleGui->SetEdgeFlags(true, bits, on);
}

std::string CGuiItemHandle::GetModuleLabel() const
{
    if (m_moduleGui == nullptr || m_moduleGui->GetParent() == nullptr)
        return {};
    return m_moduleGui->GetParent()->GetLabel();
}

void MoveGuiItems(const std::vector<CGuiItemHandle>& items, platform::PointF offset)
{
    for (const CGuiItemHandle& item : items)
    {
        if (item.IsNull())
            continue;
        const platform::RectF rect = item.GetRect();
        item.SetRect({rect.X + offset.X, rect.Y + offset.Y, rect.Width, rect.Height});
    }
}
