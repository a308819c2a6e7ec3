#pragma once
// What a multi-line editor asks of the component it edits for: the checker, the font height,
// the colours, the context menu, and the notifications when the text changes and when an edit
// ends. Colours are ARGB; an alpha of 0 means that the editor keeps its default colour.

#include "editor/code/CodeSpan.h"

#include <cstdint>
#include <vector>

class CMultiLineEditor;
class CMultiLineStateData;

namespace platform
{
class PopupMenu;
}

// A checker that colours an editor's text: it refills the editor's line records, one per line.
class CMultiLineEditorParser
{
public:
    virtual ~CMultiLineEditorParser() = default;
    virtual void Parse(CMultiLineEditor& editor, std::vector<LineRecord>& lineSpans) = 0;
};

// The context menu resource the editors load by default; this build has none.
inline constexpr int32_t kMultiLineEditorMenuId = 3103;

class IMultiLineEditorOwner
{
public:
    virtual ~IMultiLineEditorOwner() = default;
    // The checker; none by default.
    virtual CMultiLineEditorParser* GetParser() { return nullptr; }
    // In pixels.
    virtual float GetFontHeight() = 0;
    // After every change of the text in the editing window.
    virtual void OnEditChanged() = 0;
    // When editing ends: the state the editor was given and the state it ends with.
    virtual void OnEditFinished(const CMultiLineStateData& oldState,
                                const CMultiLineStateData& newState) = 0;
    // The colour of one of the editor's colour indexes.
    virtual uint32_t GetColor(int index) = 0;
    // The colour of a checker style; by default none (transparent, the editor's own).
    virtual uint32_t GetFormatColor(int style, bool background);
    // Fills the context menu with the owner's entries, which the editor's own editing
    // commands follow; false when there is none to show. By default the menu resource above,
    // which this build does not have.
    virtual bool LoadContextMenu(platform::PopupMenu* menu);
    virtual void OnMenuCommand(int commandId) { (void)commandId; }
};
