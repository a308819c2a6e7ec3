/*
 * Keeps done and undone action groups on two stacks, newest at the back. Undo and redo move a
 * group across first and then run it where it now lies. A push discards the undone stack before
 * its own group runs.
 */
#include "editor/support/undo/UndoList.h"

#include "editor/support/MainWindow.h"
#include "platform/ui/Window.h"

CUndoList::CUndoList(CAutoRecovery::SaveFunction saveRecovery) : m_recovery(std::move(saveRecovery))
{
}

bool CUndoList::AddActionGroup(CActionGroup& group)
{
    if (m_locked)
        return false;
    m_recovery.MarkChanged();
    // An empty group leaves both stacks as they are, yet still marks a change and notifies.
    if (!group.empty())
    {
        CAction* first = group.front().get();
        m_done.push_back(std::move(group));
        group.clear();
        DropRedoList();
        // Checked after the drop, which may clear the mark: push A, undo it, push B, and the mark
        // goes from A to null to B.
        if (m_mark == nullptr)
            m_mark = first;
        RunActionGroup(m_done.back(), kActionDo);
    }
    NotifyUndoListChanged();
    m_recovery.Schedule(false);
    return true;
}

void CUndoList::DropRedoList()
{
    for (const CActionGroup& group : m_redo)
        for (const std::unique_ptr<CAction>& action : group)
            if (m_mark == action.get())
                m_mark = nullptr;
    m_redo.clear();
}

bool CUndoList::Undo()
{
    if (!CanUndo())
        return false;
    m_redo.push_back(std::move(m_done.back()));
    m_done.pop_back();
    RunActionGroup(m_redo.back(), kActionUndo);
    NotifyUndoListChanged();
    return true;
}

bool CUndoList::Redo()
{
    if (!CanRedo())
        return false;
    m_done.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    RunActionGroup(m_done.back(), kActionRedo);
    NotifyUndoListChanged();
    return true;
}

std::string CUndoList::GetUndoName() const
{
    // front() needs no check, since AddActionGroup stores no empty group.
    return CanUndo() ? m_done.back().front()->GetName() : std::string();
}

std::string CUndoList::GetRedoName() const
{
    return CanRedo() ? m_redo.back().front()->GetName() : std::string();
}

void NotifyUndoListChanged()
{
    // The registered main window may have been closed while the thread kept it.
    platform::Window* main = GetMainWindow();
    if (main != nullptr && main->Exists())
        main->Notify(kUndoListChangedNotify, nullptr);
}
