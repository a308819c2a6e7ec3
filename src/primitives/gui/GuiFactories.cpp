/*
 * Fills the table that turns a component type id into the code creating that component, for the
 * GUI and drawing primitives. RegisterGuiFactories makes one pass over the classes, grouped by
 * what they deal with, and nothing here is kept after it returns. The registration form tells
 * where the id comes from: a constant of the class, a list of ids sharing one class, a run of ids,
 * or the class alone. MakeStringEdit is the exception, a hand-written factory for ids that must
 * end up as a different one.
 */
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstAppFrameCommands.h"
#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "primitives/gui/InstBitmapArea.h"
#include "primitives/gui/InstBitmapArray.h"
#include "primitives/gui/InstBitmapCreate.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstBitmapResize.h"
#include "primitives/gui/InstBrush.h"
#include "primitives/gui/InstButtonTrigger.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstColorConvert.h"
#include "primitives/gui/InstColorDialog.h"
#include "primitives/gui/InstColorMatrix.h"
#include "primitives/gui/InstDrawBitmap.h"
#include "primitives/gui/InstDrawClip.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "primitives/gui/InstDrawLoop.h"
#include "primitives/gui/InstDrawRotate.h"
#include "primitives/gui/InstDrawText.h"
#include "primitives/gui/InstFileDialog.h"
#include "primitives/gui/InstFloatArrayDraw.h"
#include "primitives/gui/InstFont.h"
#include "primitives/gui/InstGridPixel.h"
#include "primitives/gui/InstGuiDropList.h"
#include "primitives/gui/InstGuiEdit.h"
#include "primitives/gui/InstGuiPopupList.h"
#include "primitives/gui/InstKeys.h"
#include "primitives/gui/InstMeasureText.h"
#include "primitives/gui/InstModuleGuiSupersed.h"
#include "primitives/gui/InstMouseArea.h"
#include "primitives/gui/InstMouseButton.h"
#include "primitives/gui/InstMouseCapture.h"
#include "primitives/gui/InstMouseDrag.h"
#include "primitives/gui/InstMouseDropFiles.h"
#include "primitives/gui/InstMsgBox.h"
#include "primitives/gui/InstMultiLineEdit.h"
#include "primitives/gui/InstPoint.h"
#include "primitives/gui/InstSvg.h"
#include "primitives/gui/InstViewBase.h"
#include "primitives/gui/InstViewMeasures.h"
#include "primitives/gui/InstViewPlots.h"
#include "primitives/gui/InstViewShapes.h"
#include "primitives/gui/InstViewTransforms.h"
#include "primitives/gui/InstViewWindow.h"
#include "registry/FactoryTable.h"

namespace
{

// Ids 117 to 119 have no descriptor of their own: they make the String edit, saved as 88.
CInst* MakeStringEdit(int, CInstCustom* parent, platform::PointF position)
{
    // The requested id is dropped and the String edit's own id is passed. Passing 117 on would
    // still give a String value, since ValueTypeOfId falls back to String, but the base class
    // would then be built with id 117 instead of the String edit's id.
    return new CInstAllEdit(CInstAllEdit::kStringTypeId, parent, position);
}

} // namespace

// Factories of the GUI and drawing primitives; the factory table calls this once when it fills
// itself.
void RegisterGuiFactories(CFactoryTable& table)
{
    // Value edits.
    table.Register<CInstAllEdit>({CInstAllEdit::kFloatTypeId, CInstAllEdit::kIntTypeId,
                                  CInstAllEdit::kStringTypeId, CInstAllEdit::kBooleanTypeId});
    // These three go in as a function pointer instead of a class, because the id has to be
    // replaced before the constructor runs. All three share the one function, which can ignore
    // which of them was asked for.
    for (int typeId : {117, 118, 119})
        table.Register(typeId, &MakeStringEdit);

    // The view chain and its drawing components.
    table.Register<CInstOpenGLRenderer>(CInstOpenGLRenderer::kTypeId);
    // From here the id is named through the class's own constant, so the number is written beside
    // the class and a change there reaches the table without an edit here.
    table.Register<CInstDrawBitmap>(CInstDrawBitmap::kTypeId);
    // The bitmap drawing variants are separate classes with separate ids, not modes of one class,
    // so each needs its own entry.
    table.Register<CInstDrawBitmapRC>(CInstDrawBitmapRC::kTypeId);
    table.Register<CInstDrawBitmapArea>(CInstDrawBitmapArea::kTypeId);
    table.Register<CInstDrawClip>(CInstDrawClip::kTypeId);
    table.Register<CInstDrawLoop>(CInstDrawLoop::kTypeId);
    table.Register<CInstDrawRotate>(CInstDrawRotate::kTypeId);
    table.Register<CInstDrawText>(CInstDrawText::kTypeId);
    table.Register<CInstDrawInvalidate>(CInstDrawInvalidate::kTypeId);
    table.Register<CInstDrawInvalidateArea>(CInstDrawInvalidateArea::kTypeId);

    // Bitmaps and bitmap arrays.
    table.Register<CInstBitmapFile>(CInstBitmapFile::kTypeId);
    // Components that make, measure, change or hold a bitmap are registered one class to one id.
    // The order of the lines groups them for reading, and no line uses the result of another.
    table.Register<CInstBitmapArea>(CInstBitmapArea::kTypeId);
    table.Register<CInstBitmapSize>(CInstBitmapSize::kTypeId);
    table.Register<CInstBitmapCreate>(CInstBitmapCreate::kTypeId);
    table.Register<CInstBitmapDrawToBitmap>(CInstBitmapDrawToBitmap::kTypeId);
    table.Register<CInstBitmapResize>(CInstBitmapResize::kTypeId);
    table.Register<CInstBitmapSave>(CInstBitmapSave::kTypeId);
    table.Register<CInstBitmapSampleAndHold>(CInstBitmapSampleAndHold::kTypeId);
    // The array components follow the same form: building an array from a file, building it from a
    // bitmap and taking an element out are three classes, so removing one line leaves the other
    // two working.
    table.Register<CInstBitmapArrayFromFile>(CInstBitmapArrayFromFile::kTypeId);
    table.Register<CInstBitmapArrayFromBitmap>(CInstBitmapArrayFromBitmap::kTypeId);
    table.Register<CInstBitmapArrayGetAt>(CInstBitmapArrayGetAt::kTypeId);

    // Colours, colour matrices, areas, brushes, and the colour, button and background
    // components.
    table.RegisterOwnId<CInstColorFromARGB>();
    // RegisterOwnId is given no id at the call, so the class named in the brackets is the one
    // place it can come from. A class added in this form has to carry its id itself.
    table.RegisterOwnId<CInstColorFromAHSV>();
    table.RegisterOwnId<CInstColorToARGB>();
    table.RegisterOwnId<CInstColorToAHSV>();
    table.RegisterOwnId<CInstColorMatrix>();
    table.RegisterOwnId<CInstColorMatrixSet>();
    // The two directions of a conversion, such as from floats and to floats, are two classes.
    // Registering one does not bring in the other, so a new conversion needs a line for each
    // direction.
    table.RegisterOwnId<CInstAreaFromFloat>();
    table.RegisterOwnId<CInstAreaToFloat>();
    table.RegisterOwnId<CInstAreaFromPoints>();
    table.RegisterOwnId<CInstAreaToPoints>();
    table.RegisterOwnId<CInstAreaAroundPoint>();
    table.RegisterOwnId<CInstAreaCenterPoint>();
    table.RegisterOwnId<CInstAreaUnion>();
    table.RegisterOwnId<CInstBrushSolid>();
    table.RegisterOwnId<CInstBrushLinearGradient>();
    table.RegisterOwnId<CInstBrushRadialGradient>();
    table.RegisterOwnId<CInstBrushHatch>();
    table.RegisterOwnId<CInstBrushTexture>();
    table.RegisterOwnId<CInstColor>();
    table.RegisterOwnId<CInstColorDialog>();
    table.RegisterOwnId<CInstButtonTrigger>();
    table.RegisterOwnId<CInstBackgroundColor>();

    // Drop and popup lists, in-place and multi-line edits, the message box, the superseded
    // panel, the dialogs, the application frame's commands and the text measure.
    table.RegisterOwnId<CInstGuiDropList>();
    table.RegisterOwnId<CInstGuiEdit>();
    table.RegisterOwnId<CInstGuiPopupList>();
    // Two ids lead to this one class. Dropping the retired id from the list would leave components
    // stored under it without this factory, even though the class itself still exists.
    table.Register<CInstMultiLineEdit>(
        {CInstMultiLineEdit::kTypeId, CInstMultiLineEdit::kRetiredTypeId});
    table.RegisterOwnId<CInstMsgBox>();
    // The panel and its properties component share one class here, so both ids must stay in the
    // list for either kind to be created.
    table.Register<CInstModuleGuiSupersed>(
        {CInstModuleGuiSupersed::kPanelTypeId, CInstModuleGuiSupersed::kPropertiesTypeId});
    table.RegisterOwnId<CInstFileDialog>();
    table.RegisterOwnId<CInstFolderDialog>();
    table.RegisterOwnId<CInstExeZoom>();
    table.RegisterOwnId<CInstFullScreen>();
    table.RegisterOwnId<CInstFocusMode>();
    table.RegisterOwnId<CInstMeasureText>();

    // Shapes, view transforms, the view window, mouse and keyboard components, points and
    // the drawn float array.
    table.Register<CInstViewDrawRect>({218, 219});
    // The shapes with two ids have them written out as numbers instead of class constants. Ids 53
    // and 98 both create the rounded rectangle, and the two need not be neighbours.
    table.Register<CInstViewDrawRoundRect>({53, 98});
    table.Register<CInstViewDrawEllipse>({220, 221});
    // The remaining shapes have a single id each, taken from the class constant again.
    table.Register<CInstViewDrawLine>(CInstViewDrawLine::kTypeId);
    table.Register<CInstViewDrawArc>(CInstViewDrawArc::kTypeId);
    table.Register<CInstViewDrawPie>(CInstViewDrawPie::kTypeId);
    table.Register<CInstViewDrawDots>(CInstViewDrawDots::kTypeId);
    table.Register<CInstViewDrawGraphDots>(CInstViewDrawGraphDots::kTypeId);
    table.Register<CInstViewDrawLineGraph>(CInstViewDrawLineGraph::kTypeId);
    table.Register<CInstViewDrawPointLines>(CInstViewDrawPointLines::kTypeId);
    table.Register<CInstViewDrawPolygon>(CInstViewDrawPolygon::kTypeId);
    table.RegisterOwnId<CInstViewArea>();
    table.RegisterOwnId<CInstViewSize>();
    table.RegisterOwnId<CInstViewResize>();
    table.RegisterOwnId<CInstViewCache>();
    table.RegisterOwnId<CInstSmooth>();
    table.RegisterOwnId<CInstViewScale>();
    // This is a class of its own with its own id, not a second id of CInstViewScale, so a
    // component created under it does not turn into the other class.
    table.RegisterOwnId<CInstViewScaleSupersed>();
    table.RegisterOwnId<CInstViewSection>();
    table.RegisterOwnId<CInstViewWindow>();
    table.RegisterOwnId<CInstMouseRectArea>();
    table.RegisterOwnId<CInstMousePolygonArea>();
    // One class serves a run of ids, given by its two bounds instead of a list. Another component
    // must not be given an id inside the run.
    table.RegisterRange<CInstMouseButton>(634, 639);
    table.RegisterOwnId<CInstMouseCapture>();
    table.RegisterOwnId<CInstMouseDrag>();
    table.RegisterOwnId<CInstMouseDragAccu>();
    table.RegisterOwnId<CInstMouseWheel>();
    table.RegisterOwnId<CInstMouseInfo>();
    table.RegisterOwnId<CInstMouseDropFiles>();
    table.RegisterOwnId<CInstViewMouseMove>();
    table.RegisterOwnId<CInstIsKeyPressed>();
    table.RegisterOwnId<CInstKeyDown>();
    table.RegisterOwnId<CInstKeyUp>();
    table.RegisterOwnId<CInstPointFromFloat>();
    table.RegisterOwnId<CInstPointToFloat>();
    table.RegisterOwnId<CInstPointInArea>();
    table.RegisterOwnId<CInstPointInPolygon>();
    table.RegisterOwnId<CInstPointArrayFromFloatArray>();
    table.RegisterOwnId<CInstPointArrayToFloatArray>();
    table.RegisterOwnId<CInstGetPixel>();
    // These two go in through a free function template that takes the table as its argument, not
    // through a method of the table as the lines around them do.
    RegisterMathsMember<CInstGridToPixel>(table);
    RegisterMathsMember<CInstPixelToGrid>(table);
    table.RegisterOwnId<CInstFloatArrayDraw>();

    // The SVG picture, the font and pen components and their attributes.
    table.RegisterOwnId<CInstSvg>();
    table.RegisterOwnId<CInstFont>();
    table.RegisterOwnId<CInstPen>();
    table.RegisterOwnId<CInstFontAttributes>();
    table.RegisterOwnId<CInstPenAttributes>();
}
