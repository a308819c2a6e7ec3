#pragma once
// A typed style or configuration value, and an entry of a table of named values: an id, a name,
// a kind and a built-in default, or instead of a default the id of another entry of the same
// table whose value it takes (a reference entry). CConfigFile keeps such tables in settings
// files.

#include <cstdint>
#include <string>

// Kinds of entries.
inline constexpr int32_t kConfigKindReference = 0;
inline constexpr int32_t kConfigKindBool = 1;
inline constexpr int32_t kConfigKindFloat = 2;
inline constexpr int32_t kConfigKindInt = 3;
inline constexpr int32_t kConfigKindString = 4;
inline constexpr int32_t kConfigKindColour = 5;

// Only the field of the entry's kind carries the value; the others stay zero, false or empty.
struct CConfigValue
{
    bool isSet = false;
    // Id of the entry this record was copied from (by a reference entry, or by an alias in a
    // settings file); -1 for none.
    int32_t aliasId = -1;
    bool boolValue = false;
    float floatValue = 0;
    int32_t intValue = 0;
    std::string stringValue;
    // ARGB: alpha in bits 24 to 31.
    uint32_t colour = 0;

    static CConfigValue FromBool(bool value);
    static CConfigValue FromColour(uint32_t colour);
    static CConfigValue FromFloat(float value);
    static CConfigValue FromInt(int32_t value);
    static CConfigValue FromString(std::string value);
};

struct CConfigEntry
{
    // A value entry with its built-in default.
    CConfigEntry(int32_t id, std::string name, int32_t kind, CConfigValue value);
    // A reference entry: no kind of its own until resolved, no value.
    CConfigEntry(int32_t id, std::string name, int32_t referenceId);

    int32_t id;
    // The entry whose value a reference entry takes; -1 for a value entry.
    int32_t referenceId;
    std::string name;
    int32_t kind;
    CConfigValue value;
};
