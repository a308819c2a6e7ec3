#pragma once
// Edits of the items of a front panel: moving items, resizing one, switching one of its
// alignment flags. Rectangles are in grid units of the panel the item lies in.

#include "editor/schematic/GuiItemHandle.h"
#include "editor/support/undo/Action.h"
#include "platform/draw/Geometry.h"

#include <memory>
#include <string>
#include <vector>

class CSchematicGuiActionMoveItems : public CSchematicGuiAction
{
public:
    // The offset is in view pixels at the canvas's zoom now; it is kept in grid units, so an
    // undo after a zoom change moves the items back exactly.
    CSchematicGuiActionMoveItems(CSchematicCanvas* canvas, std::vector<CGuiItemHandle> items,
                                 platform::PointF offset);

    std::string GetName() override { return "Move GUI Items"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    std::vector<CGuiItemHandle> m_items;
    platform::PointF m_units;
};

class CSchematicGuiActionResizeItem : public CSchematicGuiAction
{
public:
    CSchematicGuiActionResizeItem(CSchematicCanvas* canvas, const CGuiItemHandle& item,
                                  const platform::RectF& rect);

    std::string GetName() override { return "Resize GUI-Item"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CGuiItemHandle m_item;
    platform::RectF m_newRect;
    platform::RectF m_oldRect;
};

class CSchematicGuiActionChangeItemAlignment : public CSchematicGuiAction
{
public:
    CSchematicGuiActionChangeItemAlignment(CSchematicCanvas* canvas, const CGuiItemHandle& item,
                                           uint8_t flag, bool state);

    std::string GetName() override { return "Change GUI-Item Alignment"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CGuiItemHandle m_item;
    uint8_t m_flag;
    bool m_newState;
    bool m_oldState;
};
