/*
 * Runs the popup that changes a connector's type or sends a connector command. The constructor
 * lays out the buttons, Create sizes the window around them, and ShowConnectorEditor gives it the
 * focus and the mouse capture, so that presses elsewhere reach it and close it. A release over the
 * pressed button calls the owner window, looked up by handle each time, and then closes the popup.
 * Closing destroys the window at once but deletes the object later, from a posted task that first
 * checks the list of open popups.
 */
#include "editor/schematic/widgets/IOModifierWnd.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/MainWindow.h"
#include "editor/support/graphics/GOIOModifierButtons.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/FlickerFreeDC.h"
#include "registry/ConnectorTypes.h"
#include "style/UiStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// Command buttons are narrower than type buttons, so that they fit inside the column, but have the
// same height.
constexpr float kCommandX = 4;
constexpr float kCommandWidth = 16;
constexpr float kButtonSize = 22;
constexpr float kMargin = 4;
// The command column's width and the gap after a group of types.
constexpr float kColumnWidth = 23;
// Measured from the end of a group's last row, before the margin is added: the line lies 3 pixels
// below one group's buttons and 4 above the next.
constexpr float kGroupGap = 7;
constexpr int32_t kColourIOModifierBackground = 575;
constexpr uint32_t kLineColour = 0xFFC8C8C8;
constexpr uint32_t kColumnColour = 0xFFE6E6E6;
constexpr uint32_t kBorderColour = 0xFF787878;
// A coordinate outside the button layout, used to hover over nothing.
constexpr float kNowhere = -999;

// The text each command button shows and sends.
struct CommandRow
{
    // Matched against a button's GetKind to find its row.
    int kind;
    const char* text;
    const char* command;
};
constexpr CommandRow kCommands[] = {
    {CGOIOModifierAddBtn::kKind, "Add connector", "*Add"},
    {CGOIOModifierRemoveBtn::kKind, "Delete connector", "*Delete"},
    {CGOIOModifierRenameBtn::kKind, "Rename connector", "*Name"},
    {CGOIOModifierMoveUpBtn::kKind, "Move connector pp", "*MoveUp"},
    {CGOIOModifierMoveDownBtn::kKind, "Move connector down", "*MoveDn"},
};

// Null for a kind outside the table, which is how callers tell command buttons from type buttons.
const CommandRow* FindCommand(int kind)
{
    for (const CommandRow& row : kCommands)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

std::vector<CIOModifierWnd*>& OpenPopups()
{
    // Never freed, so a popup destroyed during process exit can still take itself off the list.
    static std::vector<CIOModifierWnd*>& popups = *new std::vector<CIOModifierWnd*>;
    return popups;
}

platform::PointF ToPointF(platform::WindowPoint point)
{
    return {float(point.x), float(point.y)};
}

} // namespace

const std::vector<int>& CIOModifierWnd::GetTypeOrder()
{
    // A 0 ends a group rather than naming a type; the first group is 20, 51, 21. A type code
    // missing here gets no button, even when the component allows it.
    static const std::vector<int> order = {20, 51, 21, 0,  9,  15, 2,  3,  1,  52, 0,  23, 24,
                                           33, 29, 0,  39, 45, 44, 0,  5,  46, 25, 0,  6,  47,
                                           31, 0,  28, 48, 0,  4,  42, 0,  7,  8,  12, 13, 14,
                                           16, 43, 17, 18, 0,  32, 0,  35, 36, 0,  27, 30};
    return order;
}

const std::vector<CIOModifierWnd*>& CIOModifierWnd::GetOpenPopups()
{
    return OpenPopups();
}

CIOModifierWnd::CIOModifierWnd(const CInstHandle& component, int connector)
    : m_component(component), m_connector(connector), m_toolTip(std::make_unique<CToolTip>(this))
{
    // The buttons must exist before the current type can be checked among them.
    Layout();
    SetCurrentType(component.GetConnectorType(connector));
    OpenPopups().push_back(this);
}

CIOModifierWnd::~CIOModifierWnd()
{
    // Leaving the list first makes a deletion already posted by OnDestroy find nothing. The flag
    // then keeps the Destroy below from posting another one.
    std::vector<CIOModifierWnd*>& popups = OpenPopups();
    popups.erase(std::remove(popups.begin(), popups.end(), this), popups.end());
    m_deleting = true;
    m_toolTip->Destroy();
    Destroy();
}

// Fills the button list: the commands in one column, then the allowed types in rows of three, with
// a separator line between groups. It only appends, so it is meant to run once, from the
// constructor.
void CIOModifierWnd::Layout()
{
    float y = kMargin;
    const auto command = [&](std::unique_ptr<CGOButton> button)
    {
        m_buttons.push_back(std::move(button));
        y += kButtonSize;
        m_commandColumn = true;
    };
    // Reads the running y at each call, so every button starts where the one before ended. With
    // all five commands the tops are 4, 26, 48, 70 and 92; without the rename the others move up
    // by 22.
    const auto at = [&] { return platform::RectF{kCommandX, y, kCommandWidth, kButtonSize}; };
    if (m_component.CanEditConnector(m_connector))
        command(std::make_unique<CGOIOModifierRenameBtn>(at(), true));
    if (m_component.HasEditableConnector())
    {
        command(std::make_unique<CGOIOModifierAddBtn>(at(), true));
        command(std::make_unique<CGOIOModifierRemoveBtn>(at(), true));
        command(std::make_unique<CGOIOModifierMoveUpBtn>(at(), true));
        // The last command leaves the position where it is.
        m_buttons.push_back(std::make_unique<CGOIOModifierMoveDownBtn>(at(), true));
    }

    // Types start at x 27 beside the command column, or at 4 without one.
    const float left = m_commandColumn ? kMargin + kColumnWidth : kMargin;
    float col = 0;
    float row = 0;
    bool placed = false;
    const std::vector<int> allowed = m_component.GetConnectorTypes(m_connector);
    // Three allowed types in the first group take x offsets 0, 22 and 44, and the third moves the
    // row on to 22. The 0 after them puts a separator at 29, and the next group's buttons start at
    // 29 plus the margin, 33.
    for (const int code : GetTypeOrder())
    {
        if (code == 0)
        {
            // A group with a type placed is closed by a separator below its last row.
            if (!placed)
                continue;
            // A part-filled row is ended here; a full one has already moved on to the next row.
            if (col > 0)
            {
                col = 0;
                row += kButtonSize;
            }
            m_separators.push_back(row + kGroupGap);
            row += kGroupGap;
            placed = false;
        }
        else if (std::find(allowed.begin(), allowed.end(), code) != allowed.end())
        {
            m_buttons.push_back(std::make_unique<CGOIOModifierConnectorBtn>(
                code, platform::RectF{col + left, row + kMargin, kButtonSize, kButtonSize}, true));
            // 44 is the third and last place in a row.
            if (col >= 2 * kButtonSize)
            {
                col = 0;
                row += kButtonSize;
            }
            else
                col += kButtonSize;
            placed = true;
        }
    }
    // A separator with no type after it would only underline the last group.
    if (!placed && !m_separators.empty())
        m_separators.pop_back();
}

// Sizes the window to the furthest right and bottom button edges plus 5 pixels. Three types in a
// row without commands end at 70, which makes it 75 wide. Near the right or bottom screen edge the
// popup is moved back so that it fits. Returns false when the window cannot be created.
bool CIOModifierWnd::Create(CSchematicWnd* owner, platform::WindowPoint screenPoint)
{
    float right = 0;
    float bottom = 0;
    for (const std::unique_ptr<CGOButton>& button : m_buttons)
    {
        const platform::RectF rect = button->GetRect();
        right = std::max(right, std::floor(rect.X + rect.Width));
        bottom = std::max(bottom, std::floor(rect.Y + rect.Height));
    }
    const int32_t width = int32_t(right) + 5;
    const int32_t height = int32_t(bottom) + 5;
    const platform::WindowRect screen = platform::WindowSystem::Get().GetScreenRect();
    const int32_t x = std::min(screenPoint.x, screen.Width() - width);
    const int32_t y = std::min(screenPoint.y, screen.Height() - height);
    // A popup of the desktop at screen pixels; the owner is remembered by its handle, so a
    // popup that outlives its window sends nothing.
    if (!platform::Window::Create({}, platform::kWsPopup | platform::kWsVisible,
                                  {x, y, x + width, y + height},
                                  platform::WindowSystem::kDesktopWindow))
        return false;
    // The tip can attach only now that its owner window exists.
    m_toolTip->OnOwnerCreated();
    m_owner = owner != nullptr ? owner->GetHandle() : 0;
    return true;
}

CSchematicWnd* CIOModifierWnd::GetOwner() const
{
    // Null when the handle no longer leads to a schematic window, so callers check the result at
    // every use.
    return dynamic_cast<CSchematicWnd*>(platform::WindowSystem::Get().FromHandle(m_owner));
}

// Checks the button of this type and unchecks the other type buttons. A type without a button
// leaves them all unchecked but is still remembered as the current one.
void CIOModifierWnd::SetCurrentType(int type)
{
    for (const std::unique_ptr<CGOButton>& button : m_buttons)
        if (button->GetKind() == CGOIOModifierConnectorBtn::kKind)
            button->SetChecked(static_cast<CGOIOModifierConnectorBtn&>(*button).GetTypeCode() ==
                               type);
    m_currentType = type;
}

void CIOModifierWnd::SetStatusText(const std::string& first, const std::string& second)
{
    // A popup created without an owner posts no status texts.
    if (m_owner != 0)
        NotifyStatusTexts(*this, first, second, false);
}

void CIOModifierWnd::Close()
{
    // The object itself goes later, through OnDestroy.
    Destroy();
}

void CIOModifierWnd::OnDestroy()
{
    m_toolTip->Destroy();
    // Deleting here would free the window inside its own message handling. A popup deleted
    // in the meantime is no longer listed and is left alone.
    if (!m_deleting)
        platform::GuiThread::Get().Post(
            [this]
            {
                const std::vector<CIOModifierWnd*>& open = OpenPopups();
                if (std::find(open.begin(), open.end(), this) != open.end())
                    delete this;
            });
}

// The first hit in layout order wins; null when the point is on no button.
CGOButton* CIOModifierWnd::ButtonAt(platform::PointF point) const
{
    for (const std::unique_ptr<CGOButton>& button : m_buttons)
        if (button->HitTest(point) != nullptr)
            return button.get();
    return nullptr;
}

void CIOModifierWnd::RedrawNow()
{
    // Painting at once, not at the next paint message, shows a press or hover change before the
    // handler goes on.
    Invalidate(true);
    Update();
}

// Moves the hover to the button at the point, shows its tip and status text, or clears both when
// there is none, and repaints only if some button's state changed.
void CIOModifierWnd::UpdateHover(platform::PointF point)
{
    CGOButton* hovered = ButtonAt(point);
    bool changed = false;
    // SetHover stands left of the || on purpose: the other way round, the first change would skip
    // the remaining buttons and could leave the old one lit.
    for (const std::unique_ptr<CGOButton>& button : m_buttons)
        changed = button->SetHover(button.get() == hovered) || changed;
    const int kind = hovered != nullptr ? hovered->GetKind() : 0;
    const CommandRow* command = FindCommand(kind);
    if (kind == CGOIOModifierConnectorBtn::kKind || command != nullptr)
    {
        std::string text;
        std::string status;
        if (command != nullptr)
            text = status = command->text;
        else
        {
            text = GetConnectorTypeName(
                static_cast<CGOIOModifierConnectorBtn&>(*hovered).GetTypeCode());
            status = "Change connector to \"" + text + "\"";
        }
        const platform::RectF rect = hovered->GetRect();
        // The tip is placed by the button's rectangle, not by the pointer.
        m_toolTip->ShowForRect(text, rect.X, rect.Y, rect.Width, rect.Height);
        SetStatusText(status, {});
    }
    else
    {
        m_toolTip->Hide();
        SetStatusText({}, {});
    }
    if (changed)
        RedrawNow();
}

intptr_t CIOModifierWnd::WindowProc(uint32_t message, uint64_t wParam, int64_t lParam)
{
    // The tip sees each message before the window handles it.
    m_toolTip->RelayWindowMessage(message, wParam, lParam);
    return platform::Window::WindowProc(message, wParam, lParam);
}

bool CIOModifierWnd::OnEraseBackground(platform::Graphics&)
{
    // OnPaint fills the whole client area from a buffer, so erasing first would only flicker.
    return true;
}

void CIOModifierWnd::OnMouseMove(uint32_t flags, platform::WindowPoint point)
{
    // While a button is held the hover stays as it was; the release brings it up to date.
    if (m_pressed == nullptr)
    {
        TrackMouseLeave();
        UpdateHover(ToPointF(point));
    }
    platform::Window::OnMouseMove(flags, point);
}

void CIOModifierWnd::OnMouseLeave()
{
    // A point on no button clears the hover, the tip and the status texts.
    UpdateHover({kNowhere, kNowhere});
}

void CIOModifierWnd::OnLButtonDown(uint32_t flags, platform::WindowPoint point)
{
    const platform::WindowRect client = GetClientRect();
    // The capture also brings presses from outside the popup, even with negative coordinates. Such
    // a press only closes the popup. The right and bottom edges already count as outside.
    if (point.x < client.left || point.y < client.top || point.x >= client.right ||
        point.y >= client.bottom)
    {
        Close();
        return;
    }
    m_pressPoint = point;
    bool redraw = true;
    if (m_pressed != nullptr)
        redraw = m_pressed->SetPressed(false);
    // Remembered until the release, which counts only over this same button; null when the press
    // hit none.
    m_pressed = ButtonAt(ToPointF(point));
    if (m_pressed != nullptr && m_pressed->SetPressed(true))
        redraw = true;
    if (redraw)
        RedrawNow();
    platform::Window::OnLButtonDown(flags, point);
}

void CIOModifierWnd::OnLButtonUp(uint32_t flags, platform::WindowPoint point)
{
    m_pressPoint = {-999, -999};
    const platform::PointF at = ToPointF(point);
    // Sliding off the button before letting go cancels the choice and leaves the popup open.
    if (m_pressed != nullptr && m_pressed->HitTest(at) != nullptr)
    {
        // Looked up again after the call below, because the owner's handler may have destroyed its
        // window.
        CSchematicWnd* owner = GetOwner();
        const int kind = m_pressed->GetKind();
        if (kind == CGOIOModifierConnectorBtn::kKind)
        {
            const int code = static_cast<CGOIOModifierConnectorBtn&>(*m_pressed).GetTypeCode();
            // Code 0 keeps the current type, which is then the one sent.
            if (code != 0)
                SetCurrentType(code);
            if (owner != nullptr)
                owner->OnChangeConnectorType(m_component, m_connector, m_currentType);
        }
        else if (const CommandRow* command = FindCommand(kind); command != nullptr)
        {
            if (owner != nullptr)
                owner->OnConnectorCommand(m_component, m_connector, command->command);
        }
        // The rename opens its edit over the window, which a redraw would paint over.
        owner = GetOwner();
        if (kind != CGOIOModifierRenameBtn::kKind && owner != nullptr)
            owner->RedrawAll(false);
        Close();
        return;
    }
    if (m_pressed != nullptr)
    {
        // The released button is let go before the hover moves to the pointer's place.
        m_pressed->SetPressed(false);
        m_pressed = nullptr;
    }
    UpdateHover(at);
    platform::Window::OnLButtonUp(flags, point);
}

void CIOModifierWnd::OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    // These keys close the popup without sending anything to the owner.
    if (virtualKey == platform::kVkTab || virtualKey == platform::kVkReturn ||
        virtualKey == platform::kVkEscape)
    {
        Close();
        return;
    }
    platform::Window::OnKeyDown(virtualKey, repeatCount, flags);
}

void CIOModifierWnd::OnPaint(platform::Graphics& graphics, const platform::WindowRect&)
{
    // Paints from back to front: background, separators, command column, buttons and border. Later
    // fills cover earlier ones, so the order matters.
    const platform::WindowRect client = GetClientRect();
    const float width = float(client.Width());
    const float height = float(client.Height());
    const platform::RectF all{0, 0, width, height};
    CFlickerFreeDC buffer(graphics, &all);
    platform::Graphics* g = buffer.GetGraphics();
    if (g == nullptr)
        return;
    platform::SolidBrush background{GetUiColour(kColourIOModifierBackground)};
    g->FillRectangle(&background, all);
    platform::Pen line{platform::Color(kLineColour), 1.0f};
    // Separators start at the column's edge, or at 1 to stay clear of the left border.
    const float lineStart = m_commandColumn ? kColumnWidth : 1;
    for (const float y : m_separators)
        g->DrawLine(&line, lineStart, y, width, y);
    if (m_commandColumn)
    {
        platform::SolidBrush column{platform::Color(kColumnColour)};
        g->FillRectangle(&column, 0.0f, 0.0f, kColumnWidth, height);
        g->DrawLine(&line, kColumnWidth, 0.0f, kColumnWidth, height);
    }
    {
        // Smoothing is off for the buttons only; the scope ends before the border is drawn.
        CSmoothingScope smoothing(*g, false);
        for (const std::unique_ptr<CGOButton>& button : m_buttons)
            if (button->IsVisible())
                button->Draw(g, 1, {0, 0});
    }
    platform::Pen border{platform::Color(kBorderColour), 1.0f};
    // One less than the size, because the outline's right and bottom lines lie on the far
    // coordinates: a width of 75 puts the right line on pixel 74.
    g->DrawRectangle(&border, 0.0f, 0.0f, width - 1, height - 1);
}

// Opens the popup, or returns null when its window cannot be created. On success the popup deletes
// itself after closing, so the caller must neither delete the pointer nor keep it past that.
CIOModifierWnd* ShowConnectorEditor(CSchematicWnd* window, platform::WindowPoint screenPoint,
                                    const CInstHandle& component, int connector)
{
    auto* popup = new CIOModifierWnd(component, connector);
    if (!popup->Create(window, screenPoint))
    {
        delete popup;
        return nullptr;
    }
    popup->SetFocus();
    // Without the capture, a press outside would go to another window and the popup would stay
    // open.
    popup->SetCapture();
    return popup;
}
