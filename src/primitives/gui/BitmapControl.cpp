/*
 * Builds in code a small module that draws the picture reaching its second pin, then registers the
 * module's bytes under the picture component's resource id.
 */
#include "primitives/gui/BitmapControl.h"

#include "graph/InstModuleGui.h"
#include "primitives/gui/ControlModuleBuilder.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstDrawBitmap.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "registry/ConnectorTypes.h"

namespace
{

// The panel, in grid units: room for a picture of 96 x 64 pixels at 100 %.
constexpr platform::RectF kPanelArea{0, 0, 12, 8};

std::vector<uint8_t> BuildBitmapControl()
{
    CControlModuleBuilder module("bitmapcontrol");
    // Pin 0 reads the owner's label, pin 1 its picture (its output 0).
    CInst* labelPin = module.AddInputPin(2, kCtString);
    CInst* picturePin = module.AddInputPin(6, kCtBitmap);
    CInst* outputPin = module.AddOutputPin(6);

    CInstModuleGui* panel = module.AddPanel(kPanelArea);
    CInst* draw = module.Add(CInstDrawBitmap::kTypeId, 16, 2);
    CInst* repaint = module.Add(CInstDrawInvalidate::kTypeId, 16, 10);

    module.Connect(panel->GetOutput(0), draw->GetInput(0));
    module.Connect(picturePin->GetOutput(0), draw->GetInput(2));
    // The picture pin's output feeds two links, one to the drawing and one straight to the output
    // pin, so the owner gets back the picture it sent, untouched by the panel.
    module.Connect(picturePin->GetOutput(0), outputPin->GetInput(0));
    module.Connect(panel->GetOutput(0), repaint->GetInput(0));
    module.Connect(labelPin->GetOutput(0), repaint->GetInput(1));
    return module.Record();
}

} // namespace

void RegisterBitmapControlResource()
{
    // The build function is passed, not called, so the module is built only if this id is not
    // registered yet.
    RegisterControlResourceOnce(CInstBitmapFile::kControlResource, BuildBitmapControl);
}
