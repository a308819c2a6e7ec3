#pragma once
// What the canvas's painting files share: the content draw flags of the canvas and the
// choices every render makes the same way. Only the canvas includes it.

#include "editor/schematic/InstHandle.h"
#include "engine/Preferences.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"

#include <cstdint>
#include <vector>

namespace canvas_drawing
{

// Content draw flags of the canvas.
inline constexpr uint32_t kDrawCanvas = 1;
inline constexpr uint32_t kDrawSingleItem = 256;
// Text alignments: near, centre, far.
inline constexpr int kAlignNear = 0;
inline constexpr int kAlignCentre = 1;
inline constexpr int kAlignFar = 2;

// The grid, the links and the selection show only while editing.
inline bool ShowsSchematic()
{
    return IsEditingRunMode();
}

inline uint32_t LinksOrder()
{
    return GetPreferences().m_linksOnTop ? CModuleContent::kDrawComponentsBeneathLinks : 0;
}

inline std::vector<CInst*> ComponentsOf(const std::vector<CInstHandle>& items)
{
    std::vector<CInst*> components;
    components.reserve(items.size());
    for (const CInstHandle& item : items)
        if (!item.IsNull())
            components.push_back(item.Get());
    return components;
}

} // namespace canvas_drawing
