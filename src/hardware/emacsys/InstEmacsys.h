#pragma once
// An Emacsys board: connects on a trigger at input 0, keeps the board's 16 digital outputs in
// step with its Boolean inputs and its digital and analog inputs in step with its outputs
// every 10 ms tick, and triggers its device number on every tick for the GSM components.

#include "hardware/InstIOComponentTickerBase.h"
#include "hardware/LibrarySearch.h"
#include "hardware/emacsys/EmacsysDevice.h"

#include <array>

class CInstEmacsys : public CInstIOComponentTickerBase
{
public:
    static constexpr int16_t kTypeId = 604;

    CInstEmacsys(CInstCustom* parent, platform::PointF position);
    // Leaves the device list; the channel closes.
    ~CInstEmacsys() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Clears the outputs mask, closes the channel and leaves the device list.
    void OnDetach() override;
    // Every output with one fresh pass id.
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void Tick() override;

    // Opens the board unless its channel is open; answers the connected flag.
    bool Connect();

    CEmacsysDevice& GetDevice() { return m_device; }
    uint16_t GetOutputMask() const { return m_outputMask; }

private:
    void IoCycle();
    void LeaveDeviceList();

    CEmacsysDevice m_device;
    int32_t m_deviceNumber = 0;
    bool m_connected = false;
    std::array<bool, CEmacsysDevice::kDigitalInputs> m_digitalInputs{};
    std::array<int32_t, CEmacsysDevice::kAnalogInputs> m_analogInputs{};
    uint16_t m_outputMask = 0;
    CLibrarySearchOutsidePass m_librarySearch{platform::DriverLibrarySet::Hidapi};
};
