#pragma once
// One game controller read every 10 ms: opened by its instance identifier text at input 0
// (empty: the first attached) while input 1 is true, with its axes, sliders and hats as Float
// outputs and its 32 buttons as an Int array.

#include "engine/InstTicker.h"
#include "hardware/controllers/DirectInputJoystick.h"

class CInstDirectInputJoystick : public CInstTicker10
{
public:
    static constexpr int16_t kTypeId = 1091;
    static constexpr int kButtonCount = 32;

    CInstDirectInputJoystick(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Closes the device; the open flag stays as it is.
    void OnDetach() override;
    // Every output, each with its own fresh pass id.
    void UpdateOutputs() override;
    uint32_t GetRequiredDllGroups() override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void Tick() override;

    bool IsOpen() const { return m_open; }

private:
    void Poll();

    DirectInputJoystickState m_state;
    bool m_open = false;
    IntArray m_buttons = IntArray(kButtonCount, 0);
    CDirectInputJoystick m_device;
};
