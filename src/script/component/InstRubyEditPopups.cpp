// The popups that a script opens over its views: message boxes and drop lists, whose results
// go back to the script.

#include "editor/schematic/SchematicControlParent.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/schematic/widgets/EditorOwner.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/DropListItems.h"
#include "graph/InstCustom.h"
#include "graph/SchematicControlArea.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "primitives/gui/InstGuiDropList.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/component/InstRubyEdit.h"

#include <cmath>
#include <memory>

namespace
{

// Drop-list command ids: this base plus the item's number.
constexpr uint32_t kDropListCommandBase = CInstGuiDropList::kFirstCommand;

// Where an edit sits inside the pixel rectangle of its area.
constexpr float kEditInsetLeftTop = 1.5f;
constexpr float kEditInsetRightBottom = 0.5f;
constexpr uint32_t kScriptEditId = 1;

// After a modal wait: whether the component still exists and sits in its schematic.
bool IsStillShown(const CInstRubyEdit* component)
{
    return IsLiveScriptComponent(component) && !component->IsDetachedForCollection();
}

} // namespace

void CInstRubyEdit::ShowMessageBox(ScriptValue replyValue, const std::string& text,
                                   const std::string& caption, uint32_t style)
{
    if (!GetSynth())
        return;
    // The box waits for the user: the GUI thread shows it after its pass, holding no lock, and
    // the answer reaches the script in a pass of its own.
    platform::GuiThread::Get().PostOutsidePass(
        [this, replyValue, text, caption, style]
        {
            if (!IsStillShown(this))
                return;
            std::string answer = ShowScriptMessageBox(text, caption, style);
            platform::GuiThread::Get().Post(
                [this, replyValue, answer]
                {
                    // The component may have been deleted while the box waited for its answer.
                    if (!IsStillShown(this) || !HasCallback(ScriptCallback::MessageBoxFinished))
                        return;
                    // The reply value is the id, an Integer, which needs no keeping alive.
                    CScriptArg id;
                    id.SetValue(replyValue);
                    CScriptArg word;
                    word.SetString(answer);
                    RunMethod(GetScriptCallbackName(ScriptCallback::MessageBoxFinished),
                              {id, word});
                });
        });
}

void CInstRubyEdit::ShowDropList(int32_t viewInputIndex, int32_t id, float x, float y,
                                 const std::string& items, int32_t selectedIndex,
                                 const std::string& styleText, const std::vector<int32_t>& greyed)
{
    CSynth* engine = GetSynth();
    CConnectorIn* input = GetInput(viewInputIndex);
    if (!engine || !engine->m_schematicWnd || !input)
        return;
    m_dropListId = id;
    // The list opens in the window that hosts the input's view.
    CSchematicControlArea* area = input->R2L_GetWndArea(NewPassId(), {x, y, 0, 0}, 1.0f);
    ISchematicControlParent* host = area ? area->GetParent() : nullptr;
    if (!host)
        return;
    const platform::RectF place = area->GetRect();
    m_dropListText = items;
    CDropListItems parsed(items);
    platform::PopupMenu menu = CInstGuiDropList::BuildMenuForStyle(parsed, styleText);
    menu.CheckItem(kDropListCommandBase + static_cast<uint32_t>(selectedIndex), true);
    for (int32_t grey : greyed)
        menu.EnableItem(kDropListCommandBase + static_cast<uint32_t>(grey), false);
    const uint32_t chosen = CInstGuiDropList::TrackMenuAt(*host, place, menu);
    if (!IsStillShown(this))
        return;
    OnDropListResult(
        chosen >= kDropListCommandBase ? static_cast<int32_t>(chosen - kDropListCommandBase) : -1);
}

void CInstRubyEdit::CEditOwner::OnEditChanged(const std::string& text)
{
    if (m_component.m_creatingEdit || !m_component.HasCallback(ScriptCallback::EditChanged))
        return;
    m_component.RunMethod(GetScriptCallbackName(ScriptCallback::EditChanged),
                          {CScriptArg::OfInt(m_component.m_editId), CScriptArg::OfString(text)});
}

void CInstRubyEdit::CEditOwner::OnEditFinished(const std::string&, const std::string& finalText,
                                               bool, bool)
{
    if (m_component.m_creatingEdit)
        return;
    if (m_component.HasCallback(ScriptCallback::EditFinished))
        m_component.RunMethod(
            GetScriptCallbackName(ScriptCallback::EditFinished),
            {CScriptArg::OfInt(m_component.m_editId), CScriptArg::OfString(finalText)});
    if (CSynth* engine = m_component.GetSynth())
        engine->RequestRedraw(nullptr, nullptr, false);
}

bool CInstRubyEdit::OpenEdit(int32_t viewInputIndex, int32_t id, const float rect[4],
                             const std::string& text, const ScriptEditFont* font,
                             uint32_t textColour, uint32_t backgroundColour, bool multiLine,
                             bool password)
{
    CConnectorIn* input = GetInput(viewInputIndex);
    if (!input || !GetSynth())
        return false;
    // The edit opens in the window that hosts the input's view.
    CSchematicControlArea* area =
        input->R2L_GetWndArea(NewPassId(), {rect[0], rect[1], rect[2], rect[3]}, 1.0f);
    platform::Window* host = GetAreaHostWindow(area);
    if (!host)
        return false;
    if (!m_editOwner)
        m_editOwner = std::make_unique<CEditOwner>(*this);
    if (!m_edit)
        m_edit = std::make_unique<CEditAutoClose>(m_editOwner.get());
    // The open edit keeps reporting with its own id.
    if (m_edit->Exists())
        return false;
    m_editId = id;
    m_creatingEdit = true;
    const platform::RectF pixels = area->GetRect();
    const platform::WindowRect place{
        static_cast<int32_t>(std::lround(pixels.X + kEditInsetLeftTop)),
        static_cast<int32_t>(std::lround(pixels.Y + kEditInsetLeftTop)),
        static_cast<int32_t>(std::lround(pixels.X + pixels.Width - kEditInsetRightBottom)),
        static_cast<int32_t>(std::lround(pixels.Y + pixels.Height - kEditInsetRightBottom))};
    uint32_t style = platform::kWsChild | platform::kEsAutoHScroll;
    if (password)
        style |= platform::kEsPassword;
    else if (multiLine)
        style |= platform::kEsMultiline | platform::kEsAutoVScroll;
    bool made = m_edit->CreateEdit(style, place, host->GetHandle(), kScriptEditId);
    if (made)
    {
        // The engine's zoom at the view's scale, whatever window hosts the view.
        CSynth* engine = GetSynth();
        const float zoom = engine->m_rootContainer ? engine->m_rootContainer->m_zoom : 1.0f;
        if (font)
            m_edit->SetFontSpec(font->family, font->style,
                                (font->size + 0.25f) * zoom * area->GetScale());
        else
            m_edit->SetFontSpec("Arial", 0, 0);
        m_edit->SetTextColor(textColour);
        m_edit->SetBackgroundColor(backgroundColour);
        m_edit->SetText(text);
        m_edit->SetFocus();
        m_edit->SelectAll();
        m_edit->Show(true);
    }
    m_creatingEdit = false;
    return made;
}

void CInstRubyEdit::ShowEdit(int32_t viewInputIndex, int32_t id, const float rect[4],
                             const std::string& text, const ScriptEditFont* font,
                             uint32_t textColour, uint32_t backgroundColour, bool multiLine,
                             bool password)
{
    OpenEdit(viewInputIndex, id, rect, text, font, textColour, backgroundColour, multiLine,
             password);
}
