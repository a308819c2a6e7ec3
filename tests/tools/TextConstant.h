#pragma once
// A string preset whose stored value is the text: a schematic's string constant.

#include "SchematicBuilder.h"
#include "engine/InstPresetString.h"

#include <string>

inline CInst* AddTextConstant(SchematicBuilder& schematic, const std::string& text, float x,
                              float y)
{
    auto* preset = schematic.Add<CInstPresetString>(x, y);
    preset->m_value = text;
    preset->m_values = {text};
    return preset;
}
