/*
 * Creates the ends and adds them to a module without linking them, so a test decides when
 * UpdateLinks or a relink runs. The module pointer is used for both the parent and the content
 * list.
 */
#pragma once
// Wireless outs and ins placed by code in a test schematic.

#include "GraphFixture.h"

#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"

#include <string>

struct WirelessSchematic : TestSchematic
{
    CInstWirelessOut* AddOut(CInstCustom* module, const std::string& label, int type = kCtFloat,
                             int16_t typeId = kTypeIdWirelessOut)
    {
        auto* out = new CInstWirelessOut(typeId, module, {0, 0});
        out->m_label = label;
        // The qualified call skips the out's own SetInputType, which would flag the type as chosen
        // explicitly and keep it from returning to template.
        out->CInst::SetInputType(0, type);
        module->m_content->AddComponent(out);
        return out;
    }
    CInstWirelessIn* AddIn(CInstCustom* module, const std::string& label, int type = kCtFloat)
    {
        auto* in = new CInstWirelessIn(kTypeIdWirelessIn, module, {0, 0});
        in->m_label = label;
        in->CInst::SetOutputType(0, type);
        module->m_content->AddComponent(in);
        return in;
    }
    CInstCustom* Sub(CInstCustom* parent) { return AddModule(parent); }
};

using InList = std::vector<CInstWirelessIn*>;
using OutList = std::vector<CInstWirelessOut*>;
