/*
 * Draws a component body as a column of option rows, turns clicks on the rows into selections, and
 * stores the selection with the schematic. The options and the selection live together in one
 * snapshot that is replaced rather than changed, so a draw works on a consistent set while an edit
 * publishes the next. Clicks and loading both go through the virtual SelectOption and
 * DeselectOption, which a derived selector overrides to act on the choice, while MarkSelected
 * alone records it. Drawing and hit testing take their geometry from the same GetRowRect, so what
 * is shown and what is hit agree. Body height follows the number of options, and width is the only
 * size that is set.
 */
#include "streams/devices/OptionSelector.h"

#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/UiFont.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/Pen.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/SymbolBuilders.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// Streams before this version hold no selector data.
constexpr int kFirstSelectorVersion = 13;
constexpr float kMinimumWidth = 6;
constexpr float kMaximumWidth = 32000;
constexpr int32_t kMaximumStoredIndex = 65535;
constexpr float kRowTop = 2.2f;
// In grid units. Rows of 1.6 at a pitch of 2 leave a gap of 0.4: row 0 spans 2.2 to 3.8 and row 1
// spans 4.2 to 5.8.
constexpr float kRowPitch = 2;
constexpr float kRowHeight = 1.6f;
constexpr float kRowRightMargin = 2.5f;
constexpr float kBorderWidth = 0.25f;
constexpr float kTextSize = 1.1f;
constexpr int32_t kFontRegular = 19;
constexpr int32_t kFontSelected = 20;
constexpr int32_t kFontEmptyText = 21;
const char* const kEllipsis = "...";
// Room for every line of a measured text.
constexpr float kMeasureHeight = 1000000.0f;

uint32_t SettingColour(int32_t id)
{
    return GetSchematicSetting(id)->colour;
}

} // namespace

// Returns the text whole when it stays below the limit on one line, otherwise the longest prefix
// that does so with "..." added. Width is in pixels, at the same zoom the font was made for.
std::string FitOptionText(platform::Graphics& graphics, const std::string& text,
                          const platform::Font* font, float width, float zoom)
{
    const float limit = width - kBorderWidth * zoom;
    // Whether the prefix and the tail reach the limit or take more than the row's one line.
    const auto reaches = [&](size_t length, const char* tail)
    {
        platform::RectF bounds;
        int lines = 0;
        // With no font or a failed measurement nothing counts as reaching the limit, so the text
        // comes back uncut.
        if (font == nullptr ||
            graphics.MeasureString(text.substr(0, length) + tail, font,
                                   platform::RectF{0, 0, width, kMeasureHeight}, nullptr, &bounds,
                                   nullptr, &lines) != platform::Ok)
            return false;
        return bounds.Width >= limit || lines > 1;
    };
    // Prefixes twice as long each time, so that a long text is measured only about as far as
    // the row shows it: the first that reaches the limit bounds the cut.
    size_t measured = std::min<size_t>(text.size(), 64);
    // A text of 300 bytes is tried at 64, 128 and 256, and then measured becomes 300 without that
    // length having been tried.
    while (measured < text.size() && !reaches(measured, ""))
        measured = std::min(text.size(), measured * 2);
    // The loop never measures the full length, so that is done here. If a shorter prefix already
    // reached the limit, the first test fails and nothing more is measured.
    if (measured == text.size() && !reaches(measured, ""))
        return text;
    // The first prefix that reaches the limit with "...", found by halving.
    size_t low = 1;
    // The prefix of this length reached the limit without the dots, so it does with them too and
    // needs no test of its own.
    size_t high = std::max<size_t>(measured, 1);
    // Prefixes shorter than low fit with the dots, and the one at high does not. If 10 characters
    // fit and 11 do not, both end at 11 and the cut keeps low - 1 = 10. When not even one fits,
    // low stays 1 and only the dots remain.
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (reaches(middle, kEllipsis))
            high = middle;
        else
            low = middle + 1;
    }
    return text.substr(0, text.empty() ? 0 : low - 1) + kEllipsis;
}

CInstOptionSelector::CInstOptionSelector(int16_t typeId, CInstCustom* parent,
                                         platform::PointF position)
    : CInst(typeId, parent, position), m_colourBase(kStyleOptionSelectorGroup),
      m_options(std::make_shared<const std::vector<std::string>>())
{
    // An empty snapshot is published at once, because the drawing and selection code dereferences
    // the rows and their options without a null test.
    auto rows = std::make_shared<Rows>();
    rows->options = m_options;
    m_rows.store(std::move(rows));
    Resize({14, 8});
}

CInstOptionSelector::~CInstOptionSelector() = default;

// Reads in the order Save writes: width, height, then one index or a count with its indices.
// Indices are not checked against the options, so a selection can be restored before its list is
// filled.
void CInstOptionSelector::Load(platform::Archive& archive, int version)
{
    if (version < kFirstSelectorVersion)
        return;
    archive >> m_width >> m_height;
    // A width the body's 16-bit offsets cannot hold, or no number, is a damaged record.
    if (!std::isfinite(m_width) || std::fabs(m_width) > kMaximumWidth)
        platform::ThrowFileCorrupted();
    auto apply = [this](int32_t index)
    {
        // A stored index far beyond any option list would only grow the marks.
        if (index > kMaximumStoredIndex)
            return;
        if (!IsOptionDisabled(index))
            SelectOption(index, false);
    };
    // With nothing selected the stored index is -1, and it is passed on as well, so an override of
    // SelectOption has to cope with -1.
    if (m_singleSelection)
        apply(archive.Get<int32_t>());
    else
    {
        const uint32_t count = archive.Get<uint32_t>();
        archive.CheckCount(count, sizeof(int32_t));
        for (uint32_t i = 0; i < count; ++i)
            apply(archive.Get<int32_t>());
    }
    // The stored width is already without the 2 units Resize takes off, so they are added back: 12
    // goes in as 14 and stays 12. The call also applies the minimum width and moves the outputs.
    Resize({m_width + 2, m_height});
}

void CInstOptionSelector::Save(platform::Archive& archive)
{
    archive << m_width << m_height;
    if (m_singleSelection)
    {
        archive << GetSelectedIndex();
        return;
    }
    // The count goes first because Load needs it to know how many indices follow.
    archive << CountSelected();
    ForEachSelected([&](int32_t index) { archive << index; });
}

// Takes the full width including 2 units of margin and ignores the height: 14 gives 12, and 7
// gives the minimum of 6. The result tells whether the rounded width changed, so a drag from 14 to
// 14.3 returns false.
bool CInstOptionSelector::Resize(platform::PointF size)
{
    const float width = std::round(std::max(size.X - 2, kMinimumWidth));
    const bool changed = width != m_width;
    m_width = width;
    // Outputs sit at the right edge and must follow it. The offset is 16 bits wide, so the width
    // has to stay within that range.
    for (CConnectorOut* output : m_outputs)
        output->m_xOffset = static_cast<int16_t>(m_width);
    return changed;
}

// The body starts one unit left of m_x: at m_x 10 with width 12 it spans 9 to 23 before zoom.
platform::RectF CInstOptionSelector::GetRect(float zoom)
{
    return {(float(m_x) - 1) * zoom, float(m_y) * zoom, (m_width + 2) * zoom,
            GetBodyHeight() * zoom};
}

platform::RectF CInstOptionSelector::GetLabelRect(platform::PointF point)
{
    return {point.X, point.Y - 1.5f, m_width + 2, 2};
}

void CInstOptionSelector::DrawAt(platform::Graphics* graphics, platform::PointF position,
                                 float zoom, const platform::RectF* clip, uint32_t flags)
{
    CPrimitiveSymbol* symbol = GetSymbol();
    if (symbol == nullptr || zoom == 0)
        return;
    // The body height depends on the options, which may have changed since the last draw, so the
    // symbol is sized before the base class draws.
    SizeStdSymbolBody(symbol, m_width, GetBodyHeight());
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstOptionSelector::DrawBody(platform::Graphics* graphics, platform::PointF position,
                                   float zoom, const platform::RectF* clip, uint32_t)
{
    if (graphics == nullptr)
        return;
    // One snapshot serves the whole draw. Options replaced meanwhile cannot change the row count
    // or free the names in use.
    const std::shared_ptr<const Rows> rows = ShownRows();
    if (rows->options->empty())
    {
        DrawEmptyText(*graphics, position, zoom);
        return;
    }
    // Only the rows the clip (pixels) shows are drawn: a long options text costs what the
    // window holds.
    const auto count = static_cast<double>(rows->options->size());
    double first = 0;
    double end = count;
    if (clip != nullptr && zoom > 0)
    {
        const double top = double(clip->Y) / zoom - position.Y - kRowTop;
        const double bottom = double(clip->Y + clip->Height) / zoom - position.Y - kRowTop;
        if (std::isfinite(top) && std::isfinite(bottom))
        {
            // Position 0, zoom 10 and a clip from 100 to 150 pixels give top 7.8 and bottom 12.8,
            // hence first 3 and end 8. Rows 4 to 6 are the visible ones, and one spare on each
            // side covers borders and rounding. A clip beyond the list gives an empty range.
            first = std::clamp(std::floor((top - kRowHeight) / kRowPitch), 0.0, count);
            end = std::clamp(std::ceil(bottom / kRowPitch) + 1, first, count);
        }
    }
    for (auto i = static_cast<int32_t>(first); i < static_cast<int32_t>(end); ++i)
        DrawRow(*graphics, *rows, position, zoom, i);
}

void CInstOptionSelector::DrawRow(platform::Graphics& graphics, const Rows& rows,
                                  platform::PointF position, float zoom, int32_t index)
{
    const platform::RectF row = GetRowRect(index);
    const float left = (position.X + row.X) * zoom;
    const float top = (position.Y + row.Y) * zoom;
    const float right = left + row.Width * zoom;
    const float bottom = top + row.Height * zoom;
    const float diameter = kRowHeight * zoom;

    platform::GraphicsPath path;
    // The diameter equals the row height, so two quarter arcs form a half circle at one end.
    // Angles run clockwise from the right, and the points are added in one direction around the
    // outline so that the figure closes without crossing itself.
    if (m_roundedRight)
    {
        path.AddLine(left, top, right - diameter / 2, top);
        path.AddArc(right - diameter, top, diameter, diameter, 270, 90);
        path.AddArc(right - diameter, top, diameter, diameter, 0, 90);
        path.AddLine(right - diameter / 2, bottom, left, bottom);
    }
    else
    {
        path.AddLine(right, bottom, left + diameter / 2, bottom);
        path.AddArc(left, top, diameter, diameter, 90, 90);
        path.AddArc(left, top, diameter, diameter, 180, 90);
        path.AddLine(left + diameter / 2, top, right, top);
    }
    path.CloseFigure();

    // Selected is tested first, so an option that is both selected and disabled is drawn as
    // selected.
    const int32_t state = IsSelectedIn(rows, index) ? kStyleSelectorStateSelected
                          : IsOptionDisabled(index) ? kStyleSelectorStateDisabled
                                                    : kStyleSelectorStateNormal;
    platform::SolidBrush fill{platform::Color(
        SettingColour(SelectorStyleId(m_colourBase, state, kStyleSelectorPartBackground)))};
    platform::Pen border{platform::Color(SettingColour(
                             SelectorStyleId(m_colourBase, state, kStyleSelectorPartBorder))),
                         kBorderWidth * zoom};
    graphics.FillPath(&fill, &path);
    graphics.DrawPath(&border, &path);

    const bool selected = state == kStyleSelectorStateSelected;
    // The narrowing comes off the straight end: the left one when the right is rounded, otherwise
    // the right one. The rectangle is in grid units until it is scaled below.
    const float narrowing = m_textIndent + (selected ? 0.5f : 0.25f);
    platform::RectF textRect{row.X + position.X, row.Y + position.Y + 0.1f, row.Width - narrowing,
                             row.Height};
    if (m_roundedRight)
        textRect.X += narrowing;
    textRect = {textRect.X * zoom, textRect.Y * zoom, textRect.Width * zoom,
                textRect.Height * zoom};
    std::unique_ptr<platform::Font> font =
        CreateUiFont(selected ? kFontSelected : kFontRegular, kTextSize * zoom);
    CSmoothingScope smoothing(graphics, false);
    DrawStringInRect(
        graphics, textRect,
        FitOptionText(graphics, (*rows.options)[index], font.get(), textRect.Width, zoom),
        font.get(), SettingColour(SelectorStyleId(m_colourBase, state, kStyleSelectorPartText)),
        m_roundedRight ? 0 : 2, 0, false);
}

void CInstOptionSelector::DrawEmptyText(platform::Graphics& graphics, platform::PointF position,
                                        float zoom)
{
    float left = position.X + RowLeft() - 0.5f;
    if (m_roundedRight)
        left += m_textIndent + 0.5f;
    const platform::RectF rect{left * zoom, (position.Y + 2.3f) * zoom,
                               (m_width - 2 - m_textIndent) * zoom, kRowHeight * zoom};
    std::unique_ptr<platform::Font> font = CreateUiFont(kFontEmptyText, kTextSize * zoom);
    CSmoothingScope smoothing(graphics, false);
    DrawStringInRect(
        graphics, rect, FitOptionText(graphics, GetEmptyText(), font.get(), rect.Width, zoom),
        font.get(), SettingColour(m_colourBase + kStyleSelectorNoOptionText), 1, 1, false);
}

void CInstOptionSelector::OnMouse(CMouseEventInfo& event)
{
    if (event.m_kind != kMouseLeftDown)
        return;
    const platform::PointF relative{event.m_point.X - float(m_x), event.m_point.Y - float(m_y)};
    // The size is read again on each pass because ToggleOption calls virtual methods that may
    // replace the options. Rows do not overlap, so a point hits at most one, and a click in a gap
    // toggles nothing.
    for (int32_t i = 0; i < static_cast<int32_t>(Options().size()); ++i)
    {
        if (!GetRowRect(i).Contains(relative))
            continue;
        ToggleOption(i);
        if (CSynth* synth = GetSynth())
            synth->RequestRedraw(nullptr, nullptr, false);
    }
}

// The point is relative to the component, unlike the one in OnMouse. The area runs from the first
// row to the last with the gaps included. The target returned is a member, valid only as long as
// the component.
CMouseTarget* CInstOptionSelector::GetMouseTarget(platform::PointF point)
{
    if (Options().empty())
        return nullptr;
    const platform::RectF first = GetRowRect(0);
    const platform::RectF last = GetRowRect(static_cast<int32_t>(Options().size()) - 1);
    const platform::RectF rows{first.X, first.Y, first.Width, last.Y + last.Height - first.Y};
    if (!rows.Contains(point))
        return nullptr;
    m_mouseTarget.m_code = -1;
    return &m_mouseTarget;
}

// Only records the choice. Overrides that act on it can use the flag, which is true from
// ToggleOption and false from Load.
void CInstOptionSelector::SelectOption(int32_t index, bool)
{
    MarkSelected(index);
}

void CInstOptionSelector::DeselectOption(int32_t index)
{
    // In single selection any index clears the choice, whichever option is selected. Otherwise
    // IsSelected is false for an index outside the marks, which keeps the write below in range.
    if (m_singleSelection ? GetSelectedIndex() == -1 : !IsSelected(index))
        return;
    EditRows(
        [&](Rows& rows)
        {
            if (m_singleSelection)
                rows.selectedIndex = -1;
            else
                rows.marks[static_cast<size_t>(index)] = 0;
        });
}

bool CInstOptionSelector::IsOptionDisabled(int32_t)
{
    return false;
}

std::string CInstOptionSelector::GetEmptyText()
{
    return "<no options>";
}

float CInstOptionSelector::GetBodyHeight()
{
    const size_t count = ShownRows()->options->size();
    // None and one option both give 5, leaving room for the empty text; two give 7 and three give
    // 9.
    return count < 2 ? 5.0f : 2.0f * float(count) + 3;
}

// Marks and the selected index are kept and refer to positions, so after the change they apply to
// whatever the new list holds there.
void CInstOptionSelector::SetOptions(std::vector<std::string> options)
{
    m_options = std::make_shared<const std::vector<std::string>>(std::move(options));
    EditRows([&](Rows& rows) { rows.options = m_options; });
}

// Copies the shown rows, edits the copy and publishes it, so readers holding the old snapshot see
// no change. Edits must not overlap: each starts from what it read, and the later store would drop
// the other's change.
template <typename Edit> void CInstOptionSelector::EditRows(const Edit& edit)
{
    auto rows = std::make_shared<Rows>(*ShownRows());
    edit(*rows);
    m_rows.store(std::move(rows));
}

// In single selection -1 counts as selected while nothing is chosen. Otherwise an index outside
// the marks is simply not selected.
bool CInstOptionSelector::IsSelectedIn(const Rows& rows, int32_t index) const
{
    if (m_singleSelection)
        return index == rows.selectedIndex;
    return index >= 0 && static_cast<size_t>(index) < rows.marks.size() &&
           rows.marks[static_cast<size_t>(index)] == 1;
}

int32_t CInstOptionSelector::GetSelectedIndex() const
{
    int32_t first = -1;
    ReadRows([&](const std::vector<std::string>&, int32_t selected) { first = selected; });
    return first;
}

int32_t CInstOptionSelector::CountSelected() const
{
    int32_t count = 0;
    ForEachSelected([&](int32_t) { ++count; });
    return count;
}

bool CInstOptionSelector::IsSelected(int32_t index) const
{
    return IsSelectedIn(*ShownRows(), index);
}

// Being disabled only blocks selecting; an option that is already selected can still be turned
// off.
void CInstOptionSelector::ToggleOption(int32_t index)
{
    if (IsSelected(index))
        DeselectOption(index);
    else if (!IsOptionDisabled(index))
        SelectOption(index, true);
}

void CInstOptionSelector::MarkSelected(int32_t index)
{
    // Selecting again publishes nothing. A negative index clears a single selection but is ignored
    // where several may be selected.
    if (m_singleSelection ? index == GetSelectedIndex() : index < 0 || IsSelected(index))
        return;
    EditRows(
        [&](Rows& rows)
        {
            if (m_singleSelection)
            {
                rows.selectedIndex = index;
                return;
            }
            // Marks grow only as far as needed, whatever the number of options: index 4 on empty
            // marks makes five entries, the first four 0.
            if (static_cast<size_t>(index) >= rows.marks.size())
                rows.marks.resize(static_cast<size_t>(index) + 1, 0);
            rows.marks[static_cast<size_t>(index)] = 1;
        });
}

// Clears a single selection through MarkSelected and not DeselectOption, so whatever an override
// does on deselecting does not run.
void CInstOptionSelector::ClearSelection()
{
    if (ShownRows()->selectedIndex == -1)
        return;
    MarkSelected(-1);
    if (GetRunMode() == 1)
        return;
    CSynth* synth = GetSynth();
    if (synth != nullptr && IsInRootModule())
        synth->RequestRedraw(this, nullptr, false);
}

void CInstOptionSelector::InvalidateOptions()
{
    CSynth* synth = GetSynth();
    if (synth == nullptr || !IsInRootModule())
        return;
    // The body, in grid units from the component's corner.
    platform::RectF rect = GetRect(1.0f);
    // Leaves the corner at -1, 0, since the body starts one unit left of the component.
    rect.X -= float(m_x);
    rect.Y -= float(m_y);
    synth->RequestRedraw(this, &rect, false);
}

// Relative to the component's corner and not checked against the options. With width 12, row 2 is
// 9.5 wide and spans 6.2 to 7.8.
platform::RectF CInstOptionSelector::GetRowRect(int32_t index) const
{
    return {RowLeft(), kRowTop + kRowPitch * float(index), m_width - kRowRightMargin, kRowHeight};
}
