#pragma once
// A Wiimote: connects on a trigger at input 0 to the first free Wiimote, lights its LEDs and
// drives its rumble from the Boolean inputs, and on every 10 ms tick passes button changes
// and its motion on. Connected Wiimotes are numbered for the infra-red and nunchuck
// components.

#include "hardware/InstIOComponentTickerBase.h"

#include <array>
#include <memory>

namespace platform
{
class IWiimote;
}

class CInstWiimote : public CInstIOComponentTickerBase
{
public:
    static constexpr int16_t kTypeId = 583;
    static constexpr int kButtonCount = 11;

    CInstWiimote(CInstCustom* parent, platform::PointF position);
    // Leaves the numbered list and disconnects.
    ~CInstWiimote() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Disconnects, leaves the numbered list (number 0) and triggers the number output.
    void OnDetach() override;
    // Every output, each with its own fresh pass id.
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void Tick() override;

    bool IsConnected() const { return m_connected; }

private:
    void Connect();
    void ApplyLeds();
    void ApplyRumble();
    void UpdateButtons();
    void UpdateMotion();

    std::unique_ptr<platform::IWiimote> m_wiimote;
    bool m_connected = false;
    int32_t m_number = 0;
    std::array<bool, kButtonCount> m_buttons{};
    // Pitch, roll, acceleration x, y and z.
    std::array<float, 5> m_motion{};
};
