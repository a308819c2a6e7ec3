#pragma once
// The checker of assembly code: finds the first syntax error of a text, the place where the
// assembler stops matching (an instruction it cannot encode included). Its spans are not made
// yet: the list comes back as it went in.

#include "editor/code/highlight/SpanList.h"

#include <cstdint>
#include <string>

class CAsmFormatter
{
public:
    // The byte offset of the first syntax error, or -1 when the whole text parsed.
    static int32_t Check(const std::string& text, CSpanList& spans);
};
