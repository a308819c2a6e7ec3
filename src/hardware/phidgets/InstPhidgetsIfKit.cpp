/*
 * Maps a board's sensors and digital inputs to component outputs and component inputs to board
 * outputs, with one implementation steered by a layout per model. Library callbacks check the
 * index and post an event whose id is the output number. OnSyncEvent then stores the value in
 * m_sensorValues or m_inputStates and triggers that output, and the R2L getters read the stored
 * value. In the other direction L2R_TriggerId writes a boolean straight to the board. Events and
 * triggers that the layout does not claim go to CInstPhidgets.
 */
#include "hardware/phidgets/InstPhidgetsIfKit.h"

#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "primitives/system/SyncEvent.h"

#include <memory>

namespace
{

constexpr int32_t kIds0_0_4[] = {64};
constexpr int32_t kIds0_0_8[] = {129};
constexpr int32_t kIds0_16_16[] = {68};
constexpr int32_t kIds2_2_2[] = {54};
constexpr int32_t kIds8_8_8[] = {69, 125};
constexpr int32_t kIdsTouch[] = {118, 119};

// Device ids, sensors at output, inputs at output, board outputs, every change reported.
constexpr PhidgetsIfKitLayout kLayout0_0_4{kIds0_0_4, 0, 0, 0, 0, 4, false};
constexpr PhidgetsIfKitLayout kLayout0_0_8{kIds0_0_8, 0, 0, 0, 0, 8, false};
constexpr PhidgetsIfKitLayout kLayout0_16_16{kIds0_16_16, 0, 0, 16, 1, 16, false};
// Sensors take outputs 1 and 2, inputs take 3 and 4. The two ranges must stay apart, because
// OnSyncEvent asks SensorAt before InputAt.
constexpr PhidgetsIfKitLayout kLayout2_2_2{kIds2_2_2, 2, 1, 2, 3, 2, true};
constexpr PhidgetsIfKitLayout kLayout8_8_8{kIds8_8_8, 8, 1, 8, 9, 8, true};
// The inputs come first here: outputs 1 and 2 show them and output 3 shows the sensor. With no
// board outputs, each trigger goes to the base class.
constexpr PhidgetsIfKitLayout kLayoutTouch{kIdsTouch, 1, 3, 2, 1, 0, true};

// The downcast holds because this class registers its handlers with its own UserPointer(); a null
// result stays null and the callers test for it.
CInstPhidgetsIfKit* IfKitFrom(void* user)
{
    return static_cast<CInstPhidgetsIfKit*>(CInstPhidgets::FromUserPointer(user));
}

} // namespace

// The layout is kept by reference, so it must outlive the component, as the constants above do.
// The vectors take their sizes from it, which keeps indices checked against its counts in bounds.
CInstPhidgetsIfKit::CInstPhidgetsIfKit(int16_t typeCode, CInstCustom* parent,
                                       platform::PointF position, const PhidgetsIfKitLayout& layout)
    : CInstPhidgets(typeCode, parent, position), m_layout(layout),
      m_sensorValues(layout.sensorCount, 0), m_inputStates(layout.inputCount, 0)
{
}

void CInstPhidgetsIfKit::CreateHandle()
{
    phidgets::BoundLibrary()->CPhidgetInterfaceKit_create(&m_handle);
}

void CInstPhidgetsIfKit::RegisterHandlers()
{
    const phidgets::Library* library = phidgets::BoundLibrary();
    library->CPhidgetInterfaceKit_set_OnSensorChange_Handler(m_handle, &SensorChangeHandler,
                                                             UserPointer());
    library->CPhidgetInterfaceKit_set_OnInputChange_Handler(m_handle, &InputChangeHandler,
                                                            UserPointer());
    RegisterDeviceHandlers(&CInstPhidgetsIfKit::AttachHandler);
}

bool CInstPhidgetsIfKit::IsSupportedDevice(int32_t deviceId)
{
    return ServesDevice(m_layout.deviceIds, deviceId);
}

int CInstPhidgetsIfKit::AttachHandler(phidgets::Handle handle, void* user)
{
    CInstPhidgetsIfKit* self = IfKitFrom(user);
    if (self == nullptr)
        return 0;
    // Set before OnDeviceAttach announces the board, and on the handle the callback received.
    if (self->m_layout.reportsEveryChange)
    {
        const phidgets::Library* library = phidgets::BoundLibrary();
        for (int sensor = 0; sensor < self->m_layout.sensorCount; ++sensor)
            library->CPhidgetInterfaceKit_setSensorChangeTrigger(handle, sensor, 1);
    }
    self->OnDeviceAttach();
    return 0;
}

int CInstPhidgetsIfKit::SensorChangeHandler(phidgets::Handle, void* user, int index, int value)
{
    if (CInstPhidgetsIfKit* self = IfKitFrom(user))
        self->OnSensorChange(index, value);
    return 0;
}

int CInstPhidgetsIfKit::InputChangeHandler(phidgets::Handle, void* user, int index, int state)
{
    if (CInstPhidgetsIfKit* self = IfKitFrom(user))
        self->OnInputChange(index, state);
    return 0;
}

void CInstPhidgetsIfKit::OnSensorChange(int index, int32_t value)
{
    // On the 8/8/8 board a sensor index of 8 would give id 9, the output of input 0, so it is
    // dropped here.
    if (index >= 0 && index < m_layout.sensorCount)
        PostSyncEvent(std::make_unique<SyncEventInt>(value, m_layout.firstSensorOutput + index));
}

void CInstPhidgetsIfKit::OnInputChange(int index, int32_t state)
{
    if (index >= 0 && index < m_layout.inputCount)
        PostSyncEvent(
            std::make_unique<SyncEventBool>(state == 1, m_layout.firstInputOutput + index));
}

// On the 8/8/8 board output 8 gives sensor 7, while output 9 gives 8, which is out of range, so
// -1.
int CInstPhidgetsIfKit::SensorAt(int output) const
{
    int sensor = output - m_layout.firstSensorOutput;
    return m_layout.sensorCount > 0 && sensor >= 0 && sensor < m_layout.sensorCount ? sensor : -1;
}

int CInstPhidgetsIfKit::InputAt(int output) const
{
    int input = output - m_layout.firstInputOutput;
    return m_layout.inputCount > 0 && input >= 0 && input < m_layout.inputCount ? input : -1;
}

int32_t CInstPhidgetsIfKit::R2L_GetInt(int32_t, int index)
{
    int sensor = SensorAt(index);
    return sensor >= 0 ? m_sensorValues[sensor] : 0;
}

bool CInstPhidgetsIfKit::R2L_GetBoolean(int32_t passId, int index)
{
    int input = InputAt(index);
    if (input >= 0)
        return m_inputStates[input] != 0;
    return CInstPhidgets::R2L_GetBoolean(passId, index);
}

void CInstPhidgetsIfKit::L2R_TriggerId(int32_t passId, int index)
{
    // Input 2 drives board output 0 and input 9 drives output 7. Inputs 0 and 1 come out negative
    // and belong to the base class.
    int output = index - kFirstOutputInput;
    if (output < 0 || output >= m_layout.outputCount)
    {
        CInstPhidgets::L2R_TriggerId(passId, index);
        return;
    }
    if (GetSynth() == nullptr)
        return;
    // Without a library pointer the trigger is dropped; the state is not kept for a later attach.
    const phidgets::Library* library = ConnectedLibrary();
    if (library == nullptr)
        return;
    // A missing input counts as off.
    CConnectorIn* input = GetInput(index);
    bool state = input != nullptr && input->GetBoolean(passId);
    library->CPhidgetInterfaceKit_setOutputState(m_handle, output, state ? 1 : 0);
}

void CInstPhidgetsIfKit::OnSyncEvent(SyncEvent& event)
{
    // Both the id and the value type must match. The value is stored before the trigger, so a
    // reader pulling through the getters finds the new one.
    if (int sensor = SensorAt(event.m_id); sensor >= 0 && event.GetInt() != nullptr)
    {
        m_sensorValues[sensor] = *event.GetInt();
        TriggerOutput(*this, event.m_id, NewPassId());
    }
    else if (int input = InputAt(event.m_id); input >= 0 && event.GetBool() != nullptr)
    {
        m_inputStates[input] = *event.GetBool() ? 1 : 0;
        TriggerOutput(*this, event.m_id, NewPassId());
    }
    else
        CInstPhidgets::OnSyncEvent(event);
}

// Each model supplies just its type id and its layout.
CInstPhidgets0_0_4::CInstPhidgets0_0_4(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIfKit(kTypeId, parent, position, kLayout0_0_4)
{
}

CInstPhidgets0_0_8::CInstPhidgets0_0_8(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIfKit(kTypeId, parent, position, kLayout0_0_8)
{
}

CInstPhidgets0_16_16::CInstPhidgets0_16_16(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIfKit(kTypeId, parent, position, kLayout0_16_16)
{
}

CInstPhidgets2_2_2::CInstPhidgets2_2_2(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIfKit(kTypeId, parent, position, kLayout2_2_2)
{
}

CInstPhidgets8_8_8::CInstPhidgets8_8_8(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIfKit(kTypeId, parent, position, kLayout8_8_8)
{
}

CInstPhidgetsTouch::CInstPhidgetsTouch(CInstCustom* parent, platform::PointF position)
    : CInstPhidgetsIfKit(kTypeId, parent, position, kLayoutTouch)
{
}
