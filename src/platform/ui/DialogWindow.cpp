/*
 * Implements the modal-style dialogs: a shared frame in DialogWindow, with a file dialog and a
 * colour chooser built on it. The frame handles presses and keys itself. OK runs the derived
 * class's Confirm, which may refuse, while Cancel, Escape and the close request go straight to
 * Finish. Finish only records the outcome in flags, which the owner polls through IsDone and
 * IsConfirmed before reading the result. Layout works from fixed client pixel rectangles, and the
 * same rectangle helpers serve both painting and hit testing, so the two cannot drift apart.
 */
#include "platform/ui/DialogWindow.h"

#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/draw/StringFormat.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/detail/RectConversion.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>

namespace platform
{

using detail::ToRectF;

namespace
{

constexpr int32_t kDialogMargin = 8;
constexpr int32_t kDialogButtonWidth = 75;
constexpr int32_t kDialogButtonHeight = 23;
constexpr int32_t kRowHeight = 18;
constexpr uint32_t kDialogFace = 0xFFF0F0F0;
constexpr uint32_t kDialogText = 0xFF000000;
constexpr uint32_t kDialogFrame = 0xFFADADAD;
constexpr uint32_t kSelectedRow = 0xFFCCE8FF;
// Both dialogs give their edit this id; each edit is a child of its own dialog, so the ids do not
// meet.
constexpr uint32_t kNameEditId = 1;

// File dialog layout.
constexpr WindowRect kListRect{8, 28, 432, 226};
constexpr WindowRect kNameLabelRect{8, 234, 78, 256};
constexpr WindowRect kNameRect{80, 234, 432, 256};
// Serves as both the text area and the click area of the filter line.
constexpr WindowRect kFilterRect{8, 262, 432, 282};

// The colour chooser's palette: eight columns of six rows.
constexpr uint32_t kPalette[] = {
    0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF,
    0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF,
    0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080,
    0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF,
    0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
    0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x400040, 0xFFFFFF,
};
// Sets the swatch grid's wrap and, through the constructor, the colour dialog's width.
constexpr size_t kPaletteColumns = 8;
constexpr int32_t kSwatchWidth = 28;
constexpr int32_t kSwatchHeight = 22;

std::mutex& DialogHookMutex()
{
    // Allocated once and never deleted, so a dialog shown during static destruction still finds a
    // live mutex. The hook below is kept the same way.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

DialogShownHook& DialogHook()
{
    static DialogShownHook& hook = *new DialogShownHook;
    return hook;
}

// Goes one level up, "/home/user" giving "/home". A path with no parent part, such as "user",
// comes back unchanged, so the result is empty only for empty input.
std::string ParentFolder(const std::string& folder)
{
    std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    return parent.empty() ? folder : parent.string();
}

} // namespace

DialogShownHook SetDialogShownHook(DialogShownHook hook)
{
    std::lock_guard lock(DialogHookMutex());
    // Hands back the previous hook so that a caller can restore it afterwards.
    return std::exchange(DialogHook(), std::move(hook));
}

void NotifyDialogShown(DialogWindow& dialog)
{
    // The hook is copied under the lock and called after it is released. The mutex is not
    // recursive, so a hook that calls SetDialogShownHook would otherwise deadlock.
    DialogShownHook hook;
    {
        std::lock_guard lock(DialogHookMutex());
        hook = DialogHook();
    }
    if (hook)
        hook(dialog);
}

// The dialog frame --------------------------------------------------------------------------

DialogWindow::DialogWindow(int32_t width, int32_t height)
    : m_size{width, height},
      m_font(std::make_unique<Font>("Arial", 12.0f, FontStyleRegular, Unit::Pixel))
{
    m_backgroundColour = kDialogFace;
}

DialogWindow::~DialogWindow()
{
    // The derived part, including its edit, is already destroyed here, so virtual calls made
    // during Destroy go no further down than DialogWindow.
    Destroy();
}

bool DialogWindow::Open(const std::string& title)
{
    WindowRect screen = WindowSystem::Get().GetScreenRect();
    // Centres the dialog: 440 x 322 on a 1024 x 768 screen lands at (292, 223). The clamp to 0
    // keeps the top left corner on a screen smaller than the dialog.
    int32_t left = std::max(0, (screen.Width() - m_size.x) / 2);
    int32_t top = std::max(0, (screen.Height() - m_size.y) / 2);
    if (!Create(title, kWsVisible, {left, top, left + m_size.x, top + m_size.y},
                WindowSystem::kDesktopWindow))
        return false;
    SetFocus();
    return true;
}

WindowRect DialogWindow::GetFrameButtonRect(WindowPoint size, bool cancel)
{
    // OK sits one button and one margin (83 pixels) left of Cancel. At 440 x 322, Cancel spans x
    // 357 to 432 and OK 274 to 349, both from y 291 to 314.
    const int32_t shift = cancel ? 0 : kDialogButtonWidth + kDialogMargin;
    return WindowRect{size.x - kDialogMargin - kDialogButtonWidth - shift,
                      size.y - kDialogMargin - kDialogButtonHeight, size.x - kDialogMargin - shift,
                      size.y - kDialogMargin};
}

WindowRect DialogWindow::GetCancelRect() const
{
    return GetFrameButtonRect(m_size, true);
}

WindowRect DialogWindow::GetOkRect() const
{
    return GetFrameButtonRect(m_size, false);
}

// Leaves the window in place and only sets the flags, so a handler may call it while the window is
// still processing an event. It does not test m_done, so the last call decides the outcome.
void DialogWindow::Finish(bool confirmed)
{
    m_confirmed = confirmed;
    m_done = true;
}

void DialogWindow::Ok()
{
    // Once the dialog is done, a further OK does not run Confirm again. A Confirm that returns
    // false leaves both flags untouched and the dialog open.
    if (!m_done && Confirm())
        Finish(true);
}

void DialogWindow::DrawText(Graphics& graphics, const std::string& text, const WindowRect& rect,
                            uint32_t argb) const
{
    StringFormat format(StringFormatFlagsNoWrap);
    format.SetLineAlignment(StringAlignment::Center);
    // Text that is too long loses its middle rather than its end, which keeps the last part of a
    // folder path readable.
    format.SetTrimming(StringTrimming::EllipsisPath);
    SolidBrush brush{Color(argb)};
    graphics.DrawString(text, m_font.get(), ToRectF(rect), &format, &brush);
}

bool DialogWindow::OnEraseBackground(Graphics&)
{
    // Reports the background as handled, because OnPaint fills the whole client area itself;
    // erasing first would only paint it twice.
    return true;
}

void DialogWindow::OnPaint(Graphics& graphics, const WindowRect&)
{
    SolidBrush face{Color(kDialogFace)};
    SolidBrush white{Color(0xFFFFFFFF)};
    Pen frame{Color(kDialogFrame)};
    // Repaints everything whatever area was asked for. The order matters: the face covers the old
    // picture, then the content, then the buttons on top.
    graphics.FillRectangle(&face, 0.0f, 0.0f, float(m_size.x), float(m_size.y));
    PaintContent(graphics);
    if (!HasFrameButtons())
        return;
    StringFormat centred(StringFormatFlagsNoWrap);
    centred.SetAlignment(StringAlignment::Center);
    centred.SetLineAlignment(StringAlignment::Center);
    SolidBrush text{Color(kDialogText)};
    const std::pair<WindowRect, const char*> buttons[] = {{GetOkRect(), "OK"},
                                                          {GetCancelRect(), "Cancel"}};
    for (const auto& [rect, label] : buttons)
    {
        graphics.FillRectangle(&white, ToRectF(rect));
        graphics.DrawRectangle(&frame, ToRectF(rect));
        graphics.DrawString(label, m_font.get(), ToRectF(rect), &centred, &text);
    }
}

bool DialogWindow::IsOnFrameButton(WindowPoint point) const
{
    // Without frame buttons this is false everywhere, so a press where they would have been
    // reaches Pressed like any other.
    return HasFrameButtons() &&
           (GetOkRect().Contains(point.x, point.y) || GetCancelRect().Contains(point.x, point.y));
}

void DialogWindow::OnLButtonDown(uint32_t, WindowPoint point)
{
    if (!IsOnFrameButton(point))
        Pressed(point, false);
    else if (GetOkRect().Contains(point.x, point.y))
        Ok();
    else
        Finish(false);
}

void DialogWindow::OnLButtonDblClk(uint32_t flags, WindowPoint point)
{
    // The second press of a quick pair on a button counts as an ordinary press; elsewhere the
    // derived class is told it was a double click.
    if (IsOnFrameButton(point))
        OnLButtonDown(flags, point);
    else
        Pressed(point, true);
}

// Covers keys that arrive at the dialog itself. The edits reach the same Ok and Finish through
// their onCommit and onCancel callbacks.
void DialogWindow::OnKeyDown(uint32_t virtualKey, uint32_t, uint32_t)
{
    if (virtualKey == kVkReturn)
        Ok();
    else if (virtualKey == kVkEscape)
        Finish(false);
}

// The file dialog ---------------------------------------------------------------------------

FileDialogWindow::FileDialogWindow(const FileDialogRequest& request)
    : DialogWindow(440, 322), m_request(request), m_filters(ParseFileFilter(request.filter))
{
    // The callbacks capture this, which is sound because the edit is a member and cannot outlive
    // the dialog. They would point at the wrong object if the dialog were ever copied or moved.
    m_name.onCommit = [this] { Ok(); };
    m_name.onCancel = [this] { Finish(false); };
}

bool FileDialogWindow::OpenDialog()
{
    std::error_code error;
    std::string folder = m_request.initialFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // The error_code overload reports an unreadable or missing path as false instead of throwing,
    // and the dialog then starts in the current directory.
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        folder = std::filesystem::current_path(error).string();
    // Read before the window is created, so the entries are there for the first paint.
    ReadFolder(folder);
    const char* fallback = m_request.kind == FileDialogKind::Folder ? "Choose Folder"
                           : m_request.kind == FileDialogKind::Save ? "Save As"
                                                                    : "Open";
    return Open(m_request.title.empty() ? fallback : m_request.title);
}

bool FileDialogWindow::OnCreate()
{
    if (!m_name.CreateEdit(kEsAutoHScroll | kWsVisible, kNameRect, GetHandle(), kNameEditId))
        return false;
    m_name.SetFontSpec("Arial", 12.0f, 0);
    // A folder picker starts with an empty name, which Confirm takes to mean the folder shown.
    m_name.SetText(m_request.kind == FileDialogKind::Folder ? std::string() : m_request.fileName);
    // Selected so that the first typed character replaces the suggestion.
    m_name.SelectAll();
    return true;
}

// Rebuilds the list for a folder and drops the selection and scroll position, since both are
// indexes into the old list. The argument may be m_folder itself, as on a filter change; assigning
// it to itself is harmless.
void FileDialogWindow::ReadFolder(const std::string& folder)
{
    m_folder = folder;
    const bool folders = m_request.kind == FileDialogKind::Folder;
    const FileFilter* filter =
        m_request.filterIndex < m_filters.size() ? &m_filters[m_request.filterIndex] : nullptr;
    m_entries = {".."};
    std::vector<std::string> subFolders = ListFolder(folder, true, nullptr);
    m_entries.insert(m_entries.end(), subFolders.begin(), subFolders.end());
    // Counts ".." as well: with two sub-folders it is 3, entries 0 to 2 are folders and files
    // start at 3. IsFolderEntry relies on this order.
    m_folderCount = m_entries.size();
    if (!folders)
    {
        std::vector<std::string> files = ListFolder(folder, false, filter);
        m_entries.insert(m_entries.end(), files.begin(), files.end());
    }
    m_selected = -1;
    m_firstRow = 0;
    Invalidate();
}

WindowRect FileDialogWindow::GetEntryRect(size_t index) const
{
    // Testing against m_firstRow first also keeps the unsigned subtraction below from wrapping.
    if (index < m_firstRow || index >= m_entries.size())
        return {};
    int32_t top = kListRect.top + 1 + int32_t(index - m_firstRow) * kRowHeight;
    // Only whole rows are shown. The tenth row starts at 29 + 9 * 18 = 191 and ends at 209, inside
    // 226; an eleventh would end at 227 and gets an empty rectangle, which stops the loops in
    // PaintContent and Pressed.
    if (top + kRowHeight > kListRect.bottom)
        return {};
    return WindowRect{kListRect.left + 1, top, kListRect.right - 1, top + kRowHeight};
}

void FileDialogWindow::PaintContent(Graphics& graphics)
{
    SolidBrush white{Color(0xFFFFFFFF)};
    SolidBrush selected{Color(kSelectedRow)};
    Pen frame{Color(kDialogFrame)};
    DrawText(graphics, m_folder, {kDialogMargin, 4, GetWidth() - kDialogMargin, 24}, kDialogText);
    graphics.FillRectangle(&white, ToRectF(kListRect));
    graphics.DrawRectangle(&frame, ToRectF(kListRect));
    for (size_t i = m_firstRow; i < m_entries.size(); ++i)
    {
        WindowRect row = GetEntryRect(i);
        if (row.IsEmpty())
            break;
        // No row matches while m_selected is -1.
        if (int32_t(i) == m_selected)
            graphics.FillRectangle(&selected, ToRectF(row));
        std::string label = IsFolderEntry(i) ? "[" + m_entries[i] + "]" : m_entries[i];
        DrawText(graphics, label, {row.left + 4, row.top, row.right, row.bottom}, kDialogText);
    }
    DrawText(graphics,
             m_request.kind == FileDialogKind::Folder ? "Folder:" : "File name:", kNameLabelRect,
             kDialogText);
    if (!m_filters.empty() && m_request.kind != FileDialogKind::Folder)
    {
        // The clamp keeps an index beyond the list from reading past it, and the emptiness test
        // above keeps size() - 1 from wrapping.
        const FileFilter& filter = m_filters[std::min(m_request.filterIndex, m_filters.size() - 1)];
        DrawText(graphics, "Type: " + filter.description, kFilterRect, kDialogText);
    }
}

void FileDialogWindow::Pressed(WindowPoint point, bool doubleClick)
{
    // Needing at least two filters also rules out a modulo by zero. With three filters, index 2
    // goes on to 0, and the folder is read again because the file list depends on the filter.
    if (kFilterRect.Contains(point.x, point.y) && m_filters.size() > 1)
    {
        m_request.filterIndex = (m_request.filterIndex + 1) % m_filters.size();
        ReadFolder(m_folder);
        return;
    }
    if (!kListRect.Contains(point.x, point.y))
        return;
    // The wheel is not taken: a press on the last row scrolls by a page.
    for (size_t i = m_firstRow; i < m_entries.size(); ++i)
    {
        WindowRect row = GetEntryRect(i);
        if (row.IsEmpty())
            break;
        if (!row.Contains(point.x, point.y))
            continue;
        m_selected = int32_t(i);
        const bool folder = IsFolderEntry(i);
        if (doubleClick && folder)
        {
            // Entry 0 is "..", which is resolved to the parent rather than appended to the path.
            // ReadFolder replaces m_entries, so the index means nothing afterwards and the method
            // returns at once.
            ReadFolder(i == 0 ? ParentFolder(m_folder) : m_folder + "/" + m_entries[i]);
            return;
        }
        // When opening or saving, a click on a folder leaves the typed name alone. In a folder
        // picker it fills the field, and ".." clears it, which stands for the folder shown.
        if (!folder || m_request.kind == FileDialogKind::Folder)
            m_name.SetText(i == 0 ? std::string() : m_entries[i]);
        Invalidate();
        // Comes after SetText because Confirm takes the name from the field, not from the
        // selection.
        if (doubleClick && !folder)
            Ok();
        return;
    }
}

// Turns the name field into a result. Every path that returns false keeps the dialog open, and
// m_result is written only on success.
bool FileDialogWindow::Confirm()
{
    std::string name = m_name.GetText();
    // Without a name, a selected folder is opened (a folder picker takes the folder shown).
    if (name.empty())
    {
        if (m_request.kind == FileDialogKind::Folder)
            name = m_folder;
        else
        {
            // Here OK navigates instead of confirming. The new path is built as a temporary before
            // ReadFolder clears the entries it came from.
            if (m_selected >= 0 && IsFolderEntry(size_t(m_selected)))
                ReadFolder(m_selected == 0 ? ParentFolder(m_folder)
                                           : m_folder + "/" + m_entries[size_t(m_selected)]);
            return false;
        }
    }
    // The copy carries the folder now shown, while m_request keeps the caller's initial folder.
    FileDialogRequest request = m_request;
    request.initialFolder = m_folder;
    std::optional<FileDialogResult> result =
        ApplyFileDialogChoice(request, {FileDialogChoice::Action::Type, name, 0});
    if (!result)
        return false;
    m_result = *result;
    return true;
}

// The colour chooser -------------------------------------------------------------------------

ColourDialogWindow::ColourDialogWindow(uint32_t argb)
    : DialogWindow(int32_t(kPaletteColumns) * (kSwatchWidth + 4) + 2 * kDialogMargin, 250),
      m_argb(argb), m_chosen(argb & 0x00FFFFFF)
{
    m_hex.onCommit = [this] { Ok(); };
    m_hex.onCancel = [this] { Finish(false); };
}

uint32_t ColourDialogWindow::GetPaletteColour(size_t index)
{
    // An index past the end gives 0, which is also the palette's black, so 0 cannot serve as an
    // end marker.
    return index < std::size(kPalette) ? kPalette[index] : 0;
}

WindowRect ColourDialogWindow::GetSwatchRect(size_t index) const
{
    if (index >= std::size(kPalette))
        return {};
    // Fills row by row: index 10 is column 2, row 1, and so starts at (8 + 2 * 32, 8 + 1 * 26) =
    // (72, 34).
    int32_t column = int32_t(index % kPaletteColumns);
    int32_t row = int32_t(index / kPaletteColumns);
    int32_t left = kDialogMargin + column * (kSwatchWidth + 4);
    int32_t top = kDialogMargin + row * (kSwatchHeight + 4);
    return WindowRect{left, top, left + kSwatchWidth, top + kSwatchHeight};
}

bool ColourDialogWindow::OnCreate()
{
    // The field hangs below the last swatch, which ends at y 160, so it spans 170 to 192.
    // PaintContent derives the label and the sample from the same swatch.
    WindowRect last = GetSwatchRect(std::size(kPalette) - 1);
    WindowRect rect{kDialogMargin + 60, last.bottom + 10, kDialogMargin + 140, last.bottom + 32};
    if (!m_hex.CreateEdit(kEsAutoHScroll | kWsVisible, rect, GetHandle(), kNameEditId))
        return false;
    m_hex.SetFontSpec("Arial", 12.0f, 0);
    // Exactly "#", six digits and the terminator; m_chosen never exceeds 24 bits, so nothing is
    // cut off.
    char text[8];
    std::snprintf(text, sizeof(text), "#%06X", m_chosen);
    m_hex.SetText(text);
    m_hex.SelectAll();
    return true;
}

void ColourDialogWindow::PaintContent(Graphics& graphics)
{
    Pen frame{Color(kDialogFrame)};
    Pen chosen{Color(kDialogText), 2.0f};
    for (size_t i = 0; i < std::size(kPalette); ++i)
    {
        WindowRect rect = GetSwatchRect(i);
        // Palette values carry no alpha, so it is added here; without it the swatches would be
        // fully transparent.
        SolidBrush swatch{Color(0xFF000000 | kPalette[i])};
        graphics.FillRectangle(&swatch, ToRectF(rect));
        // The match is by value: a colour listed twice, such as 0x400040, gets both swatches
        // outlined, and one not in the palette gets none.
        graphics.DrawRectangle(kPalette[i] == m_chosen ? &chosen : &frame, ToRectF(rect));
    }
    WindowRect last = GetSwatchRect(std::size(kPalette) - 1);
    DrawText(graphics,
             "Colour:", {kDialogMargin, last.bottom + 10, kDialogMargin + 58, last.bottom + 32},
             kDialogText);
    // Shows m_chosen, which follows swatch presses; typed text is read only in Confirm.
    SolidBrush current{Color(0xFF000000 | m_chosen)};
    RectF sample{float(kDialogMargin + 150), float(last.bottom + 10), 40.0f, 22.0f};
    graphics.FillRectangle(&current, sample);
    graphics.DrawRectangle(&frame, sample);
}

void ColourDialogWindow::Pressed(WindowPoint point, bool doubleClick)
{
    for (size_t i = 0; i < std::size(kPalette); ++i)
        if (GetSwatchRect(i).Contains(point.x, point.y))
        {
            m_chosen = kPalette[i];
            char text[8];
            std::snprintf(text, sizeof(text), "#%06X", m_chosen);
            // The field must follow the swatch, because Confirm reads the field last and an old
            // value there would override the press. A press in the gaps between swatches changes
            // nothing.
            m_hex.SetText(text);
            Invalidate();
            if (doubleClick)
                Ok();
            return;
        }
}

bool ColourDialogWindow::Confirm()
{
    // The field holds the colour as "#RRGGBB"; anything else keeps the swatch's.
    std::string text = m_hex.GetText();
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    unsigned value = 0;
    int used = 0;
    // The %n count is not part of sscanf's return value, hence the comparison with 1. It exposes a
    // parse that stopped early: "12G456" reads only two characters and is refused, while "FF8000"
    // uses all six.
    if (text.size() == 6 && std::sscanf(text.c_str(), "%6x%n", &value, &used) == 1 && used == 6)
        m_chosen = value & 0x00FFFFFF;
    // Text that does not parse keeps m_chosen, so OK always ends this dialog.
    return true;
}

std::optional<uint32_t> ColourDialogWindow::GetResult() const
{
    if (!IsConfirmed())
        return std::nullopt;
    // Puts the caller's alpha back: 0x80123456 with red chosen gives 0x80FF0000.
    return (m_argb & 0xFF000000) | m_chosen;
}

} // namespace platform
