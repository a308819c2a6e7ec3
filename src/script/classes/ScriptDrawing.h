#pragma once
// The native objects behind the script drawing classes, for the classes that take each other as
// arguments. Each answers null for a value of another class or an object without its native
// object. Interpreter thread.

#include "script/RubyThreadEvent.h"

#include <cstdint>

namespace platform
{
class Bitmap;
class Brush;
class CustomLineCap;
class Font;
class GraphicsPath;
class StringFormat;
} // namespace platform

platform::Font* GetScriptFont(ScriptValue value);
platform::StringFormat* GetScriptStringFormat(ScriptValue value);
// Only for an object whose class is exactly GraphicsPath, as every argument that takes a path.
platform::GraphicsPath* GetScriptPath(ScriptValue value);
platform::CustomLineCap* GetScriptLineCap(ScriptValue value);
platform::Bitmap* GetScriptBitmap(ScriptValue value);
// The zoom of a View object (the record's, also after its draw call); 8 for any other value.
float GetScriptViewZoom(ScriptValue value);

// A brush of one of the brush classes ("Brush", "HatchBrush", "LinearGradientBrush",
// "PathGradientBrush", "TextureBrush"); null for any other value.
platform::Brush* GetScriptBrush(ScriptValue value);
// Raises the script's type error for an object of a pen or brush class (by its exact class
// name) that wraps no native object, as the paint of a drawing call would. Methods that hold
// objects of their own by the time they read the paint check it first.
void CheckScriptPaint(ScriptValue paint);

// The class definitions, in the order of the class table.
void DefineScriptColorClass();
void DefineScriptFontClass();
void DefineScriptStringFormatClass();
void DefineScriptCustomLineCapClass();
void DefineScriptPenClass();
void DefineScriptBrushClass();
void DefineScriptLinearGradientBrushClass();
void DefineScriptPathGradientBrushClass();
void DefineScriptTextureBrushClass();
void DefineScriptHatchBrushClass();
void DefineScriptGraphicsPathClass();
void DefineScriptBitmapDataClass();
void DefineScriptBitmapClass();
void DefineScriptViewClass();
