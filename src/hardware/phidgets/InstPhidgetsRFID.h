#pragma once
// RFID readers: the tag in the field as ten lower-case hexadecimal digits, whether one is
// there, and the antenna, LED and two digital outputs.

#include "hardware/phidgets/InstPhidgets.h"

#include <string>

class CInstPhidgetsRFID : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 580;

    enum Input
    {
        kInAntenna = 2,
        kInLed = 3,
        kInFirstOutput = 4,
        kInLastOutput = 5,
    };
    enum Output
    {
        kOutAntenna = 1,
        kOutTagPresent = 2,
        kOutTag = 3,
    };

    CInstPhidgetsRFID(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

private:
    // Library threads; they keep the rule of CInstPhidgets::OnDeviceAttach.
    static int TagHandler(phidgets::Handle handle, void* user, unsigned char* tag, int protocol);
    static int TagLostHandler(phidgets::Handle handle, void* user, unsigned char* tag,
                              int protocol);

    std::string m_tag;
    bool m_antenna = false;
    bool m_tagPresent = false;
};
