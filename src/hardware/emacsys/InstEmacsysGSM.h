#pragma once
// The GSM modem of an Emacsys board: sends queued text messages and receives waiting ones
// through the board whose device number arrives at input 0. It does no timing of its own:
// each trigger of input 0, which the board gives on every tick, is one poll. The board ticks
// on the GUI thread, messages are queued from any thread and the audio thread may read the
// received lists: the lists change under the audio mutex, and the requests answer under it.

#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "hardware/emacsys/EmacsysDevice.h"

class CInstEmacsysGSM : public CInst
{
public:
    static constexpr int16_t kTypeId = 1005;
    // Polls between a queued message's start and its recipient.
    static constexpr int32_t kSendWaitPolls = 51;
    static constexpr int32_t kSignalPolls = 200;
    static constexpr int32_t kStatusPolls = 20;
    // The most messages that wait to be sent. Each takes the modem many polls, and each is a
    // message of its own to its recipient: past the bound the newest is refused, which the
    // count at output 3 shows by not rising, rather than one already counted being dropped.
    static constexpr size_t kMaxQueuedMessages = 256;
    // The most received messages kept at outputs 4 and 5. The modem's messages are deleted
    // once read, so the lists hold what the schematic has not dropped yet: when it drops none,
    // the oldest goes past the bound, and the newest are always there to read.
    static constexpr size_t kMaxReceivedMessages = 256;

    CInstEmacsysGSM(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Selects the channel again from input 0 and triggers output 0.
    void OnInputUnlinked(int index) override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;

    void Poll();

private:
    void SelectChannel();
    void ReceiveStep(CEmacsysDevice& device);
    void SendStep(CEmacsysDevice& device);
    void StatusStep(CEmacsysDevice& device);
    void SetSendStatus(int32_t status);
    // Appends a received message to outputs 4 and 5.
    void AddReceived(const std::string& text, const std::string& number);
    // The send is over: phase 0 and the queued count shown.
    void EndSend(CEmacsysDevice& device);

    CEmacsysDevice* m_device = nullptr;
    int32_t m_signalShown = CEmacsysDevice::kUnknownSignal;
    int32_t m_sendStatus = 0;
    int32_t m_connection = 0;
    StringArray m_receivedTexts;
    StringArray m_receivedNumbers;
    CThreadAnswers<StringArray> m_textAnswers;
    CThreadAnswers<StringArray> m_numberAnswers;
    StringArray m_outgoingTexts;
    StringArray m_outgoingNumbers;
    int32_t m_statusCounter = 0;
    int32_t m_signalCounter = 0;
    int32_t m_sendWait = 0;
};
