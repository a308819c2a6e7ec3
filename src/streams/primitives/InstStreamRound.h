#pragma once
// Per-lane rounding through a 32-bit integer: to the nearest integer (ties to even) or toward
// zero, chosen by the type id. A value beyond the 32-bit range gives -2147483648.

#include "streams/primitives/InstStreamPrimitive.h"

// The roundings of the float class or of the Double twin.
const StreamOperationFamily& GetRoundings(bool isDouble);

using CInstStreamRound = CInstStreamOperation<&GetRoundings, false>;
using CInstStreamRoundDouble = CInstStreamOperation<&GetRoundings, true>;
