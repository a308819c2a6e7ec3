/*
 * Draws the selected entry of a text list in a view area and opens a list window there to choose
 * another. The selection is held as text, not as an index, so it survives a new item list that
 * still contains it. A press runs OpenList and then captures the view; a pick comes back through
 * OnListChoice, which stores the text and fires the outputs, and OnListClosed releases the
 * capture. Triggers store a new selection or item list first and then call RefreshOpenList, so
 * that an open window follows the stored state.
 */
#include "primitives/gui/InstGuiPopupList.h"

#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/SchematicControlArea.h"
#include "platform/Archive.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/PanelRefresh.h"
#include "primitives/gui/draw/TextDrawing.h"

#include <algorithm>
#include <mutex>

namespace
{

constexpr const char* kListFace = "Arial";
constexpr uint32_t kListText = 0xFF000000;
constexpr uint32_t kListBackground = 0xFFFFFFFF;
constexpr int32_t kBoxPart = 0;

// The face and style of the font at the input; Arial and regular without one.
void FontOfInput(CInst& component, int32_t passId, std::string& face, int32_t& style)
{
    // Defaults go in first, so that a missing input or a null font still leaves a usable face and
    // style.
    face = kListFace;
    style = platform::FontStyleRegular;
    CConnectorIn* input = component.GetInput(2);
    if (const platform::Font* font = input != nullptr ? input->R2L_GetFont(passId, 1.0f) : nullptr)
    {
        // A font without a family name keeps Arial but still passes on its style.
        if (!font->GetFamily().GetFamilyName().empty())
            face = font->GetFamily().GetFamilyName();
        style = font->GetStyle();
    }
}

} // namespace

// Both shared pointers start on empty objects, because Items() and Selected() are dereferenced
// without a null check.
CInstGuiPopupList::CInstGuiPopupList(CInstCustom* parent, platform::PointF position)
    : CInstViewAreaControl(kTypeId, parent, position, kBoxPart),
      m_selected(std::make_shared<const std::string>()),
      m_items(std::make_shared<const ItemList>()),
      m_self(std::make_shared<CInstGuiPopupList*>(this))
{
    RegisterForUpdateAfterLoad();
}

CInstGuiPopupList::~CInstGuiPopupList()
{
    // Once m_self is reset, the weak pointer in a refresh still waiting on the GUI thread no
    // longer locks, and that refresh does nothing.
    std::lock_guard<RankedMutex> lock(platform::GuiThread::Get().GetGuiMutex());
    m_self.reset();
}

std::string CInstGuiPopupList::GetName()
{
    return ComponentText(22401, "Popup List");
}

std::string CInstGuiPopupList::GetHelpText()
{
    return ComponentText(22402, "A selection box that opens a list of entries.");
}

void CInstGuiPopupList::Load(platform::Archive& archive, int)
{
    // The text is taken unchecked; the next ReadItems replaces it if it is not among the items.
    SetSelected(archive.ReadString());
}

void CInstGuiPopupList::Save(platform::Archive& archive)
{
    archive.WriteString(*Selected());
}

void CInstGuiPopupList::UpdateOutputs()
{
    ReadItems(NewPassId());
}

// The position is searched for on each request. With items A, B, A the text A answers 0 even if
// the third row was picked, and 0 also stands for a text not found.
int32_t CInstGuiPopupList::R2L_GetInt(int32_t, int index)
{
    if (index != 2)
        return 0;
    const std::shared_ptr<const ItemList> items = Items();
    const std::shared_ptr<const std::string> selected = Selected();
    const auto found = std::find(items->begin(), items->end(), *selected);
    return found != items->end() ? int32_t(found - items->begin()) : 0;
}

std::string CInstGuiPopupList::R2L_GetString(int32_t, int index)
{
    return index == 1 ? *Selected() : std::string();
}

void CInstGuiPopupList::SetSelected(std::string text)
{
    m_selected.store(std::make_shared<const std::string>(std::move(text)));
}

// Builds the new list aside and publishes it whole. A selection missing from it falls back to the
// first item, or to an empty text when there are none: with B selected, new items A, C select A.
// No output fires here.
void CInstGuiPopupList::ReadItems(int32_t passId)
{
    auto items = std::make_shared<ItemList>();
    SplitString(WithCrLfLineBreaks(InputString(*this, 5, passId)), *items, ",", true, true);
    if (std::find(items->begin(), items->end(), *Selected()) == items->end())
        SetSelected(items->empty() ? std::string() : items->front());
    m_items.store(std::move(items));
    RefreshOpenList();
}

void CInstGuiPopupList::RefreshOpenList()
{
    platform::GuiThread& gui = platform::GuiThread::Get();
    // A thread without the GUI lock posts the refresh instead of waiting for the lock.
    if (gui.GetGuiMutex().IsHeldByThisThread())
    {
        RefreshOpenListLocked();
        return;
    }
    gui.Post(
        [self = std::weak_ptr<CInstGuiPopupList*>(m_self)]
        {
            if (std::shared_ptr<CInstGuiPopupList*> component = self.lock())
                (*component)->RefreshOpenListLocked();
        });
}

void CInstGuiPopupList::RefreshOpenListLocked()
{
    // A closed list needs no update, since OpenList hands over items and selection at each
    // opening.
    if (!m_list.Exists())
        return;
    // The state is read when the refresh runs, not when it was posted, so a late one shows the
    // newest items.
    const std::shared_ptr<const ItemList> items = Items();
    const auto found = std::find(items->begin(), items->end(), *Selected());
    m_list.SetItems(*items);
    m_list.SetCurrent(found != items->end() ? int32_t(found - items->begin()) : -1);
    m_list.Invalidate(false);
}

void CInstGuiPopupList::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 5)
    {
        ReadItems(passId);
    }
    else if (index == 7 && IsInputConnected(*this, 7))
    {
        // An index outside the list leaves the selection alone: with three items 0 to 2 select,
        // while -1 and 3 are ignored. The sign test must come before the cast to size_t. Unlike a
        // pick in the window, this fires no output.
        const int32_t wanted = InputInt(*this, 7, passId);
        const std::shared_ptr<const ItemList> items = Items();
        if (wanted >= 0 && size_t(wanted) < items->size())
        {
            SetSelected((*items)[size_t(wanted)]);
            RefreshOpenList();
        }
    }
}

void CInstGuiPopupList::OnAreaPress(int32_t passId)
{
    // The view is captured only while a list is open: only its closing clears the capture.
    if (!OpenList(passId))
        return;
    if (CConnectorIn* view = GetInput(0))
        view->R2L_SetView(passId);
}

void CInstGuiPopupList::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                                 platform::PointF origin, float zoom, const platform::RectF& clip,
                                 uint32_t flags, int)
{
    // Without an area the draw is not relayed either; with one it is relayed even when there is no
    // graphics.
    const platform::RectF* area = InputArea(*this, 1, passId);
    if (area == nullptr)
        return;
    if (graphics != nullptr)
    {
        // Scales the area to pixels and lowers its top by an eighth of the zoom while the bottom
        // stays. At zoom 8 and origin 0, Y 2 and height 3 give top 17 and height 23, so the bottom
        // is still 40.
        const platform::RectF rect{area->X * zoom - origin.X, area->Y * zoom - origin.Y + zoom / 8,
                                   area->Width * zoom, area->Height * zoom - zoom / 8};
        std::string face;
        int32_t style = 0;
        FontOfInput(*this, passId, face, style);
        // The size follows the box, not the input's font: a height of 23 at zoom 8 gives 23 - 4 +
        // 1 = 20 pixels.
        const platform::Font font(face, rect.Height - zoom / 2 + zoom / 8, style,
                                  platform::Unit::Pixel);
        platform::StringFormat format;
        format.SetAlignment(platform::StringAlignment::Near);
        format.SetLineAlignment(platform::StringAlignment::Center);
        SetTabStopWidth(format, &font, 4);
        const platform::SolidBrush brush(platform::Color(InputColour(*this, 3, passId, kListText)));
        graphics->DrawString(*Selected(), &font, rect, &format, &brush);
    }
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

bool CInstGuiPopupList::OpenList(int32_t passId)
{
    const platform::RectF* area = InputArea(*this, 1, passId);
    // A list already open counts as success, whatever the area input now says.
    if (m_list.Exists())
        return true;
    if (GetSynth() == nullptr || area == nullptr)
        return false;
    // The list lies over the window that hosts the view, where the view's window area is.
    CSchematicControlArea* control = nullptr;
    platform::Window* window = HostWindow(passId, *area, control);
    if (window == nullptr)
        return false;
    std::string face;
    int32_t style = 0;
    FontOfInput(*this, passId, face, style);
    m_list.SetColours(InputColour(*this, 3, passId, kListText),
                      InputColour(*this, 4, passId, kListBackground));
    // A connected row count is raised to at least 1, so the list cannot be asked for no rows.
    m_list.SetRequestedRows(IsInputConnected(*this, 6) ? std::max(1, InputInt(*this, 6, passId))
                                                       : kDefaultRows);
    const platform::RectF pixels = control->GetRect();
    // Rounds to whole pixels, with the top and bottom edges one pixel inwards. X 10, Y 20, width
    // 100 and height 16 give left 10, top 21, right 111 and bottom 35.
    const platform::WindowRect box{int32_t(pixels.X), int32_t(pixels.Y + 0.5f) + 1,
                                   int32_t(pixels.X + pixels.Width) + 1,
                                   int32_t(pixels.Y + pixels.Height + 0.5f) - 1};

    const std::shared_ptr<const ItemList> items = Items();
    m_list.SetItems(*items);
    const auto found = std::find(items->begin(), items->end(), *Selected());
    const int32_t itemCount = int32_t(items->size());
    const int32_t visible = std::min(itemCount, m_list.GetRequestedRows());
    if (found != items->end())
    {
        const int32_t current = int32_t(found - items->begin());
        m_list.SetCurrent(current);
        // Puts the current entry near the middle without scrolling past either end. With 20 items
        // and 8 rows, entry 10 starts the view at 6, entry 1 at 0 and entry 18 at 12. The inner
        // max keeps the upper bound from going below the lower one, which clamp requires.
        m_list.SetFirstVisible(
            std::clamp(current - visible / 2, 0, std::max(0, itemCount - visible)));
    }
    else
    {
        m_list.SetCurrent(-1);
        m_list.SetFirstVisible(0);
    }
    m_list.Open(window->GetHandle(), box, face, style);
    // Asks whether the window really exists, because OnAreaPress captures the view on this answer.
    return m_list.Exists();
}

void CInstGuiPopupList::OnListChoice(const std::string& text)
{
    // The text must be stored before the outputs fire, so that whoever reads back on the trigger
    // gets the new choice.
    SetSelected(text);
    TriggerOutput(*this, 1, NewPassId());
    TriggerOutput(*this, 2, NewPassId());
    RefreshAfterPanelChoice(*this);
}

void CInstGuiPopupList::OnListClosed()
{
    if (CConnectorIn* view = GetInput(0))
        view->R2L_ClearView(NewPassId());
}
