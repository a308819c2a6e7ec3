#pragma once
// A front-panel item as the schematic editor sees it: the module GUI that draws the item and
// the chain of views between it and the panel being edited, innermost first (empty when the
// item lies directly in that panel). A module GUI answers L2R_GetGuiItems with one handle for
// itself; each shifting or scaling view on the way back adds itself to the chain. Rectangles
// of the handle are in grid units of the edited panel; the item keeps its own in its parent's.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class CInstModuleGui;
class IGuiItemTransform;

class CGuiItemHandle
{
public:
    CGuiItemHandle() = default;
    explicit CGuiItemHandle(CInstModuleGui* moduleGui) : m_moduleGui(moduleGui) {}

    CInstModuleGui* GetModuleGui() const { return m_moduleGui; }
    bool IsNull() const { return m_moduleGui == nullptr; }
    const std::vector<IGuiItemTransform*>& GetChain() const { return m_chain; }
    // A view outside every transform already in the chain; not owned.
    void AddOuterTransform(IGuiItemTransform* transform) { m_chain.push_back(transform); }

    // The item's panel area mapped out through the chain, innermost first; all zero for the
    // null handle.
    platform::RectF GetRect() const;
    // The rectangle mapped in through the chain, outermost first, set as the item's panel area
    // with the panel refreshed; false when nothing changed or for the null handle.
    bool SetRect(const platform::RectF& rect) const;
    // The item's alignment flags (edge bits 1, 2, 4, 8) share a bit with the argument.
    bool HasAlignmentFlag(uint8_t bits) const;
    // Sets or clears alignment bits, the panel refreshed.
    void SetAlignmentFlag(uint8_t bits, bool on) const;
    // The label of the module that holds the item; empty without one.
    std::string GetModuleLabel() const;

private:
    CInstModuleGui* m_moduleGui = nullptr;
    std::vector<IGuiItemTransform*> m_chain;
};

// Moves each item's rectangle (in the edited panel's grid units) by the offset, each set on
// its own; null handles are skipped.
void MoveGuiItems(const std::vector<CGuiItemHandle>& items, platform::PointF offset);
