#pragma once
// The panel schematic (PanelSchematic.h) in the gesture fixture's offscreen window, with m
// selected.

#include "GestureFixture.h"
#include "PanelSchematic.h"

class PanelEditorTest : public GestureTest, public PanelSchematic
{
protected:
    PanelEditorTest() : PanelSchematic(s) { window.GetCanvas().SetSelected(H(m), true); }
};
