#pragma once
// The script class View: the drawing state of one draw call of a script component, through
// which the script draws shapes, curves, paths, text and bitmaps in grid units on the surface
// of the call. A View object draws only during the call it was made for; kept longer it
// answers its sizes and draws nothing.

#include "platform/draw/Region.h"
#include "script/RubyThreadEvent.h"

#include <functional>

namespace platform
{
class Graphics;
}

// The record behind a View object.
struct CScriptViewData
{
    platform::Graphics* graphics = nullptr; // null once the draw call has ended
    float zoom = 8;                         // pixels per grid unit
    float offsetX = 0;                      // the pixel offset of the view on the surface
    float offsetY = 0;
    float width = 0; // the view's size in grid units
    float height = 0;
    const platform::Region* savedClip = nullptr; // the clip when the call began
};

// Where a view lies on the surface of a draw call.
struct CScriptViewPlacement
{
    float zoom = 8;
    float offsetX = 0;
    float offsetY = 0;
    float width = 0;
    float height = 0;
};

// Runs draw with a new View object over the graphics: the world is moved so that (0, 0) is the
// view's top-left corner, and afterwards the clip, the transform, the smoothing mode and the
// text rendering hint are set back and the View object stops drawing. What draw raises is
// caught; the answer is the interpreter's protect state (0 when nothing was raised).
// Interpreter thread.
int RunScriptViewDraw(platform::Graphics& graphics, const CScriptViewPlacement& placement,
                      const std::function<void(ScriptValue view)>& draw);

// The record of a View object whose draw call is running; null after the call. Raises the
// interpreter's type error for any other value. Interpreter thread.
CScriptViewData* GetActiveScriptView(ScriptValue view);
// The methods of the View class that draw and measure text and draw bitmaps.
void DefineScriptViewTextMethods(ScriptValue viewClass);
