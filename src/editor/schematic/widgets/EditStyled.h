#pragma once
// An edit control with colours and a font chosen by the code that opens it, the editing
// context menu (Undo, Cut, Copy, Paste, Delete, Select All) with its enabling rules, and
// Ctrl+Backspace deleting the word before the caret.

#include "platform/ui/EditControl.h"
#include "platform/ui/PopupMenu.h"

#include <cstdint>
#include <string>

class CEditStyled : public platform::EditControl
{
public:
    // The context menu's commands.
    static constexpr uint32_t kMenuId = 5100;
    static constexpr uint32_t kCommandUndo = 5101;
    static constexpr uint32_t kCommandCut = 5102;
    static constexpr uint32_t kCommandCopy = 5103;
    static constexpr uint32_t kCommandPaste = 5104;
    static constexpr uint32_t kCommandClear = 5105;
    static constexpr uint32_t kCommandSelectAll = 5106;

    CEditStyled() = default;

    // ARGB; red, green and blue are used.
    void SetBackgroundColor(uint32_t argb);
    void SetTextColor(uint32_t argb);
    // style: 1 bold, 2 italic, else normal; height in pixels, 0 for the client height.
    void SetFontSpec(const std::string& face, int32_t style, float height);

    // The context menu at a screen point; (-1, -1) for the centre of the edit.
    virtual void ShowContextMenu(platform::WindowPoint screenPoint);
    // Grey or enabled, by the rules below, for every command of the menu.
    virtual void UpdatePopupMenu(platform::PopupMenu& menu);
    // The menu 5100 as the resources hold it.
    static platform::PopupMenu LoadContextMenu();

    virtual void EditUndo() { Undo(); }
    virtual void EditCut() { Cut(); }
    virtual void EditCopy() { Copy(); }
    virtual void EditPaste() { Paste(); }
    virtual void EditClear() { Clear(); }
    virtual void EditSelectAll() { SelectAll(); }
    virtual bool UpdateEditUndo() const { return GetModel().CanUndo(); }
    virtual bool UpdateEditCut() const;
    virtual bool UpdateEditCopy() const { return GetModel().HasSelection(); }
    virtual bool UpdateEditPaste() const { return GetModel().CanPaste(); }
    // The cut rule.
    virtual bool UpdateEditClear() const { return UpdateEditCut(); }
    virtual bool UpdateEditSelectAll() const { return GetModel().CanSelectAll(); }

protected:
    bool OnCommand(uint32_t id, uint32_t code) override;
    void OnRButtonUp(uint32_t flags, platform::WindowPoint point) override;
    void OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags) override;
};
