#pragma once
// Lists the HID devices of the machine, opens one by its list position, sends reports to it
// and hands on its reports, as hexadecimal digit pairs. A component of the 10 ms ticker: each
// tick closes a lost device and passes a new report on. The board components derive from it
// and replace the operations after the ticker's.

#include "hardware/HidDevice.h"
#include "hardware/InstIOComponentTickerBase.h"

class CInstHID : public CInstIOComponentTickerBase
{
public:
    static constexpr int16_t kTypeId = 1065;

    CInstHID(CInstCustom* parent, platform::PointF position);
    CInstHID(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The count, then the close, without triggering outputs.
    void OnDetach() override;
    // Lists the devices, then triggers every output.
    void UpdateOutputs() override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void Tick() override;

    // Closes an open device and triggers the connected output.
    virtual void Disconnect();
    // Triggers the reply output.
    virtual void OnReply(const std::string& reply);
    // Queues a report for the reader thread; false when the device is not open.
    virtual bool QueueSend(const std::string& text);
    virtual void OnDisconnected();
    virtual void CancelQueued(const std::string& text);
    virtual bool IsOpen();
    virtual std::string GetReply();
    // After each poll of an open device.
    virtual void AfterPoll();

    void RefreshDeviceList();
    // Connects to the device at the position (negative: input 0's); answers the connected flag.
    bool ConnectByIndex(int32_t position);
    // Hands a report that differs from the last one on.
    void PollReply();

    CHidDevice& GetDevice() { return m_device; }
    bool IsConnected() const { return m_connected; }

protected:
    CHidDevice m_device;
    bool m_connected = false;
    std::string m_reply;
    StringArray m_products;
    StringArray m_makers;
    StringArray m_hardwareIds;
};
