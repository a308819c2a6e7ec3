#pragma once
// What the components that show editable text in their body share (the code component and
// the multi-line edit): the edit area's pixel rectangle, the scroll marks beside it, the wheel
// scrolling and the stored line markers.

#include "platform/draw/Geometry.h"
#include "platform/ui/WindowTypes.h"

#include <cstdint>
#include <map>
#include <memory>

class CInst;
class CMultiLineEditor;
class CMultiLineStateData;
class CPrimitiveSymbol;
class IMultiLineEditorOwner;
namespace platform
{
class Archive;
class Graphics;
} // namespace platform

// The whole body (x - 1, y - 1, width + 4, height + 2) of a component at (x, y), times the
// zoom; and the label's box above it for a position.
platform::RectF TextBodyRect(platform::PointF position, float width, float height, float zoom);
platform::RectF TextBodyLabelRect(platform::PointF point, float width);
// The descriptor's edit background and edit area placed around a text of the size.
void PlaceTextBodyGraphics(CPrimitiveSymbol* symbol, float width, float height);
// The editor, made on first use with the state.
CMultiLineEditor& TextBodyEditor(std::unique_ptr<CMultiLineEditor>& editor,
                                 IMultiLineEditorOwner* owner, const CMultiLineStateData& state);
// A finished edit goes to the engine's schematic window, which records it as one undoable
// change (rebuilding the audio code afterwards with audioRebuild); nothing without a window.
void RecordTextBodyEdit(CInst& component, const CMultiLineStateData& oldState,
                        const CMultiLineStateData& newState, bool audioRebuild);
// The edit area (1, 0, width, height) of a component at a position (grid units), at a zoom
// and a view's scroll offset (pixels), rounded to pixels.
platform::WindowRect TextBodyEditRect(platform::PointF position, float width, float height,
                                      float zoom, platform::PointF viewOffset);
// Sends the editor's window a left-button press and release at a point (grid units of the
// module whose view has the zoom and scroll offset), so that its caret lands there.
void PressTextBodyEditor(CMultiLineEditor& editor, platform::PointF point, float zoom,
                         platform::PointF viewOffset);
// Triangles at the edit area's right edge: pointing up while lines lie above the first visible
// one, pointing down while more lie below the visible ones; in the style colours given.
void DrawTextBodyScrollMarks(platform::Graphics& graphics, const platform::WindowRect& rect,
                             float zoom, const CMultiLineEditor& editor, int32_t upStyleId,
                             int32_t downStyleId);
// Scrolls the editor by three lines a wheel notch, kept within the text; true when the first
// visible line changed.
bool ScrollTextBody(CMultiLineEditor& editor, float notches);
// The markers a stored text carries: (line, value) pairs from the version that stores pairs,
// one value per line from the version that stores lists (0 for none), nothing before.
void LoadLineMarkers(platform::Archive& archive, int version, std::map<int32_t, int32_t>& markers);
// Writes the markers as pairs.
void SaveLineMarkers(platform::Archive& archive, const std::map<int32_t, int32_t>& markers);
