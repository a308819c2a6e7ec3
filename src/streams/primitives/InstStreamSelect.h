#pragma once
// Per-lane selection: input 2 where the selector (input 3) is not 0 as a float, input 1 where it
// is, bit for bit. A mask of all ones, which is not a number, counts as true.

#include "streams/primitives/InstStreamPrimitive.h"

const StreamPrimitiveCode& GetSelectCode(bool isDouble);

using CInstStreamSelect = CInstStreamFixedCode<1139, &GetSelectCode, false>;
using CInstStreamSelectDouble = CInstStreamFixedCode<1140, &GetSelectCode, true>;
