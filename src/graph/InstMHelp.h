#pragma once
// The module help component: placed inside a module with a String linked to its input, it
// gives the module its help text. The module asks the first one of its content.

#include "graph/Inst.h"

#include <string>

constexpr int16_t kTypeIdModuleHelp = 170;

class CInstMHelp : public CInst
{
public:
    CInstMHelp(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;

    // The input's text with every typed "\n" (backslash, n) made a line feed; empty when the
    // input is unlinked.
    std::string ReadHelpText();
};
