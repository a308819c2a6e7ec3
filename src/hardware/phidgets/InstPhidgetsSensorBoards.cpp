/*
 * Turns the indexed readings of three kinds of sensor board into float outputs, and their inputs
 * into library settings. The boards share CInstPhidgetsIndexedFloats: each registers
 * IndexedValueHandler, which posts a reading as an event numbered after its output; OnSyncEvent
 * stores it in m_values and triggers that output, and R2L_GetFloat serves the stored value. Each
 * board's L2R_TriggerId picks out its own settings by index and hands the general inputs to
 * CInstPhidgets. CreateHandle has to come before RegisterHandlers, which passes the handle on.
 */
#include "hardware/phidgets/InstPhidgetsSensorBoards.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/phidgets/PhidgetsSettings.h"
#include "primitives/system/SyncEvent.h"

#include <memory>

namespace
{

constexpr int32_t kAccelIds[] = {113, 126};
constexpr int32_t kTempIds[] = {50, 60, 112};
constexpr int32_t kBridgeIds[] = {59};

// The change trigger inputs of the accelerometer and the temperature sensor.
constexpr int kAccelFirstTrigger = 2;
// Inputs 2 to 5 take the thermocouple types and inputs 6 to 9 the change triggers of the same four
// channels.
constexpr int kTempFirstType = 2;
constexpr int kTempFirstTrigger = 6;
constexpr int kTempInputs = 4;

// The bridge's data rate input; enables and gains alternate after it.
constexpr int kBridgeDataRate = 2;
// Channel c has its enable at input 3 + 2c and its gain at 4 + 2c.
constexpr int kBridgeFirstEnable = 3;

} // namespace

// Outputs firstOutput to firstOutput + count - 1 mirror m_values from 0 to count - 1, and read 0
// until a first reading arrives.
CInstPhidgetsIndexedFloats::CInstPhidgetsIndexedFloats(int16_t typeCode, CInstCustom* parent,
                                                       platform::PointF position, int firstOutput,
                                                       int count)
    : CInstPhidgets(typeCode, parent, position), m_firstOutput(firstOutput), m_count(count),
      m_values(count, 0.0f)
{
}

int CInstPhidgetsIndexedFloats::IndexedValueHandler(phidgets::Handle, void* user, int index,
                                                    double value)
{
    // The downcast holds because the classes that register this handler derive from
    // CInstPhidgetsIndexedFloats; a class that does not must not register it.
    auto* self = static_cast<CInstPhidgetsIndexedFloats*>(FromUserPointer(user));
    // The range check keeps a reading from being posted under the number of another output or
    // event. With first output 2 and four values, index 3 posts event 5 and index 4 posts nothing.
    // The value itself is stored later, in OnSyncEvent.
    if (self != nullptr && index >= 0 && index < self->m_count)
        self->PostSyncEvent(std::make_unique<SyncEventFloat>(static_cast<float>(value),
                                                             self->m_firstOutput + index));
    return 0;
}

float CInstPhidgetsIndexedFloats::R2L_GetFloat(int32_t, int index)
{
    int value = index - m_firstOutput;
    return value >= 0 && value < m_count ? m_values[value] : 0.0f;
}

void CInstPhidgetsIndexedFloats::OnSyncEvent(SyncEvent& event)
{
    int value = event.m_id - m_firstOutput;
    // The payload is checked as well as the number, so an event in this range without a float
    // changes no value.
    if (value >= 0 && value < m_count && event.GetFloat() != nullptr)
    {
        m_values[value] = *event.GetFloat();
        TriggerOutput(*this, event.m_id, NewPassId());
    }
    // The base class gets each event, including the readings handled above; without this call it
    // would miss attach and detach.
    CInstPhidgets::OnSyncEvent(event);
}

// Gives the change trigger to set, or nothing where the setting is to be left alone. An input at
// -1 gives nothing; 0 gives nothing on an unlinked input but a real 0 on a linked one; 0.5 gives
// 0.5 either way.
std::optional<double> CInstPhidgetsIndexedFloats::ReadChangeTrigger(int input)
{
    CConnectorIn* connector = GetInput(input);
    if (connector == nullptr)
        return std::nullopt;
    double trigger = connector->GetFloat(NewPassId());
    if (trigger < 0 || (trigger == 0 && !connector->HasLinks()))
        return std::nullopt;
    return trigger;
}

// Three axes, on outputs 1 to 3.
CInstPhidgetsAccel::CInstPhidgetsAccel(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIndexedFloats(kTypeId, parent, position, 1, 3)
{
}

void CInstPhidgetsAccel::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetAccelerometer_create(&m_handle);
}

void CInstPhidgetsAccel::RegisterHandlers()
{
    phidgets::BoundLibrary()->CPhidgetAccelerometer_set_OnAccelerationChange_Handler(
        m_handle, &IndexedValueHandler, UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsAccel::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kAccelIds, deviceId);
}

void CInstPhidgetsAccel::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    // Input 3 is axis 1. Indexes on either side of the three triggers go to the base class.
    int axis = index - kAccelFirstTrigger;
    if (axis < 0 || axis >= 3)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    // The lambda captures this, so m_handle is read when the lambda runs and not when it is handed
    // over.
    ApplyChangeTrigger(
        index, axis,
        [this](const phidgets::Library& library, int at, double value)
        { library.CPhidgetAccelerometer_setAccelerationChangeTrigger(m_handle, at, value); });
}

// Four channels, on outputs 2 to 5; the ambient temperature is not among the stored values.
CInstPhidgetsTemp::CInstPhidgetsTemp(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIndexedFloats(kTypeId, parent, position, 2, kTempInputs)
{
}

void CInstPhidgetsTemp::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetTemperatureSensor_create(&m_handle);
}

void CInstPhidgetsTemp::RegisterHandlers()
{
    phidgets::BoundLibrary()->CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler(
        m_handle, &IndexedValueHandler, UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsTemp::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kTempIds, deviceId);
}

float CInstPhidgetsTemp::R2L_GetFloat(int32_t passId, int index)
{
    if (index != kOutAmbient)
        return CInstPhidgetsIndexedFloats::R2L_GetFloat(passId, index);
    // No handler reports the ambient temperature here, so each read asks the library for it, and
    // gives 0 when ConnectedLibrary returns none.
    double ambient = 0;
    if (const phidgets::Library* library = ConnectedLibrary())
        library->CPhidgetTemperatureSensor_getAmbientTemperature(m_handle, &ambient);
    return static_cast<float>(ambient);
}

void CInstPhidgetsTemp::L2R_TriggerId(int32_t passId, int index)
{
    if (GetSynth() == nullptr)
        return;
    // Must subtract the trigger base, not the type base: input 7 sets the trigger of channel 1,
    // while input 3 sets the thermocouple type of that channel.
    if (index >= kTempFirstTrigger && index < kTempFirstTrigger + kTempInputs)
    {
        ApplyChangeTrigger(index, index - kTempFirstTrigger,
                           [this](const phidgets::Library& library, int at, double value) {
                               library.CPhidgetTemperatureSensor_setTemperatureChangeTrigger(
                                   m_handle, at, value);
                           });
        return;
    }
    if (index < kTempFirstType || index >= kTempFirstType + kTempInputs)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    // Without a library the type is dropped here and not stored for later.
    const phidgets::Library* library = ConnectedLibrary();
    CConnectorIn* input = GetInput(index);
    if (library != nullptr && input != nullptr)
        library->CPhidgetTemperatureSensor_setThermocoupleType(
            m_handle, index - kTempFirstType, ThermocoupleTypeCode(input->GetString(NewPassId())));
}

// Four channels, on outputs 1 to 4.
CInstPhidgetsBridge::CInstPhidgetsBridge(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIndexedFloats(kTypeId, parent, position, 1, 4)
{
}

void CInstPhidgetsBridge::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetBridge_create(&m_handle);
}

void CInstPhidgetsBridge::RegisterHandlers()
{
    phidgets::BoundLibrary()->CPhidgetBridge_set_OnBridgeData_Handler(
        m_handle, &IndexedValueHandler, UserPointer());
    CInstPhidgets::RegisterHandlers();
}

bool CInstPhidgetsBridge::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(kBridgeIds, deviceId);
}

void CInstPhidgetsBridge::L2R_TriggerId(int32_t passId, int index)
{
    CConnectorIn* input = GetInput(index);
    if (GetSynth() == nullptr || input == nullptr)
        return;
    if (index < kBridgeDataRate)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    const phidgets::Library* library = ConnectedLibrary();
    if (library == nullptr)
        return;
    // Past the data rate, parity tells enable from gain. Input 6 gives 6 - 3 = 3, which is odd, so
    // 3 / 2 = 1 sets the gain of channel 1; input 7 gives 4, which is even, and switches channel
    // 2.
    if (index == kBridgeDataRate)
        library->CPhidgetBridge_setDataRate(m_handle, RoundBridgeDataRate(input->GetInt(passId)));
    else if ((index - kBridgeFirstEnable) % 2 == 0)
        library->CPhidgetBridge_setEnabled(m_handle, (index - kBridgeFirstEnable) / 2,
                                           input->GetBoolean(passId));
    else
        library->CPhidgetBridge_setGain(m_handle, (index - kBridgeFirstEnable) / 2,
                                        BridgeGainCode(input->GetInt(passId)));
}
