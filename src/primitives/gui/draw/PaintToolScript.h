#pragma once
// How paint tools cross into scripts: the script host's drawing classes ("Pen", "Brush",
// "LinearGradientBrush", "PathGradientBrush", "HatchBrush", "TextureBrush") wrap and unwrap
// pens and brushes. The script host installs its implementation once its drawing classes
// exist; until then the installed one answers that they are not available.

#include "primitives/gui/draw/PaintTool.h"

class IPaintToolScriptObjects
{
public:
    virtual ~IPaintToolScriptObjects() = default;
    // Fills the empty tool from a wrapped pen or brush (a copy of it), or from any other value
    // but nil read as a colour for a solid brush; nil leaves it empty. An object of a pen or
    // brush class (by its exact class name) without its native object raises the script's type
    // error. False when scripts have no drawing classes.
    virtual bool FromScriptObject(ScriptValue value, CPaintTool& tool) = 0;
    // A new script object wrapping a copy of the tool's pen or brush; nil for an empty tool.
    // False when scripts have no drawing classes.
    virtual bool ToScriptObject(const CPaintTool& tool, ScriptValue& value) = 0;
};

IPaintToolScriptObjects& GetPaintToolScriptObjects();
// Installs an implementation (not owned); null puts back the one installed at start.
void SetPaintToolScriptObjects(IPaintToolScriptObjects* objects);
