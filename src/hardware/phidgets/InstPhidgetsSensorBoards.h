#pragma once
// The sensor boards whose library reports one indexed value at a time: accelerometers,
// temperature sensors and bridge amplifiers. Each value arrives on a library thread, becomes a
// float event for the output that shows it, and is stored and triggered on the GUI thread.

#include "hardware/phidgets/InstPhidgets.h"

#include <optional>
#include <vector>

// The outputs first to first + count - 1 show values 0 to count - 1 of the board.
class CInstPhidgetsIndexedFloats : public CInstPhidgets
{
public:
    CInstPhidgetsIndexedFloats(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                               int firstOutput, int count);

    float R2L_GetFloat(int32_t passId, int index) override;
    // A value is stored and its output triggered; every event then goes to the base.
    void OnSyncEvent(SyncEvent& event) override;

protected:
    // Library threads: the handler of every kind's indexed value; indices the board does not
    // have are ignored. It keeps the rule of CInstPhidgets::OnDeviceAttach: base state and
    // the constants m_firstOutput and m_count only.
    static int IndexedValueHandler(phidgets::Handle handle, void* user, int index, double value);

    // A change trigger input: with the library present and connected, reads the value with a
    // fresh pass id; 0 on an unlinked input and negative values are ignored.
    template <typename Setter> void ApplyChangeTrigger(int input, int index, const Setter& set)
    {
        if (const phidgets::Library* library = ConnectedLibrary())
            if (std::optional<double> trigger = ReadChangeTrigger(input))
                set(*library, index, *trigger);
    }

private:
    std::optional<double> ReadChangeTrigger(int input);

    const int m_firstOutput;
    const int m_count;
    std::vector<float> m_values;
};

// Accelerometers: the acceleration of up to three axes, each reported past its change trigger.
class CInstPhidgetsAccel : public CInstPhidgetsIndexedFloats
{
public:
    static constexpr int16_t kTypeId = 570;

    CInstPhidgetsAccel(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// Thermocouple and infrared temperature sensors: four inputs of a type each, and the ambient
// temperature read when it is asked for.
class CInstPhidgetsTemp : public CInstPhidgetsIndexedFloats
{
public:
    static constexpr int16_t kTypeId = 569;
    static constexpr int kOutAmbient = 1;

    CInstPhidgetsTemp(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// Bridge amplifiers for load cells: four bridges with their gains and one data rate.
class CInstPhidgetsBridge : public CInstPhidgetsIndexedFloats
{
public:
    static constexpr int16_t kTypeId = 1030;

    CInstPhidgetsBridge(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};
