#pragma once
// Edits of whole components: adding and deleting them, making a module of them, moving them.
// Components taken out of the schematic are not freed: the action holds them, puts the same
// objects back, and frees them only when it is destroyed while they are out.

#include "editor/support/undo/Action.h"
#include "platform/draw/Geometry.h"

#include <memory>
#include <string>
#include <vector>

// Components out of the schematic or in it, with the places their links had in the module
// link lists, so that putting them back restores the saved schematic exactly.
class CHeldItems
{
public:
    CHeldItems() = default;
    explicit CHeldItems(std::vector<CInstHandle> items) : m_items(std::move(items)) {}

    const std::vector<CInstHandle>& Get() const { return m_items; }
    std::vector<CInstHandle>& Get() { return m_items; }
    void TakeOut(CSchematicCanvas& canvas);
    void PutBack(CSchematicCanvas& canvas);
    void DeleteAll();

private:
    std::vector<CInstHandle> m_items;
    std::vector<CLink*> m_links;
    std::vector<int> m_linkPlaces;
};

class CSchematicActionAddItems : public CSchematicAction
{
public:
    // The components were placed into the module by the caller; they are taken out at once and
    // put back by the do.
    CSchematicActionAddItems(CSchematicCanvas* canvas, std::vector<CInstHandle> items);
    ~CSchematicActionAddItems() override;

    std::string GetName() override { return "Add Items"; }
    // Copies of the components in the synced copy, taken out at once likewise.
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    bool NeedsAudioRebuild() override;
    void Do() override;
    void Undo() override;
    void Redo() override;
    bool RelinkAfterEdit(int type) override;
    void RefreshComponents(int type) override;

private:
    CHeldItems m_items;
};

class CSchematicActionDeleteItems : public CSchematicAction
{
public:
    CSchematicActionDeleteItems(CSchematicCanvas* canvas, std::vector<CInstHandle> items);
    ~CSchematicActionDeleteItems() override;

    std::string GetName() override { return "Delete Items"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    bool NeedsAudioRebuild() override { return true; }
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    bool RelinkAfterEdit(int type) override;
    void RefreshComponents(int type) override;

private:
    CHeldItems m_items;
};

class CSchematicActionMakeModule : public CSchematicAction
{
public:
    // The components replaced are the canvas's selection.
    explicit CSchematicActionMakeModule(CSchematicCanvas* canvas);
    CSchematicActionMakeModule(CSchematicCanvas* canvas, std::vector<CInstHandle> replaced);
    ~CSchematicActionMakeModule() override;

    std::string GetName() override { return "Make Module"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    bool NeedsAudioRebuild() override { return true; }
    void Do() override;
    void Undo() override;
    // Puts back the module the do made.
    void Redo() override;
    bool RelinkAfterEdit(int type) override;
    void RefreshComponents(int type) override;

private:
    CHeldItems m_replaced;
    CHeldItems m_module;
};

class CSchematicActionMoveItems : public CSchematicAction
{
public:
    // The offset is in view pixels at the canvas's zoom now. It is kept in schematic units, so
    // an undo after a zoom change or with another module shown moves the items back exactly.
    CSchematicActionMoveItems(CSchematicCanvas* canvas, std::vector<CInstHandle> items,
                              platform::PointF offset);

    std::string GetName() override { return "Move Items"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    std::vector<CInstHandle> m_items;
    platform::PointF m_units;
};
