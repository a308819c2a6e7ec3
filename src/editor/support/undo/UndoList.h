#pragma once
// The engine's undo list: the groups of actions done, in push order, and those undone that can
// be run forward again. A push records a group and runs it, drops the redo list and tells the
// main window (notification 99006); the auto-recovery scheduler hears of every push. While the
// list is locked nothing is pushed, undone or redone.

#include "editor/support/undo/Action.h"
#include "editor/support/undo/AutoRecovery.h"

#include <cstdint>
#include <vector>

// The notification code the main window receives when the undo list changed.
constexpr uint32_t kUndoListChangedNotify = 99006;

class CUndoList
{
public:
    // The recovery scheduler saves through the function (see CAutoRecovery).
    explicit CUndoList(CAutoRecovery::SaveFunction saveRecovery);
    CUndoList(const CUndoList&) = delete;
    CUndoList& operator=(const CUndoList&) = delete;

    // Records and runs the group; false (and the group stays the caller's, unrun) while locked.
    bool AddActionGroup(CActionGroup& group);
    // Runs the newest done group back (type 1) and moves it to the redo list; false when there
    // is none or the list is locked.
    bool Undo();
    // Runs the newest undone group forward (type 2) and moves it back; false likewise.
    bool Redo();
    bool CanUndo() const { return !m_locked && !m_done.empty(); }
    bool CanRedo() const { return !m_locked && !m_redo.empty(); }
    // The display names of the groups that Undo and Redo would run; empty for none.
    std::string GetUndoName() const;
    std::string GetRedoName() const;

    void SetLocked(bool locked) { m_locked = locked; }
    bool IsLocked() const { return m_locked; }
    // The first action of the first group pushed since the mark was last cleared; cleared
    // when the redo list drops the action it names.
    CAction* GetMark() const { return m_mark; }
    void ClearMark() { m_mark = nullptr; }
    CAutoRecovery& GetRecovery() { return m_recovery; }

private:
    void DropRedoList();

    CAutoRecovery m_recovery;
    CAction* m_mark = nullptr;
    std::vector<CActionGroup> m_done;
    std::vector<CActionGroup> m_redo;
    bool m_locked = false;
};

// Tells the main window, when there is one, that the undo list changed.
void NotifyUndoListChanged();
