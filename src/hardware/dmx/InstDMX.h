#pragma once
// A DMX512 output: opens the USB DMX interface of the device index at input 0 on a trigger at
// input 1, closes it on a trigger at input 2, and on a trigger at input 4 sends the channel
// values of input 3's text (two hexadecimal digits a channel, channel 1 first). Output 0 is
// a status text.

#include "graph/Inst.h"
#include "hardware/dmx/DmxInterface.h"

class CInstDMX : public CInst
{
public:
    static constexpr int16_t kTypeId = 1064;

    explicit CInstDMX(CInstCustom* parent, platform::PointF position);
    // For tests: the interface waits on the given clock while the line settles.
    CInstDMX(CInstCustom* parent, platform::PointF position, platform::IClock& settleClock);
    ~CInstDMX() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Closes the interface.
    void OnDetach() override;
    // Every output with one fresh pass id.
    void UpdateOutputs() override;
    uint32_t GetRequiredDllGroups() override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

    const std::string& GetStatus() const { return m_status; }
    bool IsOpen() const { return m_interface.IsOpen(); }

private:
    CDmxInterface m_interface;
    std::string m_status;
};

// The channel values of a text of hexadecimal pairs, channel 1 first: channels without a
// pair (and a last odd digit) give 0, as does a pair that is not hexadecimal; pairs beyond
// the 512 channels are ignored.
CDmxInterface::Frame ParseDmxChannels(const std::string& text);
