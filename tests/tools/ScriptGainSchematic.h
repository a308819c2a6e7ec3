#pragma once
// A schematic whose mono input is multiplied by the value of a script component's float
// output: In -> code "out = in*gain" -> Out, the script's output 0 on the gain. The caller gives
// the script its code.

#include "SchematicBuilder.h"
#include "dsp/InstStreamCode.h"
#include "graph/ConnectorOut.h"
#include "registry/ConnectorTypes.h"
#include "script/component/InstRubyEdit.h"

inline CInstRubyEdit* AddScriptGain(SchematicBuilder& schematic)
{
    constexpr int kMonoInputPin = 75;
    constexpr int kMonoOutputPin = 9;
    CInst* in = schematic.Add(kMonoInputPin, 2.0f, 2.0f, "In");
    CInst* out = schematic.Add(kMonoOutputPin, 60.0f, 2.0f, "Out");
    CInst* code = schematic.AddCode(40.0f, 2.0f, "Gain",
                                    "streamin in; streamin gain; streamout out; out = in*gain;");
    auto* script = schematic.Add<CInstRubyEdit>(10.0f, 10.0f, "Script");
    auto* output = new CConnectorOut(script, 0, 22, 1);
    output->SetType(kCtFloat);
    script->m_outputs.push_back(output);
    script->OnInsertOutput(0);
    schematic.Link(in->GetOutput(0), code->GetInput(0));
    schematic.Link(script->GetOutput(0), code->GetInput(1));
    schematic.Link(code->GetOutput(1), out->GetInput(0));
    return script;
}
