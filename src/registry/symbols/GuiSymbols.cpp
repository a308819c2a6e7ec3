/*
 * Supplies the descriptor recipes of the GUI components: edits, dialogs, drawing steps, brushes,
 * bitmaps, colors, areas and mouse or keyboard input. The drawing steps are standard rows that
 * take a type 7 connector first and give one back, with their parameters listed in between. Edits,
 * inline bodies and round operators use shorter recipes, which need little more than a name and
 * type codes. Two rows also bring their own graphics, declared ahead of the table because the rows
 * keep only spans to them. GetGuiSymbolRows returns the finished table as a view, without any work
 * at run time.
 */
#include "registry/SymbolRow.h"

// Descriptor rows of the GUI and drawing primitives, in ascending id order.

namespace
{

using enum SymbolRecipe;

// Button of row 17, the one standard row in this table that has graphics. On a standard row the
// graphics are made after the standard look, so the button is added to a symbol that already has
// its output connector of type 9. The row leaves body at its default, whose width is 0, so no
// separate body is set for it. The rectangle reads as x, y, width and height: it covers x 1 to 3
// and y 2 to 4, whereas read as two corners it would have no height. Text is null, as the button
// carries no caption from here.
constexpr SymbolGraphic kGraphics17[] = {
    {SymbolGraphic::kTriggerButton, 0, nullptr, {1, 2, 2, 2}},
};

// Background and text area of row 236, nested by fixed margins. In x the body runs from -1 to 13,
// the background from 0 to 12 and the area from 1 to 11, so each lies 1 inside the one before. In
// y the area covers 0 to 14 and the background -0.4 to 14.4, a rim of 0.4 above and below, inside
// a body that ends at 16. A resize has to change all three: 4 units more width means 18 for the
// body, 16 for the background and 14 for the area. Both connectors are set at y 1, so a new height
// does not move them.
constexpr SymbolGraphic kGraphics236[] = {
    {SymbolGraphic::kEditBackground, 1, nullptr, {0, -0.4, 12, 14.8}},
    {SymbolGraphic::kEditArea, 1, nullptr, {1, 0, 10, 14}},
};

// clang-format off
constexpr SymbolRow kGuiRows[] = {
    // CInstAllEdit
    {.id = 11, .recipe = kEdit, .name = "Float", .flags = 0x3, .inputs = "2"},
    // CInstViewResize
    {.id = 12, .recipe = kStandard, .flags = 0x1, .inputs = "7 2 2 9", .outputs = "7"},
    // CInstModuleGuiSupersed
    {.id = 16, .recipe = kStandard, .flags = 0x8, .inputs = "7 2 2 15 15", .outputs = "7 2 2"},
    // CInstButtonTrigger
    {.id = 17, .recipe = kStandard, .flags = 0x3, .outputs = "9", .graphics = kGraphics17},
    // CInstMsgBox
    {.id = 18, .recipe = kStandard, .flags = 0x1, .inputs = "9 1 1 3 3", .outputs = "15"},
    // CInstAllEdit
    {.id = 29, .recipe = kEdit, .name = "Int", .flags = 0x3, .inputs = "3"},
    // CInstAreaFromFloat
    {.id = 54, .recipe = kStandard, .nameId = 21662, .flags = 0x1, .inputs = "2x4", .outputs = "8"},
    // CInstViewDrawLine
    {.id = 62, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14", .outputs = "7"},
    // CInstColorFromARGB
    {.id = 64, .recipe = kStandard, .nameId = 22382, .flags = 0x1, .inputs = "3x4", .outputs = "13", .firstTextId = 22383, .lastTextId = 22390},
    // CInstViewSection
    {.id = 84, .recipe = kStandard, .flags = 0x1, .inputs = "7 2x4", .outputs = "7"},
    // CInstAllEdit
    {.id = 88, .recipe = kEdit, .name = "String", .flags = 0x3, .inputs = "1"},
    // CInstDrawText
    {.id = 96, .recipe = kStandard, .nameId = 21490, .flags = 0x1, .inputs = "7 8 13 1 17 18", .outputs = "7"},
    // CInstViewDrawRoundRect
    {.id = 98, .recipe = kStandard, .flags = 0x8, .inputs = "7 8 14 2", .outputs = "7"},
    // CInstFileDialog
    {.id = 103, .recipe = kStandard, .flags = 0x3, .inputs = "9 1 3 1 1 1 1", .outputs = "1 9 9"},
    // CInstBitmapFile
    {.id = 105, .recipe = kStandard, .nameId = 20530, .flags = 0x1, .inputs = "1 9 9 9", .outputs = "16 3 3"},
    // CInstDrawBitmap
    {.id = 106, .recipe = kStandard, .nameId = 21416, .flags = 0x1, .inputs = "7 8 16 3", .outputs = "7"},
    // CInstDrawRotate
    {.id = 107, .recipe = kStandard, .nameId = 21488, .flags = 0x1, .inputs = "7 2 2 2", .outputs = "7"},
    // CInstViewDrawArc
    {.id = 109, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14 2 2", .outputs = "7"},
    // CInstDrawLoop
    {.id = 116, .recipe = kStandard, .nameId = 21486, .flags = 0x1, .inputs = "7 2 2 2", .outputs = "7 2"},
    // CInstAreaToFloat
    {.id = 130, .recipe = kStandard, .nameId = 20059, .flags = 0x1, .inputs = "8", .outputs = "2x4"},
    // CInstDrawInvalidateArea
    {.id = 131, .recipe = kStandard, .nameId = 21484, .flags = 0x1, .inputs = "7 8 9 15", .outputs = "7"},
    // CInstDrawInvalidate
    {.id = 132, .recipe = kStandard, .nameId = 21482, .flags = 0x1, .inputs = "7 9 15", .outputs = "7"},
    // CInstAreaUnion
    {.id = 133, .recipe = kRound, .name = "Union", .title = "U", .flags = 0x1, .inputs = "8 8", .outputs = "8"},
    // CInstColorToAHSV
    {.id = 142, .recipe = kStandard, .nameId = 25930, .flags = 0x1, .inputs = "13", .outputs = "3x4"},
    // CInstColorFromAHSV
    {.id = 143, .recipe = kStandard, .nameId = 25941, .flags = 0x1, .inputs = "3x4", .outputs = "13", .firstTextId = 25942, .lastTextId = 25949},
    // CInstViewScaleSupersed
    {.id = 162, .recipe = kStandard, .flags = 0x8, .inputs = "7 2 2", .outputs = "7"},
    // CInstColorDialog
    {.id = 171, .recipe = kStandard, .nameId = 21172, .flags = 0x1, .inputs = "9 3 13", .outputs = "13 9 9"},
    // CInstDrawBitmapArea
    {.id = 172, .recipe = kStandard, .nameId = 21418, .flags = 0x1, .inputs = "7 16 8 8 43", .outputs = "7"},
    // CInstGuiEdit
    {.id = 193, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 17 13 13 1 15 9 15 15", .outputs = "7 1 15"},
    // CInstGuiPopupList
    {.id = 194, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 17 13 13 1 3 3", .outputs = "7 1 3"},
    // CInstKeyDown
    {.id = 210, .recipe = kStandard, .flags = 0x1, .inputs = "15 24", .outputs = "3 3 3 1"},
    // CInstKeyUp
    {.id = 211, .recipe = kStandard, .flags = 0x1, .inputs = "15 24", .outputs = "3 3 3 1"},
    // CInstPen
    {.id = 214, .recipe = kStandard, .flags = 0x1, .inputs = "13 2 1", .outputs = "14"},
    // CInstFont
    {.id = 215, .recipe = kStandard, .flags = 0x1, .inputs = "1 2 1 1", .outputs = "17"},
    // CInstViewDrawRect
    {.id = 219, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14 2", .outputs = "7"},
    // CInstViewDrawEllipse
    {.id = 221, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14", .outputs = "7"},
    // CInstColorToARGB
    {.id = 223, .recipe = kStandard, .nameId = 21264, .flags = 0x1, .inputs = "13", .outputs = "3x4"},
    // CInstSmooth
    {.id = 224, .recipe = kStandard, .flags = 0x1, .inputs = "7 15 15", .outputs = "7"},
    // CInstBitmapSize
    {.id = 226, .recipe = kStandard, .nameId = 25350, .flags = 0x1, .inputs = "16", .outputs = "3 3"},
    // CInstMultiLineEdit
    {.id = 236, .recipe = kCustom, .nameId = 23646, .body = {-1, 0, 14, 16}, .flags = 0x3, .inputs = "1:1", .outputs = "1:1", .graphics = kGraphics236},
    // CInstGuiDropList
    {.id = 237, .recipe = kStandard, .flags = 0x1, .inputs = "7 2 2 1 9 3 1", .outputs = "1 3 3 9"},
    // CInstPointArrayFromFloatArray
    {.id = 242, .recipe = kStandard, .flags = 0x1, .inputs = "23 23", .outputs = "29"},
    // CInstIsKeyPressed
    {.id = 253, .recipe = kStandard, .flags = 0x1, .inputs = "1 9", .outputs = "15"},
    // CInstBitmapArrayFromFile
    {.id = 269, .recipe = kStandard, .nameId = 20189, .flags = 0x3, .inputs = "1 3 9 1 9", .outputs = "32 9"},
    // CInstBitmapArrayGetAt
    {.id = 270, .recipe = kStandard, .nameId = 22215, .flags = 0x1, .inputs = "32 3 9", .outputs = "16 9"},
    // CInstBitmapSave
    {.id = 274, .recipe = kStandard, .nameId = 20550, .flags = 0x1, .inputs = "16 1 9 1", .outputs = "9"},
    // CInstBitmapResize
    {.id = 275, .recipe = kStandard, .nameId = 20548, .flags = 0x1, .inputs = "16 2 9", .outputs = "16 9"},
    // CInstBitmapDrawToBitmap
    {.id = 278, .recipe = kStandard, .nameId = 20556, .flags = 0x3, .inputs = "16 2 9", .outputs = "16 7 9"},
    // CInstBitmapArrayFromBitmap
    {.id = 280, .recipe = kStandard, .nameId = 20204, .flags = 0x3, .inputs = "16 3 9 1 9", .outputs = "32 9"},
    // CInstBitmapSampleAndHold
    {.id = 281, .recipe = kStandard, .nameId = 25339, .flags = 0x1, .inputs = "16 9 1", .outputs = "16 9"},
    // CInstBitmapCreate
    {.id = 282, .recipe = kStandard, .nameId = 20529, .flags = 0x1, .inputs = "3 3 2 9 9", .outputs = "16 7 9"},
    // CInstPointArrayToFloatArray
    {.id = 285, .recipe = kStandard, .flags = 0x1, .inputs = "29", .outputs = "23 23"},
    // CInstBrushSolid
    {.id = 351, .recipe = kStandard, .nameId = 24726, .flags = 0x1, .inputs = "13", .outputs = "14"},
    // CInstBrushLinearGradient
    {.id = 352, .recipe = kStandard, .nameId = 24732, .flags = 0x1, .inputs = "13 13 8 2 1", .outputs = "14"},
    // CInstBrushRadialGradient
    {.id = 353, .recipe = kStandard, .nameId = 24746, .flags = 0x1, .inputs = "13 13 8 1 2x4", .outputs = "14"},
    // CInstBrushHatch
    {.id = 354, .recipe = kStandard, .nameId = 24766, .flags = 0x1, .inputs = "13 13 1", .outputs = "14"},
    // CInstBrushTexture
    {.id = 369, .recipe = kStandard, .nameId = 24776, .flags = 0x1, .inputs = "16 1", .outputs = "14"},
    // CInstDrawBitmapRC
    {.id = 372, .recipe = kStandard, .nameId = 21420, .flags = 0x1, .inputs = "7 8 16 43", .outputs = "7"},
    // CInstColorMatrix
    {.id = 373, .recipe = kStandard, .nameId = 23060, .flags = 0x1, .inputs = "1 9", .outputs = "43 15", .firstTextId = 23061, .lastTextId = 23065},
    // CInstColorMatrixSet
    {.id = 374, .recipe = kStandard, .nameId = 25244, .flags = 0x1, .inputs = "43 3 3 2", .outputs = "43", .firstTextId = 25245, .lastTextId = 25252},
    // CInstGetPixel
    {.id = 375, .recipe = kStandard, .flags = 0x1, .inputs = "16 3 3 9", .outputs = "13"},
    // CInstFontAttributes
    {.id = 381, .recipe = kStandard, .flags = 0x1, .inputs = "17", .outputs = "1 2 1"},
    // CInstPenAttributes
    {.id = 382, .recipe = kStandard, .flags = 0x1, .inputs = "14", .outputs = "13 2 1"},
    // CInstViewDrawPointLines
    {.id = 384, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14 29 2x4 15", .outputs = "7"},
    // CInstViewDrawLineGraph
    {.id = 385, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14 23 2 2 15 15", .outputs = "7"},
    // CInstViewDrawPie
    {.id = 386, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14 2 2", .outputs = "7"},
    // CInstViewDrawGraphDots
    {.id = 387, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14 23 2 2 15 2", .outputs = "7"},
    // CInstViewDrawDots
    {.id = 388, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14 29 2x5", .outputs = "7"},
    // CInstPointFromFloat
    {.id = 389, .recipe = kStandard, .flags = 0x1, .inputs = "2 2", .outputs = "52"},
    // CInstPointToFloat
    {.id = 390, .recipe = kStandard, .flags = 0x1, .inputs = "52", .outputs = "2 2"},
    // CInstMouseInfo
    {.id = 393, .recipe = kStandard, .flags = 0x1, .inputs = "12 1 1"},
    // CInstMouseRectArea
    {.id = 394, .recipe = kStandard, .flags = 0x1, .inputs = "7 8", .outputs = "12"},
    // CInstViewMouseMove
    {.id = 395, .recipe = kStandard, .flags = 0x1, .inputs = "7", .outputs = "52"},
    // CInstMouseDrag
    {.id = 396, .recipe = kStandard, .flags = 0x1, .inputs = "12 1 15", .outputs = "52 52 52 15"},
    // CInstMouseDragAccu
    {.id = 397, .recipe = kStandard, .flags = 0x1, .inputs = "12 1 15 52 52", .outputs = "52 52 52 15"},
    // CInstMousePolygonArea
    {.id = 398, .recipe = kStandard, .flags = 0x1, .inputs = "7 29", .outputs = "12"},
    // CInstBitmapArea
    {.id = 399, .recipe = kInlineById, .nameId = 25955, .width = 8, .flags = 0x1, .inputs = "16", .outputs = "8"},
    // CInstModuleGuiSupersed
    {.id = 400, .recipe = kStandard, .flags = 0x8, .inputs = "7 2 2 15", .outputs = "7 2 2"},
    // CInstColor
    {.id = 403, .recipe = kStandard, .body = {-1, 0, 5, 4}, .flags = 0x1, .inputs = "13", .outputs = "13"},
    // CInstAllEdit
    {.id = 406, .recipe = kEdit, .name = "Boolean", .flags = 0x3, .inputs = "15"},
    // CInstViewArea
    {.id = 420, .recipe = kInlineById, .nameId = 25952, .width = 8, .flags = 0x1, .inputs = "7", .outputs = "8"},
    // CInstViewSize
    {.id = 421, .recipe = kStandard, .flags = 0x1, .inputs = "7", .outputs = "2 2"},
    // CInstMouseCapture
    {.id = 426, .recipe = kStandard, .flags = 0x8, .inputs = "12 9 9", .outputs = "12"},
    // CInstDrawClip
    {.id = 428, .recipe = kStandard, .nameId = 21422, .flags = 0x1, .inputs = "7 8 3", .outputs = "7"},
    // CInstGridToPixel
    {.id = 430, .recipe = kInline, .name = "ToPixel", .title = "Pixel", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstPixelToGrid
    {.id = 464, .recipe = kInline, .name = "ToGrid", .title = "Grid", .width = 7, .flags = 0x1, .inputs = "20", .outputs = "20"},
    // CInstFullScreen
    {.id = 485, .recipe = kStandard, .flags = 0x1, .inputs = "9"},
    // CInstExeZoom
    {.id = 557, .recipe = kStandard, .flags = 0x1, .inputs = "3 9"},
    // CInstViewCache
    {.id = 609, .recipe = kStandard, .flags = 0x1, .inputs = "7 9", .outputs = "7"},
    // CInstFloatArrayDraw
    {.id = 613, .recipe = kStandard, .flags = 0x1, .inputs = "3 3 2 15 9 23", .outputs = "23"},
    // CInstAreaToPoints
    {.id = 630, .recipe = kStandard, .nameId = 20219, .flags = 0x1, .inputs = "8", .outputs = "52 52"},
    // CInstAreaFromPoints
    {.id = 631, .recipe = kStandard, .nameId = 20227, .flags = 0x1, .inputs = "52 52", .outputs = "8"},
    // CInstAreaCenterPoint
    {.id = 632, .recipe = kInline, .name = "CenterPoint", .title = "Center", .width = 8, .flags = 0x1, .inputs = "8", .outputs = "52"},
    // CInstPointInArea
    {.id = 633, .recipe = kRound, .name = "PointInArea", .flags = 0x1, .inputs = "8 52", .outputs = "15"},
    // CInstMouseButton
    {.id = 634, .recipe = kStandard, .flags = 0x1, .inputs = "12", .outputs = "52"},
    // CInstMouseButton
    {.id = 635, .recipe = kStandard, .flags = 0x1, .inputs = "12", .outputs = "52"},
    // CInstMouseButton
    {.id = 636, .recipe = kStandard, .flags = 0x1, .inputs = "12", .outputs = "52"},
    // CInstMouseButton
    {.id = 637, .recipe = kStandard, .flags = 0x1, .inputs = "12", .outputs = "52"},
    // CInstMouseButton
    {.id = 638, .recipe = kStandard, .flags = 0x1, .inputs = "12", .outputs = "52"},
    // CInstMouseButton
    {.id = 639, .recipe = kStandard, .flags = 0x1, .inputs = "12", .outputs = "52"},
    // CInstPointInPolygon
    {.id = 641, .recipe = kRound, .name = "PointInPolygon", .flags = 0x1, .inputs = "29 52", .outputs = "15"},
    // CInstViewDrawPolygon
    {.id = 642, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 14 29 2x4 15", .outputs = "7"},
    // CInstAreaAroundPoint
    {.id = 643, .recipe = kStandard, .nameId = 20418, .flags = 0x1, .inputs = "52 2 2", .outputs = "8"},
    // CInstMouseDropFiles
    {.id = 662, .recipe = kStandard, .flags = 0x1, .inputs = "7 8 1 15 3", .outputs = "33 2 2 15 9"},
    // CInstViewBase
    {.id = 900, .recipe = kStandard, .nameId = 21217, .flags = 0x0, .inputs = "7 8", .outputs = "7", .texts = {19108}},
    // CInstMeasureText
    {.id = 1015, .recipe = kStandard, .nameId = 23292, .flags = 0x1, .inputs = "1 8 17 18", .outputs = "8", .firstTextId = 23293, .lastTextId = 23302, .texts = {19108}},
    // CInstBackgroundColor
    {.id = 1055, .recipe = kStandard, .nameId = 20152, .flags = 0x1, .inputs = "13", .firstTextId = 20153, .lastTextId = 20154, .texts = {19108}},
    // CInstFocusMode
    {.id = 1067, .recipe = kStandard, .nameId = 22101, .flags = 0x1, .inputs = "9", .firstTextId = 22102, .lastTextId = 22103, .texts = {19109}},
    // CInstViewScale
    {.id = 1109, .recipe = kStandard, .nameId = 21707, .flags = 0x1, .inputs = "7 2", .outputs = "7", .firstTextId = 21708, .lastTextId = 21709, .texts = {19108}},
    // CInstMouseWheel
    {.id = 1111, .recipe = kStandard, .nameId = 26244, .flags = 0x1, .inputs = "12", .outputs = "2", .firstTextId = 26245, .lastTextId = 26247, .texts = {19108}},
    // CInstSvg
    {.id = 1185, .recipe = kStandard, .nameId = 26471, .flags = 0x1, .inputs = "1 2 2 1 1 9", .outputs = "16 9 9", .firstTextId = 26472, .lastTextId = 26486, .texts = {19108}},
    // CInstViewWindow
    {.id = 1189, .recipe = kStandard, .nameId = 20568, .flags = 0x1, .inputs = "15 3 3 15 1", .outputs = "7 15", .firstTextId = 20569, .lastTextId = 20579, .texts = {19108}},
    // CInstFolderDialog
    {.id = 1193, .recipe = kStandard, .nameId = 20038, .flags = 0x3, .inputs = "9 1 1", .outputs = "1 9 9", .firstTextId = 20039, .lastTextId = 20047, .texts = {19109}},
};
// clang-format on

} // namespace

// Rows are told apart by id alone. The six CInstMouseButton rows, 634 to 639, are equal in all
// other fields, so a copied row with an unchanged id would be a plain duplicate. The four
// CInstAllEdit rows share a recipe that reads the edit type from inputs: "2" for Float, "3" for
// Int, "1" for String and "15" for Boolean, so there the inputs field selects the kind of edit and
// must hold a code. Ids in the table ascend with gaps, and a new row goes to its place in that
// order, with its fields in the declaration order of SymbolRow.
std::span<const SymbolRow> GetGuiSymbolRows()
{
    // Converts the array to a span of the same length; the rows, their literals and the graphics
    // lists have static storage, so the view outlives the call and no caller has to free or copy
    // anything. In the connector strings a count multiplies one code: "7 8 14 29 2x4 15" of id 384
    // stands for nine inputs, five of them written singly and four of type 2. The text range of a
    // row does not follow from that number: id 1109 has three connectors but only two string ids,
    // 21708 and 21709, and id 64 has five connectors and eight ids.
    return kGuiRows;
}
