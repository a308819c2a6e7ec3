#pragma once
// The checker of DSP code: finds the first syntax error of a text. Its spans are not made yet:
// the list comes back as it went in.

#include "editor/code/highlight/SpanList.h"

#include <cstdint>
#include <string>

class CDspFormatter
{
public:
    // The byte offset of the first syntax error, or -1 when the whole text parsed.
    static int32_t Check(const std::string& text, CSpanList& spans);
};
