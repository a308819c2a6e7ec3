#pragma once
// The Netvox USB coordinator: initialises the ZigBee network for the whole process on a
// trigger at input 0; every device component finds its device through it.

#include "hardware/InstIOComponentBase.h"

#include <string>

// The process-wide network state, read by every device component (GUI thread).
bool IsNetvoxNetworkReady();
const std::string& GetNetvoxNetworkStatus();
// Back to the state at load; for tests.
void ResetNetvoxNetworkForTest();

class CInstNetvoxUSB final : public CInstIOComponentBase
{
public:
    static constexpr int16_t kTypeId = 1037;
    static constexpr int kInInitialise = 0;
    static constexpr int kInFirstWord = 1;
    static constexpr int kInSecondWord = 2;
    static constexpr int kOutReady = 0;
    static constexpr int kOutStatus = 1;

    CInstNetvoxUSB(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The count; a ready network is invalidated.
    void OnDetach() override;
    // Every output with one pass id.
    void UpdateOutputs() override;
    uint32_t GetRequiredDllGroups() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

private:
    void InitNetvoxNetwork(int32_t passId);
};
