#pragma once
// The spatial boards: acceleration, angular rate and magnetic field of each sample, with a
// tilt-compensated compass heading and two tilt angles averaged over the last 20 samples.

#include "hardware/phidgets/InstPhidgets.h"
#include "hardware/phidgets/SpatialOrientation.h"

#include <array>

class CInstPhidgetsSpatial : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 579;

    static constexpr int kInDataRate = 2;
    static constexpr int kInZeroGyro = 3;
    static constexpr int kOutAccelerationAxes = 1;
    static constexpr int kOutAcceleration = 4;
    static constexpr int kOutTiltA = 13;
    static constexpr int kOutHeading = 15;
    static constexpr int32_t kEventSample = 4;
    // A magnetic value at or above this marks a missing compass reading.
    static constexpr double kMissingField = 1000;

    // The library's sample record.
    struct Sample
    {
        double acceleration[3];
        double angularRate[3];
        double magneticField[3];
        int32_t seconds;
        int32_t microseconds;
    };

    CInstPhidgetsSpatial(CInstCustom* parent, platform::PointF position);

    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

protected:
    // Library thread: posts the sample. This and the handler below keep the rule of
    // CInstPhidgets::OnDeviceAttach: base state only.
    void OnSpatialData(const Sample& sample);

private:
    static int SpatialDataHandler(phidgets::Handle handle, void* user, void** samples, int count);
    void StoreSample(const Sample& sample);

    std::array<int32_t, 3> m_axisCounts{};
    // Acceleration, angular rate and magnetic field, x, y and z each.
    std::array<double, 9> m_values{};
    int32_t m_seconds = 0;
    int32_t m_microseconds = 0;
    CSpatialOrientation m_orientation;
};
