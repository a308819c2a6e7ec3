#pragma once
// Lists the HID devices of the machine, opens one by its list position, sends reports to it
// and hands on its reports, as hexadecimal digit pairs. A component of the 10 ms ticker: each
// tick closes a lost device and passes a new report on. The board components derive from it
// and replace the operations after the ticker's.

#include "graph/RequestLock.h"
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

    // The devices' products, makers and hardware ids, position by position.
    struct DeviceLists
    {
        StringArray products;
        StringArray makers;
        StringArray hardwareIds;
    };
    // Lists the devices aside and puts the lists in place under the audio mutex, under which
    // requests read them; answers the lists.
    DeviceLists RefreshDeviceList();
    // Connects to the device at the position (negative: input 0's); answers the connected flag.
    bool ConnectByIndex(int32_t position);
    // Hands a report that differs from the last one on.
    void PollReply();

    CHidDevice& GetDevice() { return m_device; }
    bool IsConnected() const { return m_connected; }

protected:
    CHidDevice m_device;
    bool m_connected = false;
    // Written and read under the audio mutex: the GUI thread's tick writes the reply while the
    // audio thread may read it.
    std::string m_reply;
    CPaintKept<std::string> m_paintedReply;
    DeviceLists m_lists;
    // Each thread but the audio thread reads lists of its own, kept until it asks again.
    CThreadAnswers<StringArray> m_answers[3];
};
