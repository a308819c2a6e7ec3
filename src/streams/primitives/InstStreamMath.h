#pragma once
// Per-lane stream arithmetic: add, subtract, multiply, divide, maximum, minimum, reciprocal,
// absolute value, negation and square root, chosen by the type id. Older type ids of the float
// class compute the operation of their current id and are saved under it. The Double twin does
// the same on double lanes; its reciprocal divides exactly, the float one is approximate.

#include "streams/primitives/InstStreamPrimitive.h"

// The operations of the float class (with its older ids) or of the Double twin.
const StreamOperationFamily& GetMathOperations(bool isDouble);

using CInstStreamMath = CInstStreamOperation<&GetMathOperations, false>;
using CInstStreamMathDouble = CInstStreamOperation<&GetMathOperations, true>;
