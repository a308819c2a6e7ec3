#pragma once
// The nunchuck of a connected Wiimote, selected by its number on a trigger at input 0: its C
// and Z buttons, joystick, orientation and acceleration.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <array>

class CInstWiiNunchuck : public CInst
{
public:
    static constexpr int16_t kTypeId = 585;

    CInstWiiNunchuck(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Selects again from input 0.
    void OnInputUnlinked(int index) override;
    // Every output, each with its own fresh pass id.
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;

private:
    // What the outputs answer, read whole.
    struct Shown
    {
        bool selected = false;
        bool c = false;
        bool z = false;
        std::array<float, 7> values{};
    };

    void Select();
    Shown Read();

    // Changed by the selection under the audio mutex.
    bool m_selected = false;
    bool m_c = false;
    bool m_z = false;
    // Joystick x and y, pitch, roll, acceleration x, y and z: outputs 3 to 9.
    std::array<float, 7> m_values{};
    CPaintKept<Shown> m_painted;
};
