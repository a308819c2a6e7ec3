#pragma once
// The biquad filter on streams, whose five coefficients are streams too, and the calculator
// that turns a cutoff (1.0 = half the sample rate) and a resonance Q into the coefficients of a
// resonant low-pass, each with its Double twin.
//
// The filter runs direct form II per lane: w = x - a1 d1 - a2 d2, y = b0 w + b1 d1 + b2 d2; the
// float filter flushes its state to 0 far below 1e-18 so that a decaying tail never turns
// denormal. The calculator works on one sample in four (the outputs hold in between): the
// cutoff is clamped to 0.01 .. 0.997, the tangent of pi c / 2 is read from the sine and cosine
// tables, and the bilinear transform gives the coefficients; the float class takes the
// normalising reciprocal approximately. The resonance is clamped to at least 0.01: a Q of 0
// (or below, or not a number) would divide by zero and leave a NaN in the filter's state.

#include "streams/primitives/InstStreamPrimitive.h"

enum class BiquadCode
{
    Filter,
    Coefficients,
};

const StreamPrimitiveCode& GetBiquadCode(BiquadCode code, bool isDouble);

// The smallest resonance the calculator uses.
inline constexpr float kBiquadMinimumQ = 0.01f;

using CInstStreamBiquad = CInstStreamFixedCode<40, &GetBiquadCode, BiquadCode::Filter, false>;
using CInstStreamBiquadDouble =
    CInstStreamFixedCode<1157, &GetBiquadCode, BiquadCode::Filter, true>;
using CInstStreamBiquadCoefs =
    CInstStreamFixedCode<41, &GetBiquadCode, BiquadCode::Coefficients, false>;
using CInstStreamBiquadCoefsDouble =
    CInstStreamFixedCode<1158, &GetBiquadCode, BiquadCode::Coefficients, true>;
