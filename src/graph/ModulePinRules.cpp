/*
 * Decides pin types and flags from lookups and bit tests, keeping no state between calls. One
 * table links pin type ids to preset connector types, and both the preset lookups and the id
 * checks read it. Types translate to flags and generic flags back to types, while the fixed-stream
 * tests combine a flag check with a category check. The label split and the mapping of loaded
 * types stand apart from these.
 */
#include "graph/ModulePinRules.h"

#include "registry/ConnectorTypes.h"

namespace
{

struct PresetRow
{
    int16_t inputId;
    int16_t outputId;
    int type;
};

// The pin type ids of the factory and the type each presets; 138 and 139 are Templates.
constexpr PresetRow kPresets[] = {
    {2, 4, kCtString},     {3, 5, kCtFloat},   {91, 92, kCtInt},       {73, 74, kCtMidi},
    {23, 24, kCtPoly},     {75, 9, kCtMono},   {-1, 10, kCtMono},      {-1, 76, kCtMono},
    {60, 61, kCtView},     {82, 83, kCtArea},  {112, 113, kCtTrigger}, {80, 81, kCtColour},
    {114, 115, kCtBitmap}, {135, 136, kCtBus}, {122, 123, kCtNone},
};

// Two characters, a backslash and an n, not a line break; the split skips exactly these two.
constexpr char kLabelMarker[] = "\\n";
constexpr char kEmptyCaption[] = "<0>";

// A generic pin fails on its own flag: flags 3 include kPinGenericStream, so the float test is
// false, while flags 1 pass when the type is in the category.
bool IsFixedStreamPin(uint8_t flags, int type, uint8_t genericFlag, int category)
{
    return (flags & kPinTypeSet) != 0 && (flags & genericFlag) == 0 &&
           IsConnectorTypeInCategory(type, category);
}

} // namespace

// The first matching row wins; on false, type keeps the caller's value.
bool GetInputPinPresetType(int16_t typeId, int& type)
{
    for (const PresetRow& row : kPresets)
        if (row.inputId == typeId)
        {
            type = row.type;
            return true;
        }
    return false;
}

bool GetOutputPinPresetType(int16_t typeId, int& type)
{
    for (const PresetRow& row : kPresets)
        if (row.outputId == typeId)
        {
            type = row.type;
            return true;
        }
    return false;
}

int16_t ModuleConnectorRow(int index)
{
    // Index 0 gives row 2, index 3 gives row 8.
    return static_cast<int16_t>(2 * index + 2);
}

bool IsInputPinTypeId(int16_t typeId)
{
    int type = 0;
    return typeId == kInputPinTypeId || GetInputPinPresetType(typeId, type);
}

bool IsOutputPinTypeId(int16_t typeId)
{
    int type = 0;
    return typeId == kOutputPinTypeId || GetOutputPinPresetType(typeId, type);
}

uint8_t PinFlagsForType(int type)
{
    switch (type)
    {
    case kCtTemplate:
        return 0;
    case kCtStream:
        return kPinTypeSet | kPinGenericStream;
    case kCtStreamBoolean:
        return kPinTypeSet | kPinGenericStreamBoolean;
    case kCtStreamDouble:
        return kPinTypeSet | kPinGenericStreamDouble;
    default:
        return kPinTypeSet;
    }
}

// Returns the generic bit alone, without kPinTypeSet, unlike PinFlagsForType.
uint8_t GenericFlagForCategory(int type)
{
    if (IsConnectorTypeInCategory(type, kCategoryFloatStream))
        return kPinGenericStream;
    if (IsConnectorTypeInCategory(type, kCategoryBooleanStream))
        return kPinGenericStreamBoolean;
    if (IsConnectorTypeInCategory(type, kCategoryDoubleStream))
        return kPinGenericStreamDouble;
    return 0;
}

// The float flag is tested first, so flags 6 give kCtStream, not kCtStreamBoolean.
int GenericTypeForFlags(uint8_t flags)
{
    if (flags & kPinGenericStream)
        return kCtStream;
    if (flags & kPinGenericStreamBoolean)
        return kCtStreamBoolean;
    if (flags & kPinGenericStreamDouble)
        return kCtStreamDouble;
    return 0;
}

bool IsFixedFloatStreamPin(uint8_t flags, int type)
{
    return IsFixedStreamPin(flags, type, kPinGenericStream, kCategoryFloatPolyMono);
}

bool IsFixedBooleanStreamPin(uint8_t flags, int type)
{
    return IsFixedStreamPin(flags, type, kPinGenericStreamBoolean, kCategoryBooleanPolyMono);
}

bool IsFixedDoubleStreamPin(uint8_t flags, int type)
{
    return IsFixedStreamPin(flags, type, kPinGenericStreamDouble, kCategoryDoublePolyMono);
}

bool IsAnyFixedStreamPin(uint8_t flags, int type)
{
    return IsFixedFloatStreamPin(flags, type) || IsFixedBooleanStreamPin(flags, type) ||
           IsFixedDoubleStreamPin(flags, type);
}

void SplitPinLabel(const std::string& text, std::string& label, std::string& caption)
{
    size_t marker = text.find(kLabelMarker);
    if (marker == std::string::npos)
    {
        label = text;
        caption.clear();
        return;
    }
    // Gain\ndB gives label Gain and caption dB. The label is written before text is read again, so
    // label and text must be different strings.
    label = text.substr(0, marker);
    caption = text.substr(marker + 2);
    if (caption.empty())
        caption = kEmptyCaption;
}

int MapLoadedPinType(int type)
{
    // Codes outside these three pass through unchanged.
    switch (type)
    {
    case 26:
        return kCtPoly;
    case 19:
        return kCtNone;
    case 10:
        return kCtFloatArray;
    default:
        return type;
    }
}
