#include "editor/code/MultiLineEditor.h"

#include "editor/code/MultiLineEditorOwner.h"

#include <algorithm>
#include <cmath>

namespace
{

// Line records reserved at construction.
constexpr size_t kReservedLines = 1024;

} // namespace

CMultiLineEditor::CMultiLineEditor(IMultiLineEditorOwner* owner)
    : m_owner(owner), m_lines(SplitTextLines({}))
{
    m_lineSpans.reserve(kReservedLines);
}

CMultiLineEditor::~CMultiLineEditor() = default;

void CMultiLineEditor::Draw(platform::Graphics*, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, float zoom)
{
    if (HasWindow())
        return;
    const int32_t width = right - left;
    const int32_t height = bottom - top;
    if (width != m_pictureWidth || height != m_pictureHeight)
    {
        m_pictureWidth = width;
        m_pictureHeight = height;
        m_hasPicture = false;
    }
    if (m_hasPicture)
        return;
    // Painting the text itself comes with the drawing layer's text output; what the owner
    // reads of a painted picture is kept here.
    m_selectionMargin = width > 40 * zoom && height > 2 * zoom;
    const int32_t fontHeight = int32_t(std::lround(2 * zoom));
    m_screenLines = fontHeight > 0 ? std::max(height, 0) / fontHeight : 0;
    m_moreText = m_firstLine + m_screenLines < GetLineCount();
    m_hasPicture = true;
}

void CMultiLineEditor::SetText(const std::string& text)
{
    m_text = text;
    m_lines = SplitTextLines(m_text);
    m_firstLine = std::min(m_firstLine, GetLineCount() - 1);
    m_errorLine = -1;
}

void CMultiLineEditor::SetState(const CMultiLineStateData& state)
{
    SetText(state.text);
    m_markers = state.markers;
    ScrollToLine(state.firstLine);
    GetState(m_savedState);
    FreeBackBuffer();
}

void CMultiLineEditor::GetState(CMultiLineStateData& state) const
{
    state.text = m_text;
    state.markers = m_markers;
    state.firstLine = m_firstLine;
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

void CMultiLineEditor::ScrollToLine(int32_t line)
{
    m_firstLine = std::clamp(line, 0, std::max(GetLineCount() - 1, 0));
}

int32_t CMultiLineEditor::GetLineOfOffset(int32_t offset) const
{
    // The last line that starts at or before the offset: a line break belongs to its line.
    const auto after =
        std::upper_bound(m_lines.begin(), m_lines.end(), offset,
                         [](int32_t at, const TextLine& line) { return at < line.first; });
    return std::max(int32_t(after - m_lines.begin()) - 1, 0);
}

void ScrollViewToLine(CMultiLineEditor& view, int32_t line, bool clamp)
{
    if (clamp)
        line = std::max(std::min(line, view.GetLineCount() - view.GetScreenLines()), 0);
    view.ScrollToLine(line);
}
