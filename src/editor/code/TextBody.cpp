/*
 * Does the shared work of components that show text in their bodies: it places the text, makes the
 * editor, passes clicks and wheel turns to it and hands finished edits on for undo. The functions
 * keep no state; the caller holds the editor pointer and the text state and passes them in. Grid
 * units become pixels by multiplying by the zoom, and a view's scroll offset is subtracted after
 * that.
 */
#include "editor/code/TextBody.h"

#include "editor/code/MultiLineEditor.h"
#include "editor/schematic/EditFinishedNotify.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "engine/Synth.h"
#include "graph/Inst.h"
#include "platform/Archive.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "registry/PrimitiveSymbol.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// Versions 144 to 152 hold a list and 153 onwards hold pairs, so the loader tests the larger
// number first.
constexpr int kMarkerPairsVersion = 153;
constexpr int kMarkerListVersion = 144;
constexpr float kLinesPerWheelNotch = 3;
// The scroll marks: width and height of the triangles and their distance from the corner, in
// grid units.
constexpr float kScrollMarkWidth = 0.8f;
constexpr float kScrollMarkHeight = 0.4f;
constexpr float kScrollMarkInset = 0.1f;
// The edit background reaches this far above and below the text.
constexpr float kBackgroundOverhang = 0.4f;

} // namespace

platform::RectF TextBodyRect(platform::PointF position, float width, float height, float zoom)
{
    // Position (10, 5), width 20, height 3 and zoom 2 give x 18, y 8, width 48 and height 10; two
    // grid units remain on either side of the edit area.
    return {(position.X - 1) * zoom, (position.Y - 1) * zoom, (width + 4) * zoom,
            (height + 2) * zoom};
}

platform::RectF TextBodyLabelRect(platform::PointF point, float width)
{
    return {point.X, point.Y - 1.5f, std::floor(width + 4), 2};
}

void PlaceTextBodyGraphics(CPrimitiveSymbol* symbol, float width, float height)
{
    if (symbol == nullptr)
        return;
    if (CGOPrimitiveElement* background = symbol->FindGraphic(CGOEditPrimitiveBackground::kKind))
        background->SetRect({0, -kBackgroundOverhang, width + 2, height + 2 * kBackgroundOverhang});
    if (CGOPrimitiveElement* area = symbol->FindGraphic(CGOEditPrimitiveEditArea::kKind))
        area->SetRect({1, 0, width, height});
}

CMultiLineEditor& TextBodyEditor(std::unique_ptr<CMultiLineEditor>& editor,
                                 IMultiLineEditorOwner* owner, const CMultiLineStateData& state)
{
    // The state counts only on the call that makes the editor; later calls return the existing one
    // with whatever text it holds by then.
    if (!editor)
    {
        editor = std::make_unique<CMultiLineEditor>(owner);
        editor->SetState(state);
    }
    return *editor;
}

void RecordTextBodyEdit(CInst& component, const CMultiLineStateData& oldState,
                        const CMultiLineStateData& newState, bool audioRebuild)
{
    CSynth* synth = component.GetSynth();
    if (synth == nullptr)
        return;
    auto record = std::make_unique<CEditFinishedNotify>();
    record->component = &component;
    record->moveNext = 1;
    record->rePress = 1;
    record->audioRebuild = audioRebuild ? 1 : 0;
    // The record owns copies, so it does not depend on how long the caller's states live.
    record->before = std::make_unique<CMultiLineStateData>(oldState);
    record->after = std::make_unique<CMultiLineStateData>(newState);
    SendEditFinished(synth->m_schematicWnd, CEditFinishedNotify::kCodeEditor, std::move(record));
}

platform::WindowRect TextBodyEditRect(platform::PointF position, float width, float height,
                                      float zoom, platform::PointF viewOffset)
{
    platform::WindowRect rect;
    rect.left = int32_t(std::lround((position.X + 1) * zoom - viewOffset.X));
    rect.top = int32_t(std::lround(position.Y * zoom - viewOffset.Y));
    // The size is rounded apart from the corner, so scrolling moves the rectangle without changing
    // its size. With x 10, width 20, zoom 1.5 and offset 4, left is 12.5 rounded to 13 and right
    // is 43.
    rect.right = rect.left + int32_t(std::lround(width * zoom));
    rect.bottom = rect.top + int32_t(std::lround(height * zoom));
    return rect;
}

void PressTextBodyEditor(CMultiLineEditor& editor, platform::PointF point, float zoom,
                         platform::PointF viewOffset)
{
    const platform::WindowRect rect = editor.GetRect();
    const platform::WindowPoint pixel{
        int32_t(std::lround(point.X * zoom - viewOffset.X)) - rect.left,
        int32_t(std::lround(point.Y * zoom - viewOffset.Y)) - rect.top};
    platform::WindowSystem& system = platform::WindowSystem::Get();
    system.SendMessage(editor.GetHandle(), platform::kWmLButtonDown, platform::kMkLButton,
                       platform::MakePointParam(pixel));
    system.SendMessage(editor.GetHandle(), platform::kWmLButtonUp, 0,
                       platform::MakePointParam(pixel));
}

void DrawTextBodyScrollMarks(platform::Graphics& graphics, const platform::WindowRect& rect,
                             float zoom, const CMultiLineEditor& editor, int32_t upStyleId,
                             int32_t downStyleId)
{
    const float right = float(rect.right);
    const float middle = right - kScrollMarkWidth / 2 * zoom;
    const float left = right - kScrollMarkWidth * zoom;
    // A triangle at the right edge pointing to more text: its base across, its point at tip.
    const auto fillMark = [&](float tip, float base, int32_t styleId)
    {
        const platform::PointF points[] = {{left, base}, {right, base}, {middle, tip}};
        const platform::SolidBrush brush(platform::Color(GetSchematicSetting(styleId)->colour));
        graphics.FillPolygon(&brush, points, 3);
    };
    if (editor.GetFirstVisibleLine() > 0)
    {
        const float tip = float(rect.top) + kScrollMarkInset * zoom;
        fillMark(tip, tip + kScrollMarkHeight * zoom, upStyleId);
    }
    // With a window the answer comes from the live counts; without one it is what the last draw
    // found, so the editor has to be drawn before its marks.
    const bool moreText =
        editor.HasWindow()
            ? editor.GetLineCount() > editor.GetFirstVisibleLine() + editor.GetScreenLines()
            : editor.HasMoreText();
    if (moreText)
    {
        const float tip = float(rect.bottom) - kScrollMarkInset * zoom;
        fillMark(tip, tip - kScrollMarkHeight * zoom, downStyleId);
    }
}

bool ScrollTextBody(CMultiLineEditor& editor, float notches)
{
    const int32_t before = editor.GetFirstVisibleLine();
    ScrollViewToLine(editor, before - int32_t(std::lround(kLinesPerWheelNotch * notches)), true);
    return editor.GetFirstVisibleLine() != before;
}

void LoadLineMarkers(platform::Archive& archive, int version, std::map<int32_t, int32_t>& markers)
{
    markers.clear();
    if (version >= kMarkerPairsVersion)
    {
        const int32_t count = archive.Get<int32_t>();
        // A negative count is checked as 0 and the loop then reads nothing. A pair is two 32-bit
        // numbers, hence 8 bytes.
        archive.CheckCount(uint64_t(std::max(count, 0)), 8);
        for (int32_t i = 0; i < count; ++i)
        {
            // The line is read in a statement of its own because an assignment evaluates its right
            // side first, which would swap the two numbers. A repeated line keeps its last value.
            const int32_t line = archive.Get<int32_t>();
            markers[line] = archive.Get<int32_t>();
        }
    }
    else if (version >= kMarkerListVersion)
    {
        const int32_t count = archive.Get<int32_t>();
        archive.CheckCount(uint64_t(std::max(count, 0)), 4);
        for (int32_t i = 0; i < count; ++i)
            if (const int32_t value = archive.Get<int32_t>(); value != 0)
                markers[i] = value;
    }
}

void SaveLineMarkers(platform::Archive& archive, const std::map<int32_t, int32_t>& markers)
{
    // The count, then line before value, is the order in which the pair branch of LoadLineMarkers
    // reads them back.
    archive << uint32_t(markers.size());
    for (const auto& [line, value] : markers)
        archive << line << value;
}
