#pragma once
// Two-input frequency counters: per channel its frequency, read from the library whenever the
// output is asked, and its total time and count, reported with every count; the channels are
// enabled, filtered, timed out and reset from their inputs.

#include "hardware/phidgets/InstPhidgets.h"

#include <array>

class CInstPhidgetsFreqCtr : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 1028;

    // Channel c has its inputs from kInFirst + 4c and its outputs from kOutFirst + 3c.
    static constexpr int kChannels = 2;
    static constexpr int kInFirst = 2;
    static constexpr int kInEnabled = 0;
    static constexpr int kInFilter = 1;
    static constexpr int kInTimeout = 2;
    static constexpr int kInReset = 3;
    static constexpr int kInputsPerChannel = 4;
    static constexpr int kOutFirst = 1;
    static constexpr int kOutFrequency = 0;
    static constexpr int kOutTotalTime = 1;
    static constexpr int kOutTotalCount = 2;
    static constexpr int kOutputsPerChannel = 3;

    CInstPhidgetsFreqCtr(CInstCustom* parent, platform::PointF position);
    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

private:
    // Library threads; it keeps the rule of CInstPhidgets::OnDeviceAttach.
    static int CountHandler(phidgets::Handle handle, void* user, int channel, int time, int counts);
    // Any thread: posts the frequency and the channel's totals as the library has them.
    static void PostCounts(CInstPhidgets& component, const phidgets::Library& library,
                           phidgets::Handle handle, int channel, double frequency);

    struct Channel
    {
        int32_t totalTime = 0;
        int32_t totalCount = 0;
    };
    std::array<Channel, kChannels> m_channels{};
};
