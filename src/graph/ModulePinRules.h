#pragma once
// Rules that the module pins (CInstAllIn, CInstAllOut) share: the pin flags, the type ids that
// create a pin with a preset type, the label and caption split, and the type codes of older
// streams.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A pin's detach: the module connector at the index goes into detached (its links detached),
// pin and connector leave the module's vectors and the module arranges its pins. Nothing
// happens when the index lies outside either vector.
template <typename Module, typename Pin, typename Connector>
void DetachModulePin(Module& module, std::vector<Pin*>& pins, std::vector<Connector*>& connectors,
                     int index, Connector*& detached)
{
    if (static_cast<size_t>(index) >= connectors.size() ||
        static_cast<size_t>(index) >= pins.size())
        return;
    detached = connectors[index];
    if (detached != nullptr)
        detached->DetachLinks();
    pins.erase(pins.begin() + index);
    connectors.erase(connectors.begin() + index);
    module.ArrangePins();
}

// A pin's attach: pin and connector go back at the index (at the end when it lies past it),
// the module arranges its pins and the connector's links come back.
template <typename Module, typename Pin, typename Connector>
void AttachModulePin(Module& module, std::vector<Pin*>& pins, std::vector<Connector*>& connectors,
                     int index, Pin* pin, Connector* connector)
{
    size_t at = static_cast<size_t>(index);
    connectors.insert(connectors.begin() +
                          static_cast<std::ptrdiff_t>(std::min(at, connectors.size())),
                      connector);
    pins.insert(pins.begin() + static_cast<std::ptrdiff_t>(std::min(at, pins.size())), pin);
    module.ArrangePins();
    connector->AttachLinks();
}
