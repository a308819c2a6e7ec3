#pragma once
// Lists the HID devices of the machine, opens one by its list position, sends reports to it
// and hands on its reports, as hexadecimal digit pairs. A component of the 10 ms ticker: each
// tick closes a lost device and passes a new report on. The board components derive from it
// and replace the operations after the ticker's.
//
// Its own triggers wait for no device in a pass: listing, connecting, disconnecting and sending
// run outside every pass (on the GUI thread after its pass, holding no lock), in the order
// asked, and their results go in place and their outputs fire, each with a fresh pass id, in a
// later pass. A trigger of a thread without the GUI lock (the audio thread) is handed to the
// GUI thread first.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/RequestLock.h"
#include "hardware/HidDevice.h"
#include "hardware/InstIOComponentTickerBase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CInstHID : public CInstIOComponentTickerBase
{
public:
    static constexpr int16_t kTypeId = 1065;
    // Device calls asked for and waiting at most; more are refused and logged.
    static constexpr size_t kMostWaitingCalls = 64;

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
    // Takes an open device as closed now (not connected, no reply, the connected output) and
    // closes it after the pass, after the calls asked for before.
    void CloseAfterPass();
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
    // Which listed device a connect opens: its position, or a negative one for none. It runs
    // outside the pass and touches nothing of the component.
    using Chooser = std::function<int32_t(const DeviceLists& lists)>;
    // What follows an open there (a file written), with the position and the lists.
    using Opened = std::function<void(int32_t position, const DeviceLists& lists)>;
    // After the pass: closes the open device, lists the devices and opens the one chosen. In a
    // later pass the lists go in place, a close is taken as Disconnect takes it (OnDisconnected
    // too), an open sets the connected flag and triggers output 0, then OnChosenConnect.
    void ConnectChosen(Chooser choose, Opened opened);
    // The pass that puts a ConnectChosen in place: the position chosen (negative for none) and
    // the lists it was chosen from.
    virtual void OnChosenConnect(int32_t position, const DeviceLists& lists);
    // Connects to the device at the position (negative: input 0's); answers the connected flag.
    bool ConnectByIndex(int32_t position);
    // Hands a report that differs from the last one on.
    void PollReply();

    CHidDevice& GetDevice() { return m_device; }
    bool IsConnected() const { return m_connected; }

protected:
    // Shared with the calls outside the passes; every other use is on the GUI thread (or a
    // holder of the GUI lock).
    std::shared_ptr<CHidDevice> m_sharedDevice = std::make_shared<CHidDevice>();
    CHidDevice& m_device = *m_sharedDevice;
    bool m_connected = false;
    // Written and read under the audio mutex: the GUI thread's tick writes the reply while the
    // audio thread may read it.
    std::string m_reply;
    CPaintKept<std::string> m_paintedReply;
    DeviceLists m_lists;
    // Each thread but the audio thread reads lists of its own, kept until it asks again.
    CThreadAnswers<StringArray> m_answers[3];

private:
    struct Call
    {
        enum Kind
        {
            kRefresh,
            kConnect,
            kDisconnect,
            kWrite,
            kConnectChosen,
            kClose,
        } kind = kRefresh;
        int32_t position = -1;
        std::string text;
        Chooser choose;
        Opened opened;
    };
    struct Calls
    {
        std::shared_ptr<CHidDevice> device;
        std::vector<Call> calls;
    };
    // What each call found, in the order of the calls.
    struct Outcome
    {
        Call::Kind kind = Call::kRefresh;
        DeviceLists lists;
        // A connect or a disconnect closed a device that was open; a connect opened one.
        bool closed = false;
        bool opened = false;
        // The position a ConnectChosen chose.
        int32_t position = -1;
    };
    using Outcomes = std::vector<Outcome>;

    void Ask(Call call);
    static Outcomes RunCalls(Calls& calls);
    void PutInPlace(Outcomes& outcomes);
    // The lists in place under the audio mutex.
    void TakeLists(DeviceLists& lists);
    // A device closed: not connected, no reply, the connected output.
    void TakeClose();

    CGuiThreadHandOver m_handOver;
    COutsidePassWork<Calls, Outcomes> m_calls;
};
