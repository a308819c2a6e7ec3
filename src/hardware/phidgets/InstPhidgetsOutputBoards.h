#pragma once
// The boards that drive outputs only: the four analog voltage outputs and the 64-LED driver.

#include "hardware/phidgets/InstPhidgets.h"

// Four channels, each with an enable input and a voltage input.
class CInstPhidgetsAnalog : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 1029;

    CInstPhidgetsAnalog(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// One LED at a time: its index selects it, its brightness shows and is set; the voltage and
// current limit codes apply to the board.
class CInstPhidgetsLED : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 576;

    enum Input
    {
        kInLed = 2,
        kInBrightness = 3,
        kInVoltage = 4,
        kInCurrentLimit = 5,
    };
    static constexpr int kOutLedCount = 1;
    static constexpr int kOutBrightness = 2;

    CInstPhidgetsLED(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // Attach reads the LED count.
    void OnSyncEvent(SyncEvent& event) override;

private:
    int32_t m_ledCount = 0;
    int32_t m_selectedLed = 0;
    double m_brightness = 0;
};
