#pragma once
// The sine oscillator and its Double twin. Inputs: frequency (in cycles per two samples, so
// 1.0 is half the sample rate), phase offset in cycles, sync (a rising edge restarts the phase
// at 0 on that sample); output: the sine of the phase before the sample's advance plus the
// offset, read from the 65536-entry sine table at the nearest entry. The phase keeps its sign
// and stays within one cycle.

#include "streams/primitives/InstStreamPrimitive.h"

const StreamPrimitiveCode& GetOscSineCode(bool isDouble);

using CInstStreamOscSine = CInstStreamFixedCode<33, &GetOscSineCode, false>;
using CInstStreamOscSineDouble = CInstStreamFixedCode<1148, &GetOscSineCode, true>;
