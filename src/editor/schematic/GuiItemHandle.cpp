#include "editor/schematic/GuiItemHandle.h"

#include "graph/InstModuleGui.h"

platform::RectF CGuiItemHandle::GetRect() const
{
    return m_moduleGui != nullptr ? m_moduleGui->GetPanelArea() : platform::RectF();
}

bool CGuiItemHandle::SetRect(const platform::RectF& rect) const
{
    return m_moduleGui != nullptr && m_moduleGui->SetPanelArea(true, rect);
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
