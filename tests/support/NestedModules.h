#pragma once
// A module record that nests modules inside modules, for the tests and fuzz seeds of the depth
// limit on loading: made from what the module writer writes for a module holding one empty
// module, by repeating what lies before and after the inner record.

#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

// The record of the given number of modules (at least 1), each the only component of the one
// before; the innermost is empty.
inline std::vector<uint8_t> NestedModuleRecord(int modules)
{
    auto saved = [](CInst* module)
    {
        platform::MemFile file;
        platform::Archive archive(file, platform::Archive::kStore);
        module->SaveCommon(archive);
        return file.Detach();
    };
    CInstCustom outer(1, nullptr, {0, 0}, nullptr);
    auto* inner = new CInstCustom(1, &outer, {0, 0}, nullptr);
    outer.m_content->AddComponent(inner);
    const std::vector<uint8_t> innerBytes = saved(inner);
    const std::vector<uint8_t> outerBytes = saved(&outer);
    const auto innerAt =
        std::search(outerBytes.begin(), outerBytes.end(), innerBytes.begin(), innerBytes.end());
    if (innerAt == outerBytes.end())
        throw std::logic_error("the inner module's record is not inside the outer one's");
    const auto innerEnd = innerAt + static_cast<std::ptrdiff_t>(innerBytes.size());

    std::vector<uint8_t> record;
    for (int i = 1; i < modules; ++i)
        record.insert(record.end(), outerBytes.begin(), innerAt);
    record.insert(record.end(), innerBytes.begin(), innerBytes.end());
    for (int i = 1; i < modules; ++i)
        record.insert(record.end(), innerEnd, outerBytes.end());
    return record;
}
