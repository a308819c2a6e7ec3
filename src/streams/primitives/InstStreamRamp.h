#pragma once
// A free-running ramp from 0 toward 1: each sample outputs the phase, then adds half the
// frequency (1.0 = half the sample rate) and subtracts 1 once when the sum reaches 1. A rising
// edge of the reset mask outputs 0 on that sample and restarts from there. The single
// subtraction lets a frequency above 2 grow past 1, and a negative one fall below 0.

#include "streams/primitives/InstStreamPrimitive.h"

const StreamPrimitiveCode& GetRampCode();

using CInstStreamRamp = CInstStreamFixedCode<32, &GetRampCode>;
