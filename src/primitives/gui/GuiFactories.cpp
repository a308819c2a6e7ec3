#include "primitives/gui/InstArea.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "primitives/gui/InstBrush.h"
#include "primitives/gui/InstButtonTrigger.h"
#include "primitives/gui/InstColor.h"
#include "primitives/gui/InstColorConvert.h"
#include "primitives/gui/InstColorDialog.h"
#include "primitives/gui/InstColorMatrix.h"
#include "registry/FactoryTable.h"

// Factories of the GUI and drawing primitives; the factory table calls this once when it fills
// itself.
void RegisterGuiFactories(CFactoryTable& table)
{
    // Colours, colour matrices, areas, brushes, and the colour, button and background
    // components.
    table.RegisterOwnId<CInstColorFromARGB>();
    table.RegisterOwnId<CInstColorFromAHSV>();
    table.RegisterOwnId<CInstColorToARGB>();
    table.RegisterOwnId<CInstColorToAHSV>();
    table.RegisterOwnId<CInstColorMatrix>();
    table.RegisterOwnId<CInstColorMatrixSet>();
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
}
