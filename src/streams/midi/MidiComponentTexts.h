#pragma once
// The name and help text of a MIDI component, read from the string table by their ids.

#include "platform/StringTable.h"

#include <cstdint>
#include <string>

template <class Base, int32_t NameTextId, int32_t HelpTextId> class CInstWithTexts : public Base
{
public:
    using Base::Base;
    static constexpr int32_t kNameTextId = NameTextId;
    static constexpr int32_t kHelpTextId = HelpTextId;

    std::string GetName() override { return platform::LoadResourceString(NameTextId); }
    std::string GetHelpText() override { return platform::LoadResourceString(HelpTextId); }
};
