#pragma once
// A front-panel item as the schematic editor sees it: the module GUI that draws the item and
// the chain of views that enclose it. A module GUI answers L2R_GetGuiItems with one handle for
// itself and an empty chain. Rectangles are in grid units of the panel the item lies in; the
// views of the chain do not move or scale what they enclose yet, so the item's own panel area
// is its rectangle.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <vector>

class CInst;
class CInstModuleGui;

class CGuiItemHandle
{
public:
    CGuiItemHandle() = default;
    explicit CGuiItemHandle(CInstModuleGui* moduleGui) : m_moduleGui(moduleGui) {}

    CInstModuleGui* GetModuleGui() const { return m_moduleGui; }
    bool IsNull() const { return m_moduleGui == nullptr; }
    const std::vector<CInst*>& GetViewChain() const { return m_viewChain; }

    // The item's panel area; all zero for the null handle.
    platform::RectF GetRect() const;
    // Sets the panel area with the panel refreshed; false when nothing changed.
    bool SetRect(const platform::RectF& rect) const;
    // The item's alignment flags (edge bits 1, 2, 4, 8) share a bit with the argument.
    bool HasAlignmentFlag(uint8_t bits) const;
    // Sets or clears alignment bits, the panel refreshed.
    void SetAlignmentFlag(uint8_t bits, bool on) const;

private:
    CInstModuleGui* m_moduleGui = nullptr;
    // The enclosing views, outermost first; not owned.
    std::vector<CInst*> m_viewChain;
};

// Moves each item's rectangle by the offset (grid units); null handles are skipped.
void MoveGuiItems(const std::vector<CGuiItemHandle>& items, platform::PointF offset);
