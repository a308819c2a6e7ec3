#pragma once
// Link edits: a link added between two connectors, one deleted, and the newest link of an
// input moved to another input (or, on the same input, to the front of its link order). A
// link taken out is held by the action and put back as the same object.

#include "editor/schematic/LinkHandle.h"
#include "editor/schematic/LinkRef.h"
#include "editor/support/undo/Action.h"

#include <memory>
#include <vector>

class CLink;
class CStateData;

// Phase work shared by the add and delete actions.
class CSchematicLinkAction : public CSchematicAction
{
public:
    CSchematicLinkAction(CSchematicCanvas* canvas, const CLinkRef& link);
    // A wireless end relinks its partners with the type it had before this run.
    bool RelinkAfterEdit(int type) override;
    // Wireless ends send their values again.
    void RefreshComponents(int type) override;

protected:
    CLinkRef m_link;
    int m_inTypeBefore;
    int m_inTypeAfter = 0;
    int m_outTypeBefore;
    int m_outTypeAfter = 0;
    CLink* m_heldLink = nullptr;
    // The held link's place in its module's link list.
    std::vector<int> m_heldPlace;
};

class CSchematicActionAddLink : public CSchematicLinkAction
{
public:
    // A quiet link refreshes nothing in phase 4. The data of an edit component at the input is
    // kept, to be given back by an undo.
    CSchematicActionAddLink(CSchematicCanvas* canvas, const CLinkRef& link, bool quiet);
    ~CSchematicActionAddLink() override;

    std::string GetName() override { return "Add Link"; }
    bool IsObsolete() override { return CSchematicAction::IsObsolete() || m_quiet; }
    bool NeedsAudioRebuild() override;
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override;

private:
    bool m_quiet;
    std::unique_ptr<CStateData> m_savedData;
};

class CSchematicActionDeleteLink : public CSchematicLinkAction
{
public:
    CSchematicActionDeleteLink(CSchematicCanvas* canvas, const CLinkRef& link);
    ~CSchematicActionDeleteLink() override;

    std::string GetName() override { return "Delete Link"; }
    bool NeedsAudioRebuild() override;
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
};

class CSchematicActionMoveLink : public CSchematicAction
{
public:
    CSchematicActionMoveLink(CSchematicCanvas* canvas, const CInstHandle& source, int sourceIndex,
                             const CInstHandle& target, int targetIndex);

    std::string GetName() override { return "Move Link"; }
    bool NeedsAudioRebuild() override;
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }
    bool RelinkAfterEdit(int type) override;
    void RefreshComponents(int type) override;

private:
    bool IsSameInput() const;

    CInstHandle m_source;
    CInstHandle m_target;
    int m_sourceIndex;
    int m_targetIndex;
    // The moved link and its place in its module's link list before the move.
    CLink* m_moved = nullptr;
    std::vector<int> m_movedPlace;
};

// The bend points of a link replaced. The points are in view pixels at the canvas's zoom when
// the action is built; that zoom serves both directions.
class CSchematicActionChangeLinkPoints : public CSchematicAction
{
public:
    CSchematicActionChangeLinkPoints(CSchematicCanvas* canvas, const CLinkHandle& link,
                                     std::vector<platform::PointF> oldPoints,
                                     std::vector<platform::PointF> newPoints);

    std::string GetName() override { return "Change Link Points"; }
    // The link of the copy that joins the mapped ends, with the same points.
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override { m_link.SetPoints(m_newPoints, m_zoom); }
    void Undo() override { m_link.SetPoints(m_oldPoints, m_zoom); }
    void Redo() override { Do(); }

private:
    CLinkHandle m_link;
    std::vector<platform::PointF> m_oldPoints;
    std::vector<platform::PointF> m_newPoints;
    float m_zoom;
};
