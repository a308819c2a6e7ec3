#include "style/ConfigValue.h"

#include <algorithm>
#include <utility>

CConfigValue CConfigValue::FromColour(uint32_t colour)
{
    CConfigValue value;
    value.isSet = true;
    value.colour = colour;
    return value;
}

CConfigValue CConfigValue::FromFloat(float number)
{
    CConfigValue value;
    value.isSet = true;
    value.floatValue = number;
    return value;
}

CConfigValue CConfigValue::FromInt(int32_t number)
{
    CConfigValue value;
    value.isSet = true;
    value.intValue = number;
    return value;
}

CConfigEntry::CConfigEntry(int32_t id, std::string name, int32_t kind, CConfigValue value)
    : id(id), referenceId(-1), name(std::move(name)), kind(kind), value(std::move(value))
{
}

CConfigEntry::CConfigEntry(int32_t id, std::string name, int32_t referenceId)
    : id(id), referenceId(referenceId), name(std::move(name)), kind(kConfigKindReference)
{
}

std::vector<CConfigValue> ResolveConfigDefaults(const std::vector<CConfigEntry>& entries)
{
    int32_t largest = -1;
    for (const CConfigEntry& entry : entries)
        largest = std::max(largest, entry.id);
    std::vector<CConfigValue> values(size_t(largest + 1));
    for (const CConfigEntry& entry : entries)
        if (entry.id >= 0)
            values[size_t(entry.id)] = entry.value;

    // Passes over the outstanding references until one changes nothing.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (const CConfigEntry& entry : entries)
        {
            if (entry.referenceId < 0 || entry.id < 0 || values[size_t(entry.id)].isSet ||
                entry.referenceId > largest || !values[size_t(entry.referenceId)].isSet)
                continue;
            values[size_t(entry.id)] = values[size_t(entry.referenceId)];
            values[size_t(entry.id)].aliasId = entry.referenceId;
            changed = true;
        }
    }
    return values;
}
