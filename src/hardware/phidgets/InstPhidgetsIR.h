#pragma once
// The infrared transceiver: received codes as hexadecimal text with a repeat count, learned
// codes as text that the send input accepts back, and sending such a text.

#include "hardware/phidgets/InstPhidgets.h"

#include <string>

struct IrCodeInfo;

class CInstPhidgetsIR : public CInstPhidgets
{
public:
    static constexpr int16_t kTypeId = 571;

    static constexpr int kInCode = 2;
    static constexpr int kInSend = 3;
    static constexpr int kOutCode = 1;
    static constexpr int kOutLearned = 2;
    static constexpr int kOutRepeatCount = 3;

    CInstPhidgetsIR(CInstCustom* parent, platform::PointF position);

    void CreateHandle() override;
    void RegisterHandlers() override;
    bool IsSupportedDevice(int32_t deviceId) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void OnSyncEvent(SyncEvent& event) override;

protected:
    // Library thread: posts the code's text, then the learned text or the repeat flag. This
    // and the handlers below keep the rule of CInstPhidgets::OnDeviceAttach: base state only.
    void OnIRData(const unsigned char* data, int length, int repeat, const IrCodeInfo* info);

private:
    static int CodeHandler(phidgets::Handle handle, void* user, unsigned char* data, int length,
                           int bitCount, int repeat);
    static int LearnHandler(phidgets::Handle handle, void* user, unsigned char* data, int length,
                            IrCodeInfo* info);
    // Sends the learned code text on input 2; nothing when it lacks what sending needs.
    void SendCode();

    std::string m_codeText;
    std::string m_learnedText;
    int32_t m_repeatCount = 0;
};
