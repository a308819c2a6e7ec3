#include "editor/code/MultiLineEditor.h"

#include "editor/code/MultiLineEditorOwner.h"
#include "editor/code/view/CodeViewColors.h"
#include "editor/code/view/LineFlags.h"
#include "editor/code/view/LineMargin.h"
#include "engine/Preferences.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <algorithm>
#include <cmath>

namespace
{

// Line records reserved at construction.
constexpr size_t kReservedLines = 1024;
constexpr const char* kEditorFont = "Courier New";

// The editor that has the focus, and the id of the input filter that ends its edit on a click
// elsewhere; GUI thread only.
CMultiLineEditor* g_focusedEditor = nullptr;
uint32_t g_mouseHook = 0;

int32_t TabIndent()
{
    return GetPreferences().m_multiLineEditorTabIndent;
}

} // namespace

CMultiLineEditor::CMultiLineEditor(IMultiLineEditorOwner* owner) : m_owner(owner)
{
    m_lineSpans.reserve(kReservedLines);
    AttachBuffer(&m_buffer);
    SetMarginPainter([this](platform::Graphics& graphics, const platform::RectF& margin,
                            int32_t line, uint32_t flags)
                     { DrawMargin(graphics, margin, line, flags); });
}

CMultiLineEditor::~CMultiLineEditor()
{
    // The owner is going (it owns the editor): losing the focus now reports nothing.
    m_owner = nullptr;
    Destroy();
    if (g_focusedEditor == this)
        g_focusedEditor = nullptr;
}

CMultiLineEditor* CMultiLineEditor::GetFocusedEditor()
{
    return g_focusedEditor;
}

void CMultiLineEditor::Draw(platform::Graphics* graphics, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, float zoom, const platform::RectF* clip)
{
    if (HasWindow())
        return;
    const int32_t width = right - left;
    const int32_t height = bottom - top;
    // The part shown, from the body's corner: all of it, or what lies inside the clip.
    platform::WindowRect part{0, 0, std::max(width, 0), std::max(height, 0)};
    if (clip != nullptr)
    {
        const platform::RectF body{float(left), float(top), float(part.right), float(part.bottom)};
        const platform::RectF shown = platform::IntersectRects(body, *clip);
        if (shown.Width > 0 && shown.Height > 0)
        {
            part.left = int32_t(std::floor(shown.X)) - left;
            part.top = int32_t(std::floor(shown.Y)) - top;
            part.right = std::min(int32_t(std::ceil(shown.X + shown.Width)) - left, part.right);
            part.bottom = std::min(int32_t(std::ceil(shown.Y + shown.Height)) - top, part.bottom);
        }
        else
            part = {};
    }
    if (width != m_pictureWidth || height != m_pictureHeight || part != m_picturePart)
    {
        m_pictureWidth = width;
        m_pictureHeight = height;
        m_picturePart = part;
        m_hasPicture = false;
    }
    if (!m_hasPicture)
    {
        SetSelectionMargin(width > 40 * zoom && height > 2 * zoom);
        SetFont(kEditorFont, std::round(2 * zoom));
        SetTabWidth(TabIndent());
        // A body without area still counts its lines.
        m_picture = std::make_unique<platform::Bitmap>(std::max(part.Width(), 1),
                                                       std::max(part.Height(), 1));
        platform::Graphics pictureGraphics(m_picture.get());
        pictureGraphics.TranslateTransform(-float(part.left), -float(part.top));
        const platform::RectF shown{float(part.left), float(part.top), float(part.Width()),
                                    float(part.Height())};
        PaintLines(pictureGraphics, {0, 0, float(std::max(width, 0)), float(std::max(height, 0))},
                   &shown);
        m_moreText = GetFirstVisibleLine() + GetScreenLines() < GetLineCount();
        m_hasPicture = true;
    }
    if (graphics != nullptr && part.Width() > 0 && part.Height() > 0)
        graphics->DrawImage(m_picture.get(), float(left + part.left), float(top + part.top));
}

void CMultiLineEditor::SetText(const std::string& text)
{
    // The markers stay on their line numbers when the whole text is replaced.
    const std::map<int32_t, int32_t> markers = GetLineMarkers();
    m_buffer.SetText(text);
    SetLineMarkers(markers);
    ScrollToLine(std::min(GetFirstVisibleLine(), GetLineCount() - 1));
    m_errorLine = -1;
    SetSelection({}, {});
}

void CMultiLineEditor::SetState(const CMultiLineStateData& state)
{
    SetText(state.text);
    SetLineMarkers(state.markers);
    ScrollToLine(state.firstLine);
    GetState(m_savedState);
    FreeBackBuffer();
}

void CMultiLineEditor::GetState(CMultiLineStateData& state) const
{
    state.text = GetText();
    state.markers = GetLineMarkers();
    state.firstLine = GetFirstVisibleLine();
}

std::map<int32_t, int32_t> CMultiLineEditor::GetLineMarkers() const
{
    // The markers kept for lines the text did not have, unless the text has grown to them:
    // those lines carry their own flags now.
    std::map<int32_t, int32_t> markers;
    const int32_t lineCount = m_buffer.GetLineCount();
    for (const auto& [line, value] : m_markersBeyondText)
        if (line < 0 || line >= lineCount)
            markers.emplace(line, value);
    SaveLineFlags(m_buffer, markers);
    return markers;
}

void CMultiLineEditor::SetLineMarkers(const std::map<int32_t, int32_t>& markers)
{
    m_bookmarksPresent = RestoreLineFlags(m_buffer, markers);
    m_markersBeyondText.clear();
    for (const auto& [line, value] : markers)
        if (line < 0 || line >= m_buffer.GetLineCount())
            m_markersBeyondText[line] = value;
}

void CMultiLineEditor::Reparse()
{
    m_lineSpans.clear();
    if (m_owner == nullptr)
        return;
    if (CMultiLineEditorParser* parser = m_owner->GetParser())
        parser->Parse(*this, m_lineSpans);
}

void CMultiLineEditor::CommitEdit()
{
    CMultiLineStateData state;
    GetState(state);
    // The owner may give this editor a new state while it handles the report.
    const CMultiLineStateData saved = m_savedState;
    if (m_owner != nullptr)
        m_owner->OnEditFinished(saved, state);
}

// Painting ---------------------------------------------------------------------------------------

uint32_t CMultiLineEditor::GetColor(int index)
{
    // An owner answers for every index: a colour without alpha is no colour. Views without an
    // owner use the fixed defaults.
    if (m_owner != nullptr)
    {
        const uint32_t colour = m_owner->GetColor(index);
        return (colour >> 24) != 0 ? colour | 0xFF000000u : kNoArgbColor;
    }
    const uint32_t fixed = GetFixedColor(index);
    return fixed == kNoColor ? kNoArgbColor : ColorRefToArgb(fixed);
}

float CMultiLineEditor::GetMarginWidth() const
{
    return GetLineMarginWidth(true, GetCharWidth(), GetLineNumberDigits(GetLineCount()));
}

float CMultiLineEditor::GetHiddenMarginWidth() const
{
    return GetLineMarginWidth(false, GetCharWidth(), 0);
}

void CMultiLineEditor::DrawMargin(platform::Graphics& graphics, const platform::RectF& margin,
                                  int32_t line, uint32_t flags)
{
    if (line >= 0 && line == m_errorLine)
        flags |= 1;
    LineMarginView view;
    view.marginShown = GetSelectionMargin();
    view.charWidth = GetCharWidth();
    view.lineCount = std::max(GetLineCount(), 1);
    view.digits = GetLineNumberDigits(view.lineCount);
    view.flags = flags;
    view.font = GetFont();
    view.color = [this](int index) { return GetColor(index); };
    // A line without a background of its own, or whose colour is none, has the text's.
    const LineColorIndexes lineColors = GetLineColorIndexes(flags);
    view.lineBackground = lineColors.background >= 0 ? GetColor(lineColors.background) : 0;
    if ((view.lineBackground >> 24) == 0)
        view.lineBackground = GetColor(kCodeColorBackground);
    DrawLineMargin(graphics, margin, line, view);
}

void CMultiLineEditor::DrawLine(platform::Graphics& graphics, platform::PointF origin,
                                const platform::RectF& clip, int32_t line)
{
    if (line < 0 || size_t(line) >= m_lineSpans.size())
    {
        TextView::DrawLine(graphics, origin, clip, line);
        return;
    }
    const int32_t length = m_buffer.GetLineLength(line);
    const LineRecord& record = m_lineSpans[size_t(line)];
    if (length == 0 || record.empty())
        return;
    // No colour is drawn as the opaque white it stands for.
    m_pieceText = GetColor(platform::kTextColorText) | 0xFF000000u;
    m_pieceBackground = 0;
    for (const LineSpan& span : record)
    {
        const int32_t count = std::min(span.last - span.first + 1, length - span.first);
        if (count < 0)
            return;
        const uint32_t savedText = m_pieceText;
        const uint32_t savedBackground = m_pieceBackground;
        if (span.style >= 0 && m_owner != nullptr)
        {
            const uint32_t background = m_owner->GetFormatColor(span.style, true);
            const uint32_t text = m_owner->GetFormatColor(span.style, false);
            if ((background >> 24) != 0)
                m_pieceBackground = background;
            if ((text >> 24) != 0)
                m_pieceText = text;
        }
        DrawLinePiece(graphics, origin, line, span.first, count);
        m_pieceText = savedText;
        m_pieceBackground = savedBackground;
    }
}

// The editing window -----------------------------------------------------------------------------

bool CMultiLineEditor::CreateEditor(const platform::WindowRect& rect, platform::WindowHandle parent)
{
    if (!Create({}, platform::kWsChild | platform::kWsVisible, rect, parent))
        return false;
    SetFocus();
    return true;
}

bool CMultiLineEditor::OnCreate()
{
    if (!TextView::OnCreate())
        return false;
    const float fontHeight = m_owner != nullptr ? m_owner->GetFontHeight() : 13;
    SetFont(kEditorFont, std::floor(fontHeight + 0.5f));
    SetTabWidth(TabIndent());
    const platform::WindowRect client = GetClientRect();
    SetSelectionMargin(float(client.Width()) > 20 * fontHeight &&
                       float(client.Height()) > fontHeight);
    return true;
}

void CMultiLineEditor::OnDestroy()
{
    // The watch for presses outside belongs to the focused editor, which may be another one.
    if (g_focusedEditor == this)
    {
        g_focusedEditor = nullptr;
        RemoveMouseHook();
    }
    TextView::OnDestroy();
}

void CMultiLineEditor::OnKeyDown(uint32_t virtualKey, uint32_t repeatCount, uint32_t flags)
{
    if (virtualKey == platform::kVkEscape)
    {
        const CMultiLineStateData saved = m_savedState;
        SetState(saved);
        if (m_owner != nullptr)
            m_owner->OnEditChanged();
        ReturnFocus();
        return;
    }
    TextView::OnKeyDown(virtualKey, repeatCount, flags);
}

void CMultiLineEditor::OnTextEdited(platform::TextEdit)
{
    if (m_owner != nullptr)
        m_owner->OnEditChanged();
    InvalidateLines(GetFirstVisibleLine());
}

bool CMultiLineEditor::LoadContextMenu(platform::PopupMenu& menu)
{
    // The owner's entries come first; the kit's editing commands follow them.
    return m_owner != nullptr && m_owner->LoadContextMenu(&menu) && TextView::LoadContextMenu(menu);
}

void CMultiLineEditor::OnMenuCommand(uint32_t command)
{
    if (m_owner != nullptr)
        m_owner->OnMenuCommand(int(command));
}

void CMultiLineEditor::OnSetFocus(platform::WindowHandle previous)
{
    TextView::OnSetFocus(previous);
    // Back from the view's own menu: the edit went on, and so does where it returns the focus.
    if (g_focusedEditor == this)
        return;
    TakeFocus(previous);
}

void CMultiLineEditor::OnKillFocus(platform::WindowHandle next)
{
    TextView::OnKillFocus(next);
    // The view's own context menu takes the focus while it runs: the edit stays open, and the
    // chosen command (a paste, an owner's snippet) belongs to it, as one step of the owner's.
    if (IsShowingOwnMenu())
        return;
    m_previousFocus = 0;
    if (g_focusedEditor == this)
        g_focusedEditor = nullptr;
    RemoveMouseHook();
    CommitEdit();
}

void CMultiLineEditor::TakeFocus(platform::WindowHandle previous)
{
    if (g_focusedEditor != nullptr && g_focusedEditor != this)
        g_focusedEditor->ReturnFocus();
    m_previousFocus = previous;
    g_focusedEditor = this;
    if (g_mouseHook != 0)
        return;
    // A press on any other window of ours, while no window holds the capture, ends the edit.
    g_mouseHook = platform::WindowSystem::Get().AddInputFilter(
        [](platform::InputMessage& message)
        {
            platform::WindowSystem& system = platform::WindowSystem::Get();
            CMultiLineEditor* editor = g_focusedEditor;
            if (editor != nullptr && platform::IsButtonDownMessage(message.message) &&
                system.GetCapture() == 0 && message.window != editor->GetHandle())
                editor->ReturnFocus();
            // The press goes on to its window.
            return false;
        });
}

void CMultiLineEditor::RemoveMouseHook()
{
    if (g_mouseHook == 0)
        return;
    platform::WindowSystem::Get().RemoveInputFilter(g_mouseHook);
    g_mouseHook = 0;
}

void CMultiLineEditor::ReturnFocus()
{
    platform::WindowSystem& system = platform::WindowSystem::Get();
    if (m_previousFocus != 0 && system.IsWindow(m_previousFocus))
        system.SetFocus(m_previousFocus);
    else if (GetParentWindow() != nullptr)
        system.SetFocus(GetParent());
    else
        system.SetFocus(0);
}

void ScrollViewToLine(CMultiLineEditor& view, int32_t line, bool clamp)
{
    if (clamp)
        line = std::max(std::min(line, view.GetLineCount() - view.GetScreenLines()), 0);
    view.ScrollToLine(line);
}
