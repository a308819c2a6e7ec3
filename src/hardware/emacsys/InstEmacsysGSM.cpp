/*
 * Moves text messages between two local queues and the board's modem, one small step per poll. A
 * trigger at the device number input looks the channel up again, then runs the receive, send and
 * status steps in that order. The steps keep no thread and never wait: each looks at the phase or
 * flag that the device's reader thread has set and issues the next request. The send status
 * doubles as the lock that keeps a second send from starting, so a send that ends must leave it at
 * something other than 1.
 */
#include "hardware/emacsys/InstEmacsysGSM.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>

namespace
{

// The values are the connector indexes, so the order of the entries is part of the component's
// interface.
enum GsmInput
{
    kGsmInDeviceNumber,
    kGsmInText,
    kGsmInNumber,
    kGsmInQueue,
    kGsmInDropOldest,
    kGsmInDropAll,
};

enum GsmOutput
{
    kGsmOutConnection,
    kGsmOutSignal,
    kGsmOutSendStatus,
    kGsmOutQueued,
    kGsmOutReceivedTexts,
    kGsmOutReceivedNumbers,
};

// The send status shares its scale with the modem status, which is copied into it when a send
// ends: 1 means under way in both, 2 means failed.
constexpr int32_t kSending = 1;
constexpr int32_t kSendFailedStatus = 2;
constexpr int32_t kAskAgainStatus = 1;
constexpr const char* kErrorPrefix = "ERROR:";

} // namespace

CInstEmacsysGSM::CInstEmacsysGSM(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstEmacsysGSM::GetName()
{
    return ComponentText(21972, "Emacsys GSM");
}

std::string CInstEmacsysGSM::GetHelpText()
{
    return ComponentText(21973, "Sends and receives text messages through the GSM modem of an "
                                "Emacsys board.");
}

void CInstEmacsysGSM::OnInputUnlinked(int)
{
    SelectChannel();
    TriggerOutput(*this, kGsmOutConnection, NewPassId());
}

bool CInstEmacsysGSM::IsInputLinked(int index)
{
    if (index != kGsmInDeviceNumber)
        return false;
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->HasLinks();
}

void CInstEmacsysGSM::L2R_TriggerId(int32_t passId, int index)
{
    switch (index)
    {
    case kGsmInDeviceNumber:
        Poll();
        break;
    case kGsmInQueue:
    {
        std::string text = InputString(*this, kGsmInText, passId);
        std::string number = InputString(*this, kGsmInNumber, passId);
        if (m_device == nullptr || text.empty() || number.empty())
            break;
        // Only what a send carries is kept: the message's first characters and the number's
        // bytes that its request holds.
        text.resize(std::min(text.size(), CEmacsysDevice::kMaxMessage));
        // The limit is 65 - 3 = 62 bytes, as the parameters of a request start at byte 3 of the
        // report.
        number.resize(std::min(number.size(), CEmacsysDevice::kReportSize - 3));
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            // A full queue refuses the new message and triggers nothing, whereas AddReceived makes
            // room by dropping the oldest.
            if (m_outgoingTexts.size() >= kMaxQueuedMessages)
                break;
            m_outgoingTexts.push_back(std::move(text));
            m_outgoingNumbers.push_back(std::move(number));
        }
        TriggerOutput(*this, kGsmOutQueued, NewPassId());
        break;
    }
    case kGsmInDropOldest:
    case kGsmInDropAll:
    {
        {
            // Text and number at the same position belong together, so both lists change under one
            // lock. It is released before the outputs are triggered.
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            if (m_receivedTexts.empty())
                break;
            if (index == kGsmInDropAll)
            {
                m_receivedTexts.clear();
                m_receivedNumbers.clear();
            }
            else
            {
                m_receivedTexts.erase(m_receivedTexts.begin());
                m_receivedNumbers.erase(m_receivedNumbers.begin());
            }
        }
        int32_t fresh = NewPassId();
        TriggerOutput(*this, kGsmOutReceivedTexts, fresh);
        TriggerOutput(*this, kGsmOutReceivedNumbers, fresh);
        break;
    }
    default:
        break;
    }
}

int32_t CInstEmacsysGSM::R2L_GetInt(int32_t, int index)
{
    CRequestLock lock(GetSynth());
    switch (index)
    {
    case kGsmOutConnection:
        return m_connection;
    case kGsmOutSignal:
        return m_signalShown == CEmacsysDevice::kUnknownSignal ? -1 : m_signalShown;
    case kGsmOutSendStatus:
        return m_sendStatus;
    case kGsmOutQueued:
        // The message on its way counts until its send is over.
        return static_cast<int32_t>(m_outgoingTexts.size()) +
               (m_sendStatus == kSending && m_sendWait >= kSendWaitPolls ? 1 : 0);
    default:
        return 0;
    }
}

std::string CInstEmacsysGSM::R2L_GetString(int32_t, int)
{
    return {};
}

CInst::StringArray* CInstEmacsysGSM::R2L_GetStringArray(int32_t, int index)
{
    if (index == kGsmOutReceivedTexts)
        return m_textAnswers.Answer(GetSynth(), m_receivedTexts);
    if (index == kGsmOutReceivedNumbers)
        return m_numberAnswers.Answer(GetSynth(), m_receivedNumbers);
    return nullptr;
}

void CInstEmacsysGSM::Poll()
{
    SelectChannel();
    int32_t connection = 0;
    // 0 is no open channel, 1 an open one and 2 an open one whose modem is registered.
    if (m_device != nullptr)
        connection = (m_device->IsRegistered() ? 1 : 0) + (m_device->IsOpen() ? 1 : 0);
    if (connection != m_connection)
    {
        m_connection = connection;
        TriggerOutput(*this, kGsmOutConnection, NewPassId());
    }
    if (m_device == nullptr)
        return;
    ReceiveStep(*m_device);
    SendStep(*m_device);
    StatusStep(*m_device);
}

void CInstEmacsysGSM::SelectChannel()
{
    // Looked up afresh on each poll, so a board that has left the list is not used through an old
    // pointer.
    m_device = EmacsysDeviceList.Find(InputInt(*this, kGsmInDeviceNumber, NewPassId()));
}

// Takes a receive one request further: chunks of text until the text is complete, then the
// sender's number, then storing and deleting. Phases that wait for an answer fall to the default
// and do nothing.
void CInstEmacsysGSM::ReceiveStep(CEmacsysDevice& device)
{
    if (device.IsMessageWaiting() && device.MayRequest(EmacsysRequest::Receiving))
    {
        device.StartReceive();
        return;
    }
    switch (device.GetReceivePhase())
    {
    case kReceiveNext:
        device.ReadChunk();
        break;
    case kReceiveText:
        device.ReadSender();
        break;
    case kReceiveDone:
        // The message is stored before its deletion is requested, so it is already kept here when
        // the modem drops it.
        AddReceived(device.GetReceivedText(), device.GetReceivedNumber());
        device.DeleteMessage();
        break;
    case kReceiveFailed:
        // Whatever arrived before the failure is kept, marked with the prefix. No deletion is
        // requested on this path.
        AddReceived(kErrorPrefix + device.GetReceivedText(),
                    kErrorPrefix + device.GetReceivedNumber());
        device.SetReceivePhase(kReceiveIdle);
        break;
    default:
        break;
    }
}

// Takes a send one request further. The arbiter is asked only to begin; after that the phase shows
// that the previous request was answered. For a message of 160 characters the text goes out as
// chunks of 50, 50, 50 and 10, one per pass through kSendTextReady.
void CInstEmacsysGSM::SendStep(CEmacsysDevice& device)
{
    // MayRequest comes before the status test, so with messages queued the arbiter is asked, and
    // can count its busy polls, even while a send is running.
    if (!m_outgoingTexts.empty() && device.MayRequest(EmacsysRequest::Sending) &&
        m_sendStatus != kSending)
    {
        device.SetSendPhase(kSendStart);
        m_sendWait = 0;
        m_sendStatus = kSending;
        TriggerOutput(*this, kGsmOutSendStatus, NewPassId());
        return;
    }
    switch (device.GetSendPhase())
    {
    case kSendStart:
        device.RequestBeginSend();
        break;
    case kSendReady:
        if (m_sendWait < kSendWaitPolls)
            ++m_sendWait;
        // The message leaves the queue only here. A send that fails earlier leaves it in place,
        // and a later poll tries it again; a failure after this point does not put it back.
        if (m_sendWait >= kSendWaitPolls)
        {
            std::string text, number;
            {
                OptionalAudioEngineGuard lock(GetSynth() != nullptr);
                if (!m_outgoingTexts.empty())
                {
                    text = std::move(m_outgoingTexts.front());
                    number = std::move(m_outgoingNumbers.front());
                    m_outgoingTexts.erase(m_outgoingTexts.begin());
                    m_outgoingNumbers.erase(m_outgoingNumbers.begin());
                }
            }
            device.BeginSend(text, number);
        }
        break;
    case kSendTextReady:
        if (device.HasTextToSend())
            device.SendNextChunk();
        else
        {
            // StatusStep may have set the status to 2 during this send, so it is put back to 1,
            // which also holds off the next message.
            SetSendStatus(kSending);
            device.FinishSend();
        }
        break;
    case kSendSent:
        device.SetSendPhase(kSendAwaitingStatus);
        device.RequestStatus();
        // Restarts the routine interval, since a status request has just gone out.
        m_statusCounter = 0;
        break;
    case kSendAwaitingStatus:
        if (device.IsStatusPending())
            break;
        // The modem is still busy with the message, so the question is repeated and the phase
        // stays as it is.
        if (device.GetModemStatus() == kAskAgainStatus)
        {
            device.RequestStatus();
            m_statusCounter = 0;
            break;
        }
        SetSendStatus(device.GetModemStatus());
        EndSend(device);
        break;
    case kSendTimedOut:
        SetSendStatus(kSendFailedStatus);
        EndSend(device);
        break;
    case kSendFailed:
    {
        // A failure after a status of 3 is not shown again.
        bool show = m_sendStatus != 3;
        m_sendStatus = kSendFailedStatus;
        if (show)
            TriggerOutput(*this, kGsmOutSendStatus, NewPassId());
        EndSend(device);
        break;
    }
    default:
        break;
    }
}

// Keeps signal level and modem status fresh between messages. Each has a poll counter, and the end
// of a signal request brings the status request forward.
void CInstEmacsysGSM::StatusStep(CEmacsysDevice& device)
{
    bool statusDue = false;
    const bool signalPending = device.IsSignalPending();
    if (m_signalCounter >= kSignalPolls || signalPending)
    {
        // Asked even while the signal request is pending, because this call is what counts the
        // polls and gives up on a request without an answer.
        const bool granted = device.MayRequest(EmacsysRequest::Signal);
        if (signalPending && !device.IsSignalPending())
        {
            // The pending request was answered (or given up): the status follows.
            m_signalCounter = 0;
            statusDue = true;
        }
        else if (granted)
        {
            device.RequestSignal();
            m_signalCounter = 0;
        }
    }
    if ((m_statusCounter >= kStatusPolls || statusDue) && device.MayRequest(EmacsysRequest::Status))
    {
        device.RequestStatus();
        m_statusCounter = 0;
    }
    if (device.GetModemStatus() == kSendFailedStatus)
    {
        m_sendStatus = kSendFailedStatus;
        TriggerOutput(*this, kGsmOutSendStatus, NewPassId());
    }
    if (device.GetSignalLevel() != m_signalShown)
    {
        m_signalShown = device.GetSignalLevel();
        TriggerOutput(*this, kGsmOutSignal, NewPassId());
    }
    // Counted after any reset above, so a counter reset in poll 0 stands at 1 when poll 1 begins.
    // With a limit of 5 the next request would be due in poll 5.
    ++m_statusCounter;
    ++m_signalCounter;
}

void CInstEmacsysGSM::SetSendStatus(int32_t status)
{
    if (status == m_sendStatus)
        return;
    m_sendStatus = status;
    TriggerOutput(*this, kGsmOutSendStatus, NewPassId());
}

void CInstEmacsysGSM::AddReceived(const std::string& text, const std::string& number)
{
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        if (m_receivedTexts.size() >= kMaxReceivedMessages)
        {
            m_receivedTexts.erase(m_receivedTexts.begin());
            m_receivedNumbers.erase(m_receivedNumbers.begin());
        }
        m_receivedTexts.push_back(text);
        m_receivedNumbers.push_back(number);
    }
    int32_t fresh = NewPassId();
    TriggerOutput(*this, kGsmOutReceivedTexts, fresh);
    TriggerOutput(*this, kGsmOutReceivedNumbers, fresh);
}

// Call it after the send status has left 1: R2L_GetInt still counts the message on its way until
// then, and the trigger here makes that count be read again.
void CInstEmacsysGSM::EndSend(CEmacsysDevice& device)
{
    device.SetSendPhase(kSendIdle);
    TriggerOutput(*this, kGsmOutQueued, NewPassId());
}
