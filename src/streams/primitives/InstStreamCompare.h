#pragma once
// Per-lane stream comparison of input 1 with input 2 into a boolean stream (all bits set where
// it holds): less, less or equal, greater, greater or equal and equal, chosen by the type id.
// The greater forms are the negated less forms, so they also hold when either side is not a
// number. Older type ids of the float class are saved under their current ids.

#include "streams/primitives/InstStreamPrimitive.h"

// The comparisons of the float class (with its older ids) or of the Double twin.
const StreamOperationFamily& GetComparisons(bool isDouble);

using CInstStreamCompare = CInstStreamOperation<&GetComparisons, false>;
using CInstStreamCompareDouble = CInstStreamOperation<&GetComparisons, true>;
