#pragma once
// Undoable edits. An action records, when it is built, everything it needs to make its change,
// to reverse it and to make it again. Actions run in groups: the action the editor made first,
// then one counterpart for every synced copy of the edited module. Running a group goes through
// five phases, each finished for every action before the next begins: the change itself (0),
// the relinking that follows it (1), the refresh of the touched components (2), nothing (3),
// and the refresh of the engine and of the view (4).

#include "editor/schematic/InstHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInst;
class CLink;
class CSchematicCanvas;

// How a group runs: the first run, a run back, a run forward again after an undo.
enum ActionRunType : int
{
    kActionDo = 0,
    kActionUndo = 1,
    kActionRedo = 2,
};
constexpr int kActionPhaseCount = 5;

class CAction
{
public:
    CAction() = default;
    virtual ~CAction() = default;
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;

    // 1 schematic actions, 2 front-panel actions.
    virtual int GetKind() { return 0; }
    virtual std::string GetName() = 0;
    virtual void SetInvalid(bool invalid) { m_invalid = invalid; }
    virtual bool IsInvalid() { return m_invalid; }
    virtual bool IsObsolete() { return IsInvalid(); }
    virtual void Dispatch(int type, int phase) = 0;

    // Set by a do or redo, cleared by an undo: which held objects the action owns.
    bool IsApplied() const { return m_applied; }

protected:
    bool m_applied = false;
    bool m_invalid = false;
};

using CActionGroup = std::vector<std::unique_ptr<CAction>>;

// Runs the phases 0 to 4 over the group's actions, in group order.
void RunActionGroup(const CActionGroup& group, int type);
// The places of links in their modules' link lists (-1 for a link in none), and the links put
// back at those places: a link taken out and put back keeps its place in the saved schematic.
std::vector<int> GetLinkListPlaces(const std::vector<CLink*>& links);
void RestoreLinkListPlaces(const std::vector<CLink*>& links, const std::vector<int>& places);
// A connector of this data type takes part in the audio code (a stream type or Bus): edits of
// it rebuild the audio.
bool IsStreamOrBusType(int type);

class CSchematicAction : public CAction
{
public:
    // The edited module is the module the canvas shows.
    explicit CSchematicAction(CSchematicCanvas* canvas);

    int GetKind() override { return 1; }
    // Counterparts leave the engine refresh to the action the editor made.
    bool IsObsolete() override { return IsInvalid() || m_counterpartFlag != 0; }
    void Dispatch(int type, int phase) override;

    // The same edit for a synced copy: every recorded component replaced by the one at the same
    // path below the target module as below the source module. None by default.
    virtual std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                              const CInstHandle& target);
    virtual void SetFlags(uint8_t flags) { m_counterpartFlag = flags; }
    virtual uint8_t GetFlags() { return m_counterpartFlag; }
    // Whether the synced copies get counterparts.
    virtual bool AppliesToCopies() { return true; }
    // The edit concerns the module selected on its own, whose copies get counterparts.
    virtual bool UsesSelectedModule() { return false; }
    // A do leaves the window's edit state alone.
    virtual bool KeepsWindowState() { return false; }
    // Phase 4 rebuilds the audio code.
    virtual bool NeedsAudioRebuild() { return false; }
    virtual void Do() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Phase 1: wireless links and module pins.
    virtual bool RelinkAfterEdit(int type);
    // Phase 2: inputs read again, wireless ends triggered again.
    virtual void RefreshComponents(int type);

    CSchematicCanvas* GetCanvas() const { return m_canvas; }
    const CInstHandle& GetEditedModule() const { return m_editedModule; }

protected:
    uint8_t m_counterpartFlag = 0;
    CSchematicCanvas* m_canvas;
    CInstHandle m_editedModule;
};

// An edit of items on a front panel. Phase 4 also drops the cached previews of the panel view
// that shows the items and of every view that hosts it, counterparts included.
class CSchematicGuiAction : public CSchematicAction
{
public:
    explicit CSchematicGuiAction(CSchematicCanvas* canvas) : CSchematicAction(canvas) {}

    int GetKind() override { return 2; }
    void Dispatch(int type, int phase) override;
    CInst* GetPanelView() const { return m_panelView; }

protected:
    // The view that hosts the item, found through the item's first input; not owned.
    static CInst* FindHostView(CInst* item);

    CInst* m_panelView = nullptr;
};
