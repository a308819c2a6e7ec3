#pragma once
// A Wiimote: connects on a trigger at input 0 to the first free Wiimote, lights its LEDs and
// drives its rumble from the Boolean inputs, and on every 10 ms tick passes button changes
// and its motion on. Connected Wiimotes are numbered for the infra-red and nunchuck
// components.
//
// Connecting waits for the device: it runs outside every pass (on the GUI thread after its
// pass, holding no lock), and the connection goes in place, numbered, and the connected output
// fires in a later pass. Triggers of a thread without the GUI lock (the audio thread) are
// handed to the GUI thread first.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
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
    // What a connect outside the passes was asked with, and what it found.
    struct Connection
    {
        std::shared_ptr<platform::IWiimote> wiimote;
        // The detaches before it was asked for: one since lets the connection go.
        uint32_t detaches = 0;
        bool connected = false;
    };

    void Connect();
    static Connection ConnectOutside(Connection& asked);
    void TakeConnection(Connection& connection);
    // Now, or after a connect that runs outside the passes.
    void DisconnectWiimote();
    void ApplyLeds();
    void ApplyRumble();
    void UpdateButtons();
    void UpdateMotion();

    // Shared with a connect outside the passes; every other use is on the GUI thread (or a
    // holder of the GUI lock) in a pass.
    std::shared_ptr<platform::IWiimote> m_wiimote;
    bool m_connected = false;
    uint32_t m_detaches = 0;
    int32_t m_number = 0;
    std::array<bool, kButtonCount> m_buttons{};
    // Pitch, roll, acceleration x, y and z.
    std::array<float, 5> m_motion{};
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<Connection, Connection> m_connect;
};
