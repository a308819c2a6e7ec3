#pragma once
// GPS receivers: the position fix and the latest position, heading and velocity.

#include "hardware/phidgets/InstPhidgets.h"

class CInstPhidgetsGPS : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 1027;

    enum Output
    {
        kOutFix = 1,
        kOutLatitude = 2,
        kOutLongitude = 3,
        kOutAltitude = 4,
        kOutVelocity = 5,
        kOutHeading = 6,
    };

    CInstPhidgetsGPS(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

private:
    // Library threads; they keep the rule of CInstPhidgets::OnDeviceAttach.
    static int PositionHandler(phidgets::Handle handle, void* user, double latitude,
                               double longitude, double altitude);
    static int FixHandler(phidgets::Handle handle, void* user, int status);

    bool m_fix = false;
    // Latitude, longitude, altitude, velocity and heading, in output order.
    float m_values[kOutHeading - kOutLatitude + 1] = {};
};
