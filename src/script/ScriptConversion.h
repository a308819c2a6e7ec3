#pragma once
// Script values to native values and back, and the small operations that evaluate script
// text. Interpreter thread only. Texts are Windows-1252 on the native side and UTF-8 inside the
// interpreter. Conversions that say they raise do so with the interpreter's own errors, which
// the protected call around the event catches.

#include "platform/draw/Geometry.h"
#include "script/RubyThreadEvent.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// true gives true; false and nil false; a number not 0 true (NaN too); anything else false.
bool ScriptToBool(ScriptValue value);
// false and nil 0, true 1, a Float truncated, a String read as a decimal integer from its
// start, an Integer its value (raises the range error beyond 32 bits); anything else 0.
int32_t ScriptToInt(ScriptValue value);
// As ScriptToInt, but a Float keeps its value and a String is read as a decimal number.
float ScriptToFloat(ScriptValue value);
double ScriptToDouble(ScriptValue value);
// false and nil "", true "True", a Symbol its name, a String itself, anything else its to_s
// ("" when that raises); converted to Windows-1252 where possible, cut at the first NUL.
std::string ScriptToString(ScriptValue value);
// A Color's ARGB, a number (0 to 255 an opaque grey), a colour name, an Array [v], [a, v],
// [r, g, b] or [a, r, g, b]; opaque black otherwise. Raises for an array element that is no
// number.
uint32_t ScriptToColor(ScriptValue value);
// The bytes of a String; false (and nothing appended) for anything else.
bool ScriptToBytes(ScriptValue value, std::vector<uint8_t>& bytes);

// An Array of at least two (four) numbers, times scale; a point is clamped to +-1e8.
bool ScriptToPoint(ScriptValue value, float scale, platform::PointF& point);
bool ScriptToArea(ScriptValue value, float scale, platform::RectF& area);
// A non-empty Array, element by element, appended; false for anything else.
bool ScriptToFloatArray(ScriptValue value, std::vector<float>& values);
bool ScriptToIntArray(ScriptValue value, std::vector<int32_t>& values);
bool ScriptToStringArray(ScriptValue value, std::vector<std::string>& values);
// A non-empty Array whose first element is a point; elements that are no point give (0, 0).
bool ScriptToPointArray(ScriptValue value, float scale, std::vector<platform::PointF>& points);

// The value's class name equals name exactly.
bool ScriptHasClassName(ScriptValue value, const char* name);

// A UTF-8 String of the Windows-1252 text.
ScriptValue ToScriptString(const std::string& text);
// A String of exactly these bytes.
ScriptValue MakeScriptBytes(const void* bytes, size_t length);

// Evaluates the text (Windows-1252) as UTF-8 code at top level under protection; state, when
// given, receives non-zero when the code raised (the error stays in $!).
ScriptValue EvalScriptText(const std::string& text, int* state = nullptr);
// The same through the receiver's instance_eval.
ScriptValue InstanceEvalScriptText(ScriptValue receiver, const std::string& text,
                                   int* state = nullptr);
// Appends the names of the object's singleton methods.
void GetSingletonMethodNames(ScriptValue object, std::vector<std::string>& names);
// Undefines every singleton method of the object whose name is not in keep; always true.
bool RemoveSingletonMethodsExcept(ScriptValue object, const std::vector<std::string>& keep);
