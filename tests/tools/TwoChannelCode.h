#pragma once
// The sound end of the host tests' schematics: a code component whose two stream inputs come
// from two value outputs and whose two declared outputs feed the "Left" and "Right" mono pins.

#include "SchematicBuilder.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

#include <string>

// text declares two stream inputs and two stream outputs, in that order.
inline void AddTwoChannelCode(SchematicBuilder& schematic, CConnectorOut* first,
                              CConnectorOut* second, const std::string& text)
{
    constexpr int kMonoPin = 9;
    auto* code = static_cast<CInstStreamCode*>(schematic.Add(kTypeIdDspCode, 30, 2));
    CMultiLineStateData state;
    state.text = text;
    code->SetData(&state);
    schematic.Link(first, code->GetInput(0));
    schematic.Link(second, code->GetInput(1));
    for (int channel = 0; channel < 2; ++channel)
    {
        CInst* out =
            schematic.Add(kMonoPin, 40, 2 + 4.0f * float(channel), channel == 0 ? "Left" : "Right");
        // Output 0 carries the compiled text; the declared outputs follow it.
        schematic.Link(code->GetOutput(1 + channel), out->GetInput(0));
    }
}
