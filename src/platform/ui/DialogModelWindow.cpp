/*
 * Shows a dialog's controls in a window and turns mouse and keyboard input into calls on the
 * dialog, which stays the one holder of values. A press finds its control through ControlAt, and
 * typing arrives through OnCommand; both act on the dialog and then call Refresh, which copies the
 * result into the edit windows and asks for a repaint. PaintContent then draws from the dialog's
 * current state. The edit windows are made in OnCreate, keyed by control id, and belong to this
 * window.
 */
#include "platform/ui/DialogModelWindow.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/RectConversion.h"

#include <algorithm>

namespace platform
{

using detail::ToRectF;

namespace
{

// Colours carry their alpha in the high byte, here fully opaque; sizes are in client pixels.
constexpr uint32_t kControlText = 0xFF000000;
constexpr uint32_t kDisabledText = 0xFF8C8C8C;
constexpr uint32_t kControlFrame = 0xFFADADAD;
constexpr uint32_t kControlFace = 0xFFFFFFFF;
constexpr uint32_t kProgressFill = 0xFF06B025;
constexpr int32_t kCheckBoxSize = 13;
constexpr int32_t kTabHeight = 20;
constexpr int32_t kTabWidth = 90;

void DrawTextIn(Graphics& graphics, const std::string& text, const Font& font,
                const WindowRect& rect, uint32_t argb, StringAlignment alignment)
{
    // Without wrapping the text stays on one line, centred on the height of the rectangle.
    StringFormat format(StringFormatFlagsNoWrap);
    format.SetAlignment(alignment);
    format.SetLineAlignment(StringAlignment::Center);
    SolidBrush brush{Color(argb)};
    graphics.DrawString(text, &font, ToRectF(rect), &format, &brush);
}

// Fills the box that the text takes in the rectangle, as an opaque text background does.
void FillTextBox(Graphics& graphics, const std::string& text, const Font& font,
                 const WindowRect& rect, StringAlignment alignment, StringAlignment lineAlignment,
                 uint32_t argb)
{
    StringFormat format(StringFormatFlagsNoWrap);
    format.SetAlignment(alignment);
    format.SetLineAlignment(lineAlignment);
    RectF box;
    // Measures with the alignments the caller will draw with, so that the box lands under the text
    // and not elsewhere in the rectangle.
    graphics.MeasureString(text, &font, ToRectF(rect), &format, &box);
    SolidBrush fill{Color(argb)};
    graphics.FillRectangle(&fill, box);
}

// A static text drawn from its rectangle's top-left corner, on its background unless
// transparent.
void PaintTextAtTopLeft(Graphics& graphics, const std::string& text, const Font& font,
                        const WindowRect& rect, const DialogControlPaint& paint)
{
    // Filled before the text is drawn, or the box would cover it.
    if (!paint.transparent)
        FillTextBox(graphics, text, font, rect, StringAlignment::Near, StringAlignment::Near,
                    paint.backgroundColour);
    // The format keeps its default alignment, near on both axes, which matches the two Near values
    // given to FillTextBox.
    StringFormat format(StringFormatFlagsNoWrap);
    SolidBrush brush{Color(paint.textColour)};
    graphics.DrawString(text, &font, ToRectF(rect), &format, &brush);
}

void DrawFrame(Graphics& graphics, const WindowRect& rect, uint32_t fill)
{
    SolidBrush face{Color(fill)};
    Pen frame{Color(kControlFrame)};
    // The face goes first, so that the outline stays visible on top of it.
    graphics.FillRectangle(&face, ToRectF(rect));
    graphics.DrawRectangle(&frame, ToRectF(rect));
}

} // namespace

// Keeps a reference to the dialog, which must therefore outlive the window.
DialogModelWindow::DialogModelWindow(Dialog& dialog, bool modeless)
    : DialogWindow(dialog.GetSize().x, dialog.GetSize().y), m_dialog(dialog), m_modeless(modeless)
{
}

DialogModelWindow::~DialogModelWindow()
{
    // Done here while the edits still exist and virtual calls still reach this class; both are
    // gone once this body has returned.
    Destroy();
}

bool DialogModelWindow::IsFinished() const
{
    // Three separate ends: the frame was finished, the dialog ended itself from its own code, or
    // the window no longer exists.
    return IsDone() || m_dialog.IsEnded() || !Exists();
}

WindowRect DialogModelWindow::GetTabRect(const DialogControl& control, size_t page)
{
    if (page >= control.items.size())
        return {};
    // Names sit side by side at a fixed width: for a control at left 10, page 2 runs from 190 to
    // 280. The control's own right edge doesn't limit them.
    int32_t left = control.rect.left + int32_t(page) * kTabWidth;
    return {left, control.rect.top, left + kTabWidth, control.rect.top + kTabHeight};
}

std::vector<DialogControl> DialogModelWindow::GetFrameButtons(const Dialog& dialog)
{
    // One of the two is enough to drop both frame buttons. Only the Button kind counts, so a
    // static with the id of OK leaves them in place.
    for (const DialogControl& control : dialog.GetControls())
        if (control.kind == DialogControlKind::Button &&
            (control.id == uint32_t(kIdOk) || control.id == uint32_t(kIdCancel)))
            return {};
    return {{uint32_t(kIdOk), DialogControlKind::Button, "OK",
             GetFrameButtonRect(dialog.GetSize(), false)},
            {uint32_t(kIdCancel), DialogControlKind::Button, "Cancel",
             GetFrameButtonRect(dialog.GetSize(), true)}};
}

bool DialogModelWindow::HasFrameButtons() const
{
    // Worked out anew at each call, so it follows controls added to the dialog later.
    return !GetFrameButtons(m_dialog).empty();
}

EditControl* DialogModelWindow::GetEdit(uint32_t id)
{
    auto it = m_edits.find(id);
    // The window keeps ownership; the pointer is good only while the edit stays in the map.
    return it != m_edits.end() ? it->second.get() : nullptr;
}

bool DialogModelWindow::OnCreate()
{
    for (const DialogControl& control : m_dialog.GetControls())
    {
        if (control.kind != DialogControlKind::Edit)
            continue;
        auto edit = std::make_unique<DialogEdit>();
        // Capturing this is sound because the window owns the edit, and the callbacks go with it.
        edit->onCommit = [this] { Ok(); };
        edit->onCancel = [this] { Finish(false); };
        if (!edit->CreateEdit(kEsAutoHScroll | kWsVisible, control.rect, GetHandle(), control.id))
            return false;
        edit->SetFontSpec("Arial", 12.0f, 0);
        // The edit isn't in the map yet, so if setting the text sends a change, OnCommand doesn't
        // take it for typing.
        edit->SetText(control.text);
        // Keyed by id, so each edit of a dialog needs an id of its own: a second one would replace
        // the first.
        m_edits[control.id] = std::move(edit);
    }
    // Gives the new edits their read-only state and hides those of other tab pages.
    Refresh();
    return true;
}

void DialogModelWindow::Refresh()
{
    for (auto& [id, edit] : m_edits)
    {
        const DialogControl* control = m_dialog.GetDlgItem(id);
        // The dialog's list can change after OnCreate; an edit whose control is gone is left as it
        // is.
        if (control == nullptr)
            continue;
        // Setting the same text again would move the caret of the user's typing.
        if (edit->GetText() != control->text)
            edit->SetText(control->text);
        // A disabled edit becomes read-only, and the model refuses its text as well.
        edit->SetReadOnly(!control->enabled);
        edit->Show(m_dialog.IsControlShown(*control));
    }
    Invalidate();
}

void DialogModelWindow::Finish(bool confirmed)
{
    DialogWindow::Finish(confirmed);
    // A modal loop reports the end after it; a modeless dialog has no loop to do it.
    if (m_modeless && !confirmed)
        DialogRunner::Dismiss(m_dialog);
}

// Goes through Click, so OnOK and its data exchange decide. If a check fails the dialog isn't
// ended and the answer is false; Refresh still shows whatever OnOK changed in the controls.
bool DialogModelWindow::Confirm()
{
    m_dialog.Click(kIdOk);
    Refresh();
    return m_dialog.IsEnded();
}

bool DialogModelWindow::OnCommand(uint32_t id, uint32_t code)
{
    auto it = m_edits.find(id);
    // Only changes of the edits made in OnCreate are handled here; other commands go to the base
    // class.
    if (it == m_edits.end() || code != kEnChange)
        return DialogWindow::OnCommand(id, code);
    const std::string typed = it->second->GetText();
    m_dialog.TypeText(id, typed);
    // If the model refused the text, or a handler rewrote it, the edit now differs from the model
    // and gets the model's text back.
    Refresh();
    return true;
}

DialogControl* DialogModelWindow::ControlAt(WindowPoint point)
{
    std::vector<DialogControl>& controls = m_dialog.GetControls();
    // Searched from the last control to the first, the reverse of the painting order, so the one
    // drawn on top gets the click. A tab control whose rectangle covers its page must therefore
    // come before the controls on that page. Disabled controls are found too and hide those
    // beneath them.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (m_dialog.IsControlShown(*it) && it->rect.Contains(point.x, point.y))
            return &*it;
    return nullptr;
}

void DialogModelWindow::Pressed(WindowPoint point, bool)
{
    DialogControl* control = ControlAt(point);
    if (control == nullptr)
        return;
    // Copied because the menu waits for the user, and the control list may change before Choose is
    // called.
    const uint32_t id = control->id;
    switch (control->kind)
    {
    case DialogControlKind::DropList:
        // Choose would refuse a disabled list anyway; testing here keeps its menu from opening.
        if (control->enabled)
        {
            PopupMenu menu;
            // Commands are the index plus 1, since 0 means that nothing was chosen: the first
            // entry is command 1 and comes back as index 0.
            for (size_t i = 0; i < control->items.size(); ++i)
                menu.AppendItem(int32_t(i) == control->value ? kMfChecked : kMfString,
                                uint32_t(i + 1), control->items[i]);
            WindowPoint at = ClientToScreen({control->rect.left, control->rect.bottom});
            uint32_t chosen = TrackPopupMenu(menu, kTpmReturnCmd, at, GetHandle());
            if (chosen != 0)
                m_dialog.Choose(id, int32_t(chosen - 1));
        }
        break;
    case DialogControlKind::TabPages:
        // A press on the page body, below the names, matches no tab and changes nothing.
        for (size_t page = 0; page < control->items.size(); ++page)
            if (GetTabRect(*control, page).Contains(point.x, point.y))
                m_dialog.Choose(id, int32_t(page));
        break;
    default:
        // Click itself sorts out what can be pressed; an edit, a progress bar or a plain static
        // refuses.
        m_dialog.Click(id);
        break;
    }
    Refresh();
}

bool DialogModelWindow::OnSetCursor(WindowHandle over)
{
    // Over a child window such as an edit, the base class decides.
    if (over == GetHandle())
    {
        DialogControl* control = ControlAt(ScreenToClient(WindowSystem::Get().GetCursorPos()));
        if (control != nullptr && control->handler != nullptr)
            if (uint32_t cursor = control->handler->OnSetCursor(*control))
            {
                WindowSystem::Get().SetCursor(cursor);
                return true;
            }
    }
    return DialogWindow::OnSetCursor(over);
}

void DialogModelWindow::PaintContent(Graphics& graphics)
{
    // Painted in list order, so later controls cover earlier ones, as ControlAt expects. The
    // frame's own buttons aren't in this list.
    for (DialogControl& control : m_dialog.GetControls())
        if (m_dialog.IsControlShown(control))
            PaintControl(graphics, control);
}

void DialogModelWindow::PaintControl(Graphics& graphics, DialogControl& control)
{
    const Font& font = GetFont();
    const uint32_t text = control.enabled ? kControlText : kDisabledText;
    const WindowRect& rect = control.rect;
    switch (control.kind)
    {
    case DialogControlKind::Static:
    {
        // Only the low byte tells the kind: style 0x103 gives 3, a picture that also reports
        // clicks. Pictures never ask the handler for colours, and without an image just the frame
        // is drawn.
        if ((control.style & 0xFF) > kSsRight)
        {
            if (control.image != nullptr)
                graphics.DrawImage(control.image, ToRectF(rect));
            Pen frame{Color(kControlFrame)};
            graphics.DrawRectangle(&frame, ToRectF(rect));
            break;
        }
        DialogControlPaint paint;
        // Set before the handler is asked, so that a disabled text is grey unless the handler
        // picks another colour.
        paint.textColour = text;
        if (control.handler != nullptr)
            control.handler->OnCtlColor(control, paint);
        // A font height above 0 selects the control's own font, bold from weight 700 up, so 600 is
        // still regular. Otherwise the dialog font's style is kept. The handler's underline is
        // added in both cases.
        const int32_t style = (paint.underline ? FontStyleUnderline : 0) |
                              (control.font.height > 0
                                   ? (control.font.weight >= 700 ? FontStyleBold : FontStyleRegular)
                                   : font.GetStyle());
        // The dialog's font is rebuilt from its family and size because the style, with a possible
        // underline, is fixed when a font is made.
        const Font shown = control.font.height > 0
                               ? Font(control.font.face, float(control.font.height), style)
                               : Font(&font.GetFamily(), font.GetSize(), style, Unit::Pixel);
        if (paint.atTopLeft)
        {
            PaintTextAtTopLeft(graphics, control.text, shown, rect, paint);
            break;
        }
        // Masked to the low byte, so that the click flag doesn't upset the alignment.
        const StringAlignment alignment =
            (control.style & 0xFF) == kSsCenter  ? StringAlignment::Center
            : (control.style & 0xFF) == kSsRight ? StringAlignment::Far
                                                 : StringAlignment::Near;
        // Uses the same font and alignments as the text below, so the box fits it.
        if (!paint.transparent)
            FillTextBox(graphics, control.text, shown, rect, alignment, StringAlignment::Center,
                        paint.backgroundColour);
        DrawTextIn(graphics, control.text, shown, rect, paint.textColour, alignment);
        break;
    }
    case DialogControlKind::Button:
        DrawFrame(graphics, rect, kControlFace);
        DrawTextIn(graphics, control.text, font, rect, text, StringAlignment::Center);
        break;
    case DialogControlKind::CheckBox:
    {
        // Centres the box on the control's height, rounding down: a height of 20 leaves 7 pixels,
        // so the box starts 3 below the top.
        int32_t top = rect.top + (rect.Height() - kCheckBoxSize) / 2;
        WindowRect box{rect.left, top, rect.left + kCheckBoxSize, top + kCheckBoxSize};
        DrawFrame(graphics, box, kControlFace);
        if (control.value != 0)
        {
            // Two strokes make the tick: in a box at 0, 0 they run from (3, 6) to (5, 10) and on
            // to (10, 3).
            Pen mark{Color(text), 2.0f};
            graphics.DrawLine(&mark, float(box.left + 3), float(box.top + 6), float(box.left + 5),
                              float(box.bottom - 3));
            graphics.DrawLine(&mark, float(box.left + 5), float(box.bottom - 3),
                              float(box.right - 3), float(box.top + 3));
        }
        WindowRect label = rect;
        // Leaves 5 pixels between the box and its label.
        label.left += kCheckBoxSize + 5;
        DrawTextIn(graphics, control.text, font, label, text, StringAlignment::Near);
        break;
    }
    // One pixel larger on each side than the edit window, which was created with the control's own
    // rectangle.
    case DialogControlKind::Edit:
        // The edit window draws itself; its frame is ours.
        DrawFrame(graphics, {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1},
                  kControlFace);
        break;
    case DialogControlKind::DropList:
    {
        DrawFrame(graphics, rect, kControlFace);
        // The arrow takes a square as wide as the control is high: for 100 by 20 pixels at left 0,
        // the label runs from 3 to 80 and the arrow from 80 to 100.
        WindowRect label{rect.left + 3, rect.top, rect.right - rect.Height(), rect.bottom};
        DrawTextIn(graphics, control.text, font, label, text, StringAlignment::Near);
        WindowRect arrow{rect.right - rect.Height(), rect.top, rect.right, rect.bottom};
        DrawTextIn(graphics, "v", font, arrow, text, StringAlignment::Center);
        break;
    }
    case DialogControlKind::TabPages:
    {
        Pen frame{Color(kControlFrame)};
        // The page's frame starts below the row of names.
        graphics.DrawRectangle(&frame, float(rect.left), float(rect.top + kTabHeight),
                               float(rect.Width()), float(rect.Height() - kTabHeight));
        for (size_t page = 0; page < control.items.size(); ++page)
        {
            WindowRect tab = GetTabRect(control, page);
            // The current page's name has the white face, the others a grey one.
            DrawFrame(graphics, tab, int32_t(page) == control.value ? kControlFace : 0xFFE0E0E0);
            DrawTextIn(graphics, control.items[page], font, tab, text, StringAlignment::Center);
        }
        break;
    }
    case DialogControlKind::ProgressBar:
    {
        DrawFrame(graphics, rect, kControlFace);
        // A range of 0 would divide by zero, so the bar stays empty then.
        float fraction = control.range > 0 ? float(control.value) / float(control.range) : 0.0f;
        SolidBrush fill{Color(kProgressFill)};
        graphics.FillRectangle(&fill, float(rect.left + 1), float(rect.top + 1),
                               float(rect.Width() - 2) * std::clamp(fraction, 0.0f, 1.0f),
                               float(rect.Height() - 2));
        break;
    }
    }
}

} // namespace platform
