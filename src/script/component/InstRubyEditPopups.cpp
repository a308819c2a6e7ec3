// The popups that a script opens over its views: message boxes and drop lists, whose results
// go back to the script.

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/schematic/widgets/EditorOwner.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/DropListItems.h"
#include "graph/SchematicControlArea.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowBackend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/component/InstRubyEdit.h"

#include <cctype>
#include <cmath>
#include <memory>

namespace
{

// Drop-list command ids: this base plus the item's number.
constexpr uint32_t kDropListCommandBase = 63000;

// The row height of the platform's menus, in pixels.
constexpr int32_t kMenuRowHeight = 20;
// Where an edit sits inside the pixel rectangle of its area.
constexpr float kEditInsetLeftTop = 1.5f;
constexpr float kEditInsetRightBottom = 0.5f;
constexpr uint32_t kScriptEditId = 1;

// Items per column: by default the screen's height in menu rows when the list is taller than
// the screen; "Scroll" never; a leading number (other than in "AutoCol") that many.
int32_t RowsPerColumn(const std::string& options, size_t itemCount)
{
    if (options == "Scroll")
        return 0;
    if (options != "AutoCol" && !options.empty() &&
        std::isdigit(static_cast<unsigned char>(options[0])))
    {
        int32_t rows = 0;
        for (char c : options)
        {
            if (!std::isdigit(static_cast<unsigned char>(c)) || rows > 100000)
                break;
            rows = rows * 10 + (c - '0');
        }
        if (rows > 0)
            return rows;
    }
    const platform::WindowRect screen = platform::WindowSystem::Get().GetBackend().GetScreenRect();
    const int64_t height = screen.bottom - screen.top;
    if (kMenuRowHeight * (static_cast<int64_t>(itemCount) + 1) <= height)
        return 0;
    return static_cast<int32_t>(height / kMenuRowHeight - 1);
}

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
    std::string answer = ShowScriptMessageBox(text, caption, style);
    // The component may have been deleted while the box waited for its answer.
    if (!IsStillShown(this) || !HasCallback(ScriptCallback::MessageBoxFinished))
        return;
    // The reply value is the id, an Integer, which needs no keeping alive.
    CScriptArg id;
    id.SetValue(replyValue);
    CScriptArg word;
    word.SetString(answer);
    RunMethod(GetScriptCallbackName(ScriptCallback::MessageBoxFinished), {id, word});
}

namespace
{

std::shared_ptr<platform::PopupMenu> BuildScriptDropListMenu(const CDropListItems& items,
                                                             int32_t checked,
                                                             const std::vector<int32_t>& greyed,
                                                             int32_t rowsPerColumn)
{
    auto root = std::make_shared<platform::PopupMenu>();
    std::vector<std::shared_ptr<platform::PopupMenu>> menus{root};
    std::vector<int32_t> counts{0};
    const std::vector<CDropListItem>& list = items.GetItems();
    int32_t number = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const CDropListItem& item = list[i];
        while (menus.size() > static_cast<size_t>(item.level) + 1 && menus.size() > 1)
        {
            menus.pop_back();
            counts.pop_back();
        }
        platform::PopupMenu& menu = *menus.back();
        uint32_t flags = 0;
        if (rowsPerColumn > 0 && counts.back() > 0 && counts.back() % rowsPerColumn == 0)
            flags |= platform::kMfMenuBarBreak;
        ++counts.back();
        bool opens = i + 1 < list.size() && list[i + 1].level > item.level;
        if (opens)
        {
            auto sub = std::make_shared<platform::PopupMenu>();
            menu.AppendSubMenu(flags, sub, item.text);
            menus.push_back(sub);
            counts.push_back(0);
            continue;
        }
        if (item.text == kDropListSeparator)
            flags |= platform::kMfSeparator;
        if (number == checked)
            flags |= platform::kMfChecked;
        for (int32_t grey : greyed)
            if (grey == number)
                flags |= platform::kMfGrayed;
        menu.AppendItem(flags, kDropListCommandBase + static_cast<uint32_t>(number), item.text);
        ++number;
    }
    return root;
}

} // namespace

void CInstRubyEdit::ShowDropList(int32_t viewInputIndex, int32_t id, float x, float y,
                                 const std::string& items, int32_t selectedIndex,
                                 const std::string& styleText, const std::vector<int32_t>& greyed)
{
    CSynth* engine = GetSynth();
    CConnectorIn* input = GetInput(viewInputIndex);
    if (!engine || !engine->m_schematicWnd || !input)
        return;
    m_dropListId = id;
    CSchematicControlArea* area = input->R2L_GetWndArea(NewPassId(), {x, y, 0, 0}, 1.0f);
    if (!area)
        return;
    m_dropListText = items;
    CDropListItems parsed(items);
    std::shared_ptr<platform::PopupMenu> menu = BuildScriptDropListMenu(
        parsed, selectedIndex, greyed, RowsPerColumn(styleText, parsed.GetItems().size()));
    const platform::RectF place = area->GetRect();
    platform::Window& window = *engine->m_schematicWnd;
    const platform::WindowPoint point = window.ClientToScreen(
        {static_cast<int32_t>(place.X + 0.5f), static_cast<int32_t>(place.Y + 0.5f)});
    uint32_t chosen =
        platform::TrackPopupMenu(*menu, platform::kTpmReturnCmd, point, window.GetHandle());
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
    CSynth* engine = GetSynth();
    if (!input || !engine || !engine->m_schematicWnd)
        return false;
    CSchematicControlArea* area =
        input->R2L_GetWndArea(NewPassId(), {rect[0], rect[1], rect[2], rect[3]}, 1.0f);
    if (!area)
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
    bool made =
        m_edit->CreateEdit(style, place, engine->m_schematicWnd->GetHandle(), kScriptEditId);
    if (made)
    {
        // Pixels per view unit, from the area the view gave.
        const float zoom = rect[2] > 0 ? pixels.Width / rect[2] : 1.0f;
        if (font)
            m_edit->SetFontSpec(font->family, font->style, (font->size + 0.25f) * zoom);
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
