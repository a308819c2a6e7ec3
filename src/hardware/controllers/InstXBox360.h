#pragma once
// An Xbox 360 pad: connects on a true at input 1 to the pad of the user index at input 0,
// drives its two motors from inputs 2 and 3, and on every 10 ms tick while connected turns
// button changes into triggers and passes the sticks and triggers on. Detaching keeps the pad
// open (the hardware base only counts); it closes when disconnected or destroyed.
//
// Opening the pad waits for the device: it runs outside every pass (on the GUI thread after its
// pass, holding no lock), and the connection goes in place and the connected output fires in a
// later pass. Triggers of a thread without the GUI lock (the audio thread) are handed to the
// GUI thread first.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/RequestLock.h"
#include "hardware/InstIOComponentTickerBase.h"
#include "hardware/LibrarySearch.h"
#include "hardware/controllers/XInputPad.h"

#include <array>
#include <memory>

class CInstXBox360 : public CInstIOComponentTickerBase
{
public:
    static constexpr int16_t kTypeId = 1093;
    static constexpr int kButtonCount = 14;
    static constexpr int kAxisCount = 6;

    CInstXBox360(CInstCustom* parent, platform::PointF position);
    ~CInstXBox360() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    uint32_t GetRequiredDllGroups() override;
    // Every output, each with its own fresh pass id.
    void UpdateOutputs() override;
    // Input 0 counts as unlinked; the others as their links say.
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void Tick() override;

    bool IsConnected() const { return m_connected; }

private:
    // What the outputs answer, read whole.
    struct Shown
    {
        bool connected = false;
        std::array<bool, kButtonCount> buttons{};
        std::array<float, kAxisCount> axes{};
    };

    // What an open outside the passes was asked with, and what it found.
    struct Opening
    {
        std::shared_ptr<CXInputPad> pad;
        int index = -1;
        // The disconnects before it was asked for: one since closes the pad again.
        uint32_t disconnects = 0;
        bool opened = false;
    };

    void Connect();
    static Opening OpenOutside(Opening& asked);
    void TakeOpening(Opening& opening);
    void Disconnect();
    void ApplyMotors();
    void UpdateButtons();
    void UpdateAxes();
    Shown Read();

    // Shared with an open outside the passes; every other use is on the GUI thread (or a holder
    // of the GUI lock) in a pass, while connected.
    std::shared_ptr<CXInputPad> m_pad = std::make_shared<CXInputPad>();
    // Changed by the triggers and ticks under the audio mutex.
    bool m_connected = false;
    uint32_t m_disconnects = 0;
    std::array<bool, kButtonCount> m_buttons{};
    std::array<float, kAxisCount> m_axes{};
    CPaintKept<Shown> m_painted;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<Opening, Opening> m_open;
    CLibrarySearchOutsidePass m_librarySearch{platform::DriverLibrarySet::GameController};
};
