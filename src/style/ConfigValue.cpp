/*
 * Builds configuration values and table entries. Each value factory starts from a default record,
 * then sets isSet and the one field of its type, so a record nobody filled still reads as not set.
 */
#include "style/ConfigValue.h"

#include <utility>

CConfigValue CConfigValue::FromBool(bool flag)
{
    CConfigValue value;
    value.isSet = true;
    value.boolValue = flag;
    return value;
}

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

// The value stays default-constructed with isSet false; a referenceId other than -1 is what tells
// this entry from a value entry.
CConfigEntry::CConfigEntry(int32_t id, std::string name, int32_t referenceId)
    : id(id), referenceId(referenceId), name(std::move(name)), kind(kConfigKindReference)
{
}

CConfigValue CConfigValue::FromString(std::string text)
{
    CConfigValue value;
    value.isSet = true;
    value.stringValue = std::move(text);
    return value;
}
