#pragma once
// One game controller read every 10 ms: opened by its instance identifier text at input 0
// (empty: the first attached) while input 1 is true, with its axes, sliders and hats as Float
// outputs and its 32 buttons as an Int array.
//
// Opening waits for the device: it runs outside every pass (on the GUI thread after its pass,
// holding no lock), and the open flag goes in place and its output fires in a later pass. A
// trigger of a thread without the GUI lock (the audio thread) is handed to the GUI thread
// first.

#include "engine/GuiThreadHandOver.h"
#include "engine/InstTicker.h"
#include "engine/OutsidePass.h"
#include "hardware/controllers/DirectInputJoystick.h"

#include <memory>
#include <optional>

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
    // What an open outside the passes was asked with, and what it found.
    struct Opening
    {
        std::shared_ptr<CDirectInputJoystick> device;
        // Empty: the first attached.
        std::optional<platform::Guid> instance;
        // The changes asked for before it: one since closes it again.
        uint32_t changes = 0;
        bool opened = false;
    };

    void Poll();
    static Opening OpenOutside(Opening& asked);
    void TakeOpening(Opening& opening);
    // Now, or after an open that runs outside the passes.
    void CloseDevice();

    DirectInputJoystickState m_state;
    bool m_open = false;
    // The last state asked for, open or closed, and the changes asked for so far.
    bool m_wanted = false;
    uint32_t m_changes = 0;
    IntArray m_buttons = IntArray(kButtonCount, 0);
    // Shared with an open outside the passes; every other use is on the GUI thread (or a holder
    // of the GUI lock) in a pass, while open.
    std::shared_ptr<CDirectInputJoystick> m_device = std::make_shared<CDirectInputJoystick>();
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<Opening, Opening> m_opening;
};
