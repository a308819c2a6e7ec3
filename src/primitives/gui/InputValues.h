#pragma once
// The values of a component's inputs as the drawing and bitmap components read them: the
// neutral value (0, empty, none) for an input the component does not have.

#include "graph/Inst.h"

#include <cstdint>
#include <string>

float InputFloat(CInst& component, int input, int32_t passId);
int32_t InputInt(CInst& component, int input, int32_t passId);
std::string InputString(CInst& component, int input, int32_t passId);
platform::RectF* InputArea(CInst& component, int input, int32_t passId);
platform::Bitmap* InputBitmap(CInst& component, int input, int32_t passId);
platform::PointF InputPoint(CInst& component, int input, int32_t passId);
bool InputBoolean(CInst& component, int input, int32_t passId);
// The arrays answered through the input; none without a link or an answer.
CInst::FloatArray* InputFloatArray(CInst& component, int input, int32_t passId);
CInst::IntArray* InputIntArray(CInst& component, int input, int32_t passId);
CInst::PointArray* InputPointArray(CInst& component, int input, int32_t passId);
CInst::StringArray* InputStringArray(CInst& component, int input, int32_t passId);
// The ARGB value of a Colour input; the fallback when it answers none.
uint32_t InputColour(CInst& component, int input, int32_t passId, uint32_t fallback);
// Whether the input has a link.
bool IsInputConnected(CInst& component, int input);
