#pragma once
// The interface kits and touch sensors: boards with analog sensors, digital inputs and digital
// outputs behind the library's interface kit handle. Each model is a layout: which device ids
// it serves, which outputs show its sensors and inputs, which inputs drive its outputs and
// whether its sensors must be told to report every change when the board attaches.

#include "hardware/phidgets/InstPhidgets.h"

#include <cstdint>
#include <span>
#include <vector>

struct PhidgetsIfKitLayout
{
    std::span<const int32_t> deviceIds;
    int sensorCount;
    // The output that shows sensor 0; the others follow.
    int firstSensorOutput;
    int inputCount;
    // The output that shows board input 0; the others follow.
    int firstInputOutput;
    // Board outputs, driven by inputs 2 on.
    int outputCount;
    // Sets each sensor's change trigger to 1 at attach.
    bool reportsEveryChange;
};

class CInstPhidgetsIfKit : public CInstPhidgets
{
public:
    // The first input that drives a board output.
    static constexpr int kFirstOutputInput = 2;

    CInstPhidgetsIfKit(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                       const PhidgetsIfKitLayout& layout);

    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;

    int32_t R2L_GetInt(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

protected:
    // Library threads: post a sensor's value or an input's state for the output that shows it;
    // indices the board model does not have are ignored. These and the handlers below keep
    // the rule of CInstPhidgets::OnDeviceAttach: base state and m_layout only.
    void OnSensorChange(int index, int32_t value);
    void OnInputChange(int index, int32_t state);

private:
    static int AttachHandler(phidgets::Handle handle, void* user);
    static int SensorChangeHandler(phidgets::Handle handle, void* user, int index, int value);
    static int InputChangeHandler(phidgets::Handle handle, void* user, int index, int state);

    // The sensor or input shown on an output; -1 for any other output.
    int SensorAt(int output) const;
    int InputAt(int output) const;

    const PhidgetsIfKitLayout& m_layout;
    std::vector<int32_t> m_sensorValues;
    std::vector<uint8_t> m_inputStates;
};

// Four digital outputs.
class CInstPhidgets0_0_4 : public CInstPhidgetsIfKit
{
public:
    static constexpr int16_t kTypeId = 566;
    CInstPhidgets0_0_4(CInstCustom* parent, platform::PointF position);
};

// Eight digital outputs.
class CInstPhidgets0_0_8 : public CInstPhidgetsIfKit
{
public:
    static constexpr int16_t kTypeId = 565;
    CInstPhidgets0_0_8(CInstCustom* parent, platform::PointF position);
};

// Sixteen digital inputs and sixteen digital outputs.
class CInstPhidgets0_16_16 : public CInstPhidgetsIfKit
{
public:
    static constexpr int16_t kTypeId = 564;
    CInstPhidgets0_16_16(CInstCustom* parent, platform::PointF position);
};

// Two sensors, two digital inputs and two digital outputs.
class CInstPhidgets2_2_2 : public CInstPhidgetsIfKit
{
public:
    static constexpr int16_t kTypeId = 1026;
    CInstPhidgets2_2_2(CInstCustom* parent, platform::PointF position);
};

// Eight sensors, eight digital inputs and eight digital outputs.
class CInstPhidgets8_8_8 : public CInstPhidgetsIfKit
{
public:
    static constexpr int16_t kTypeId = 645;
    CInstPhidgets8_8_8(CInstCustom* parent, platform::PointF position);
};

// The linear and rotary touch sensors: one position sensor and two touch inputs.
class CInstPhidgetsTouch : public CInstPhidgetsIfKit
{
public:
    static constexpr int16_t kTypeId = 568;
    CInstPhidgetsTouch(CInstCustom* parent, platform::PointF position);
};
