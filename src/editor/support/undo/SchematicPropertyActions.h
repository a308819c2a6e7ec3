#pragma once
// Edits of values: labels, connector names and types, component data, sync ids, body and
// front-panel sizes, and the panel states of modules. Each records the old value when it is
// built (or is given it); an undo applies the old value, a do and a redo the new one.

#include "editor/support/undo/Action.h"
#include "platform/draw/Geometry.h"

#include <memory>
#include <string>
#include <vector>

class CStateData;

// What the canvas remembers of the wireless component last labelled or typed.
struct WirelessMemory
{
    std::string label;
    int32_t type = 0;
};

class CSchematicActionRenameItem : public CSchematicAction
{
public:
    CSchematicActionRenameItem(CSchematicCanvas* canvas, const CInstHandle& component,
                               const std::string& label);

    std::string GetName() override { return "Rename Item"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    // A wireless component is matched again under the label it had before this run; the
    // inputs that a renamed wireless output now feeds send their values.
    bool RelinkAfterEdit(int type) override;
    void RefreshComponents(int type) override;

private:
    CInstHandle m_component;
    std::string m_newLabel;
    std::string m_oldLabel;
    WirelessMemory m_wireless;
};

class CSchematicActionRenameConnector : public CSchematicAction
{
public:
    CSchematicActionRenameConnector(CSchematicCanvas* canvas, const CInstHandle& component,
                                    int index, const std::string& label);

    std::string GetName() override { return "Rename Connector"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override { m_component.RenameConnector(m_index, m_newLabel); }
    void Undo() override { m_component.RenameConnector(m_index, m_oldLabel); }
    void Redo() override { Do(); }

private:
    CInstHandle m_component;
    int m_index;
    std::string m_newLabel;
    std::string m_oldLabel;
};

class CSchematicActionChangeConnectorType : public CSchematicAction
{
public:
    CSchematicActionChangeConnectorType(CSchematicCanvas* canvas, const CInstHandle& component,
                                        int index, int type);

    std::string GetName() override { return "Change Connector Type"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    bool NeedsAudioRebuild() override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    bool RelinkAfterEdit(int type) override;
    void RefreshComponents(int type) override;

private:
    CInstHandle m_component;
    int m_index;
    int m_newType;
    int m_oldType;
    WirelessMemory m_wireless;
};

class CSchematicActionChangeData : public CSchematicAction
{
public:
    // Takes both data objects; the audio flag asks phase 4 to rebuild the audio code.
    CSchematicActionChangeData(CSchematicCanvas* canvas, const CInstHandle& component,
                               std::unique_ptr<CStateData> oldData,
                               std::unique_ptr<CStateData> newData, bool audioRebuild);
    ~CSchematicActionChangeData() override;

    std::string GetName() override { return "Change Data"; }
    // None for a copy whose component is missing or of another type.
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    bool NeedsAudioRebuild() override { return m_audioRebuild; }
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CInstHandle m_component;
    std::unique_ptr<CStateData> m_oldData;
    std::unique_ptr<CStateData> m_newData;
    bool m_audioRebuild;
};

class CSchematicActionChangeSync : public CSchematicAction
{
public:
    CSchematicActionChangeSync(CSchematicCanvas* canvas, const std::vector<CInstHandle>& modules,
                               int16_t id, bool keepWindowState);

    std::string GetName() override { return "Change Sync"; }
    // A sync change is never repeated in synced copies.
    bool AppliesToCopies() override { return false; }
    bool KeepsWindowState() override { return m_keepWindowState; }
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    std::vector<CInstHandle> m_modules;
    std::vector<int16_t> m_oldIds;
    int16_t m_id;
    bool m_keepWindowState;
};

class CSchematicActionResizeItem : public CSchematicAction
{
public:
    // Sizes in grid units.
    CSchematicActionResizeItem(CSchematicCanvas* canvas, const CInstHandle& component,
                               platform::PointF oldSize, platform::PointF newSize);

    std::string GetName() override { return "Resize Item"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CInstHandle m_component;
    platform::PointF m_oldSize;
    platform::PointF m_newSize;
};

class CSchematicActionResizeFrontPanel : public CSchematicAction
{
public:
    // Rectangles in view pixels at the canvas's zoom when the action is built; that zoom is
    // kept, so an undo after a zoom change restores the same panel.
    CSchematicActionResizeFrontPanel(CSchematicCanvas* canvas, const CInstHandle& module,
                                     const platform::RectF& oldRect,
                                     const platform::RectF& newRect);

    std::string GetName() override { return "Resize Front Panel"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CInstHandle m_module;
    platform::RectF m_oldRect;
    platform::RectF m_newRect;
    float m_zoom;
};

// The front panel or the properties panel of a module switched on or off, or a property
// component put into its module's properties panel or taken out of it.
class CSchematicActionChangeFrontPanelState : public CSchematicAction
{
public:
    CSchematicActionChangeFrontPanelState(CSchematicCanvas* canvas, const CInstHandle& module,
                                          bool oldState, bool newState);

    std::string GetName() override { return "Change Front-Panel State"; }
    bool UsesSelectedModule() override { return true; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override { m_module.ToggleFrontPanel(); }
    void Undo() override { m_module.ToggleFrontPanel(); }
    void Redo() override { Do(); }
    bool RelinkAfterEdit(int type) override;

private:
    CInstHandle m_module;
    bool m_oldState;
    bool m_newState;
};

class CSchematicActionChangePropertyPanelState : public CSchematicAction
{
public:
    CSchematicActionChangePropertyPanelState(CSchematicCanvas* canvas, const CInstHandle& module,
                                             bool oldState, bool newState);

    std::string GetName() override { return "Change Property-Panel State"; }
    bool UsesSelectedModule() override { return true; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override { m_module.TogglePropertyPanel(); }
    void Redo() override { Do(); }
    bool RelinkAfterEdit(int type) override;

private:
    CInstHandle m_module;
    bool m_oldState;
    bool m_newState;
};

class CSchematicActionMakeProperty : public CSchematicAction
{
public:
    CSchematicActionMakeProperty(CSchematicCanvas* canvas, const CInstHandle& component);

    std::string GetName() override { return "Make Property"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    // Each run toggles.
    void Do() override { m_component.RefreshPropertyItem(); }
    void Undo() override { m_component.RefreshPropertyItem(); }
    void Redo() override { Do(); }

private:
    CInstHandle m_component;
};
