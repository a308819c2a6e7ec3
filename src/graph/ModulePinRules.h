#pragma once
// Rules that the module pins (CInstAllIn, CInstAllOut) share: the pin flags, the type ids that
// create a pin with a preset type, the label and caption split, and the type codes of older
// streams.

#include <cstdint>
#include <string>

// Pin flags, by bit value.
constexpr uint8_t kPinTypeSet = 1;
constexpr uint8_t kPinGenericStream = 2;
constexpr uint8_t kPinGenericStreamBoolean = 4;
constexpr uint8_t kPinGenericStreamDouble = 8;
constexpr uint8_t kPinGenericFlags =
    kPinGenericStream | kPinGenericStreamBoolean | kPinGenericStreamDouble;

// The descriptors every pin is built and saved with.
constexpr int16_t kInputPinTypeId = 138;
constexpr int16_t kOutputPinTypeId = 139;

// The row of the module connector at the index: two grid units apart, the first at 2.
int16_t ModuleConnectorRow(int index);

// Streams from this version on hold the full pin record.
constexpr int kPinRecordVersion = 145;

// The connector type a pin created with the type id starts with; false for 138, 139 and any
// id that does not create a pin.
bool GetInputPinPresetType(int16_t typeId, int& type);
bool GetOutputPinPresetType(int16_t typeId, int& type);
bool IsInputPinTypeId(int16_t typeId);
bool IsOutputPinTypeId(int16_t typeId);

// The pin flags a set type gives: 0 for Template, 3, 5 or 9 for the generic streams, else 1.
uint8_t PinFlagsForType(int type);
// The generic flag of a stream type's family (float, boolean, double streams); 0 for others.
uint8_t GenericFlagForCategory(int type);
// A generic stream type (39, 44, 45) for the first generic flag set; 0 when none is.
int GenericTypeForFlags(uint8_t flags);
// A pin with the type set, the family's generic flag clear and a poly or mono type of the
// family: it pushes its own type outwards.
bool IsFixedFloatStreamPin(uint8_t flags, int type);
bool IsFixedBooleanStreamPin(uint8_t flags, int type);
bool IsFixedDoubleStreamPin(uint8_t flags, int type);
bool IsAnyFixedStreamPin(uint8_t flags, int type);

// The label text before the first "\n" (backslash and n) and the caption after it ("<0>"
// when that is empty); without the marker the whole text and an empty caption.
void SplitPinLabel(const std::string& text, std::string& label, std::string& caption);

// Type codes of older streams: 26 loads as 5, 19 as 0, 10 as 23.
int MapLoadedPinType(int type);
