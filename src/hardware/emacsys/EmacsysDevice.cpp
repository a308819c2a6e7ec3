/*
 * Talks to an I/O board with a modem over HID reports: digital and analog inputs, output mask,
 * signal level, and sending and receiving text messages. Callers queue requests through Write; a
 * reader thread sends them one at a time and decodes the replies into atomics, phases and locked
 * texts that the callers poll. A message moves step by step: each request sets a phase, and its
 * reply or failure sets the next one, on which the caller acts. MayRequest keeps polls off a busy
 * channel and times out replies that never come. Close joins the reader before it resets the
 * shared state.
 */
#include "hardware/emacsys/EmacsysDevice.h"

#include "engine/Helpers.h"
#include "hardware/DriverChecks.h"
#include "platform/sys/HidDevices.h"
#include "platform/sys/NativeThread.h"

#include <algorithm>
#include <cstring>

namespace
{

// Where a reply's payload begins, and its length.
constexpr size_t kPayload = 4;
constexpr size_t kPayloadSize = CEmacsysDevice::kReportSize - kPayload;
// Payload bytes of an input reply: the two digital bytes, then the analog values from byte 4.
constexpr size_t kUpperInputs = 0;
// The high byte comes first in the payload, so inputs 8 to 15 precede inputs 0 to 7.
constexpr size_t kLowerInputs = 1;
constexpr size_t kFirstAnalog = 4;
// Payload bytes of a modem status reply.
constexpr size_t kRegisteredAt = 0;
constexpr size_t kModemStatusAt = 6;
constexpr size_t kMessageWaitingAt = 8;

// The decimal number at the position of the payload; 0 without digits.
int32_t DecimalAt(const uint8_t* payload, size_t at)
{
    int32_t value = 0;
    // The cap keeps the next step within 32 bits: 99999999 * 10 + 9 is 999999999.
    for (; at < kPayloadSize && payload[at] >= '0' && payload[at] <= '9'; ++at)
        value = std::min(value * 10 + (payload[at] - '0'), 99999999);
    return value;
}

// The payload as text, up to its first 0 byte.
std::string PayloadText(const uint8_t* payload)
{
    const auto* begin = reinterpret_cast<const char*>(payload);
    // The length is bounded by the payload, so a reply without a 0 byte ends where the payload
    // does.
    return std::string(begin, strnlen(begin, kPayloadSize));
}

} // namespace

// Never deleted, so the list outlives the destruction of static objects at process exit.
CNumberedDevices<CEmacsysDevice>& EmacsysDeviceList = *new CNumberedDevices<CEmacsysDevice>;

CEmacsysDevice::CEmacsysDevice() = default;

CEmacsysDevice::~CEmacsysDevice()
{
    Close();
}

// Takes the first device whose hardware id contains the wanted text, ignoring case. The search
// stops at that device even when opening it fails; IsOpen then answers false.
bool CEmacsysDevice::Open(const std::string& hardwareId)
{
    if (!CheckHidDlls(true, true))
        return false;
    platform::IHidBackend& backend = platform::GetHidBackend();
    const std::string wanted = LowerAscii(hardwareId);
    for (const platform::HidDeviceInfo& device : backend.Enumerate())
    {
        if (LowerAscii(device.hardwareId).find(wanted) == std::string::npos)
            continue;
        std::shared_ptr<platform::IHidConnection> connection = backend.Open(device.path);
        {
            std::lock_guard lock(m_connectionLock);
            m_connection = connection;
        }
        m_open.store(connection != nullptr);
        break;
    }
    return IsOpen();
}

bool CEmacsysDevice::Start()
{
    // A reader that ended because the device was lost stays joinable until Close joins it, so no
    // second one starts before then.
    if (m_reader.joinable())
        return IsOpen();
    if (!IsOpen())
        Open(kHardwareId);
    std::shared_ptr<platform::IHidConnection> connection = GetConnection();
    if (!IsOpen() || connection == nullptr)
        return false;
    // No reader runs yet: the start report goes out here, and a refused one closes again.
    Report start{};
    // Byte 0 is the report id and stays 0; the command begins at byte 1.
    start[1] = 'S';
    if (!connection->Write(start.data(), start.size()))
    {
        Close();
        return false;
    }
    m_stopping.store(false);
    // The thread holds its own share of the connection, so the connection lives as long as the
    // reader uses it.
    m_reader = platform::StartNamedThread("vlm-emacsys", [this, connection] { Run(*connection); });
    return true;
}

// The reader is joined first, so it can no longer decode a reply or lower the unsent count after
// the resets below. For the same reason this must not be called on the reader thread, which would
// join itself.
void CEmacsysDevice::Close()
{
    // The reader wakes within its read wait, sees the stop and ends.
    if (m_reader.joinable())
    {
        m_stopping.store(true);
        m_reader.join();
    }
    {
        std::lock_guard lock(m_connectionLock);
        m_connection.reset();
    }
    {
        std::lock_guard lock(m_queueLock);
        m_sendQueue.clear();
        m_unsentRequests.store(0);
    }
    // The decoded inputs and analog values stay: the board component compares them with its last
    // states, so clearing them would show a falling edge on every high line after a reconnection.
    m_open.store(false);
    m_lost.store(false);
    m_signalLevel.store(kUnknownSignal);
    m_registered.store(false);
    m_modemStatus.store(0);
    m_messageWaiting.store(false);
    m_receiveChunk.store(0);
    m_sendChunksAcknowledged.store(0);
    m_sendPhase.store(kSendIdle);
    m_receivePhase.store(kReceiveIdle);
    m_statusPending.store(false);
    m_signalPending.store(false);
    m_ioPending.store(false);
}

// Answers whether a poll of this kind may go out now. Besides answering, it drives the time-outs:
// a refused call may count a poll and clear a stale pending flag or end a stuck phase, so it
// should be asked once a poll for each kind.
bool CEmacsysDevice::MayRequest(EmacsysRequest kind)
{
    const int32_t sendPhase = GetSendPhase();
    const int32_t receivePhase = GetReceivePhase();
    const bool phaseActive = sendPhase != kSendIdle || receivePhase != kReceiveIdle;
    // Kinds from Signal upwards in the enum also need a registered modem, so the order of its
    // values matters here.
    const bool busy = !IsOpen() || phaseActive || IsStatusPending() || IsSignalPending() ||
                      IsIoPending() || (kind >= EmacsysRequest::Signal && !IsRegistered());
    if (!busy)
    {
        m_busyCount = 0;
        m_askedThisPoll = 0;
        m_lastGranted = kind;
        return true;
    }
    // Every request of a busy channel counts toward the time-outs, whatever its kind: the
    // granted kind may never ask again (a send whose reply was lost), and the others would
    // then wait for good. Each poll asks at most once a kind, so a kind that asks again begins
    // the next poll, and the polls are counted once however many kinds ask in each.
    const uint32_t bit = 1u << static_cast<int>(kind);
    // Two kinds asking in turn, first, second, first, second, count as two polls and not four:
    // only the repeated first kind begins a new one.
    if (m_askedThisPoll == 0 || (m_askedThisPoll & bit) != 0)
    {
        ++m_busyCount;
        m_askedThisPoll = 0;
    }
    m_askedThisPoll |= bit;
    // Pending flags expire only while no message is under way. The call that clears a flag still
    // answers false; a later one can be granted.
    if (!phaseActive)
    {
        if (IsIoPending() && m_busyCount > kIoPolls)
            m_ioPending.store(false);
        if (IsStatusPending() && m_busyCount > kStatusPolls)
            m_statusPending.store(false);
        if (IsSignalPending() && m_busyCount > kSignalPolls)
            m_signalPending.store(false);
    }
    else if (m_busyCount > kPhasePolls)
    {
        // Only a positive phase expires; any other value is left as it stands.
        if (sendPhase > 0)
            m_sendPhase.store(kSendTimedOut);
        if (receivePhase > 0)
            m_receivePhase.store(kReceiveFailed);
    }
    return false;
}

void CEmacsysDevice::RequestIo(uint16_t outputMask)
{
    // The reader only marks the loss, as it cannot join itself; the next I/O poll does the closing
    // on the caller's thread.
    if (IsLost())
        Close();
    if (!MayRequest(EmacsysRequest::Io))
        return;
    // Set before the request is queued: the reader may answer at once, and a failing Write clears
    // the flag, so setting it afterwards could leave it stuck.
    m_ioPending.store(true);
    // Low byte first: 0x0102 goes out as 02 01. The explicit length of 2 below keeps a zero byte
    // in the string.
    const char mask[] = {static_cast<char>(outputMask & 0xFF), static_cast<char>(outputMask >> 8)};
    Write('B', 'B', std::string(mask, 2));
}

// Does not consult MayRequest itself, so a caller that wants the channel kept free asks it first.
void CEmacsysDevice::RequestSignal()
{
    if (!IsOpen())
        return;
    m_signalPending.store(true);
    Write('K', 'A', {});
}

void CEmacsysDevice::RequestStatus()
{
    if (!IsOpen())
        return;
    m_statusPending.store(true);
    Write('K', 'B', {});
}

// The reply clears the waiting flag and returns the receive phase to idle; an error reply makes
// the phase failed.
void CEmacsysDevice::DeleteMessage()
{
    if (!IsOpen())
        return;
    m_receivePhase.store(kReceiveDeleting);
    Write('K', 'C', "1");
}

void CEmacsysDevice::RequestBeginSend()
{
    if (!IsOpen())
        return;
    m_sendPhase.store(kSendBegun);
    Write('K', 'D', {});
}

// An empty number fails at once, without sending anything. The number goes out with a 0 byte after
// it.
void CEmacsysDevice::SendRecipient(const std::string& number)
{
    if (!IsOpen() || number.empty())
    {
        m_sendPhase.store(kSendFailed);
        return;
    }
    m_sendPhase.store(kSendRecipient);
    Write('K', 'T', number + '\0');
}

void CEmacsysDevice::SendNextChunk()
{
    if (!IsOpen())
    {
        m_sendPhase.store(kSendFailed);
        return;
    }
    std::string parameters;
    {
        std::lock_guard lock(m_textLock);
        // A chunk shorter than a whole one is the last: its length counts the 0 byte after it.
        const bool last = m_textToSend.size() < kSendChunk;
        const std::string chunk = m_textToSend.substr(0, kSendChunk);
        m_textToSend.erase(0, chunk.size());
        // The offset follows from the acknowledged chunks: 0 for the first, twice kSendChunk after
        // two acknowledgements. The next chunk must therefore wait for the reply to the one
        // before, or two would carry the same offset.
        const size_t offset = kSendChunk * static_cast<size_t>(m_sendChunksAcknowledged.load());
        parameters = std::to_string(offset) + "," + std::to_string(chunk.size() + (last ? 1 : 0)) +
                     "," + chunk;
        if (last)
            parameters += '\0';
    }
    // The phase is set before queueing, so that a fast reply or a failed Write is not overwritten
    // by it.
    m_sendPhase.store(kSendChunk);
    Write('K', 'M', parameters);
}

void CEmacsysDevice::FinishSend()
{
    if (!IsOpen())
    {
        m_sendPhase.store(kSendFailed);
        return;
    }
    m_sendPhase.store(kSendFinishing);
    Write('K', 'S', {});
}

void CEmacsysDevice::ReadChunk()
{
    if (!IsOpen())
    {
        m_receivePhase.store(kReceiveFailed);
        return;
    }
    m_receivePhase.store(kReceiveChunk);
    // The chunk index is raised by the reply to a full chunk, so calling this again asks for the
    // following piece.
    const size_t offset = kReceiveChunk * static_cast<size_t>(m_receiveChunk.load());
    Write('K', 'N', std::to_string(offset) + ",40,");
}

void CEmacsysDevice::ReadSender()
{
    if (!IsOpen())
    {
        m_receivePhase.store(kReceiveFailed);
        return;
    }
    m_receivePhase.store(kReceiveNumber);
    Write('K', 'P', {});
}

void CEmacsysDevice::StartReceive()
{
    // A receive under way keeps its text and chunk index; a second start would wipe them while
    // replies are still being appended.
    if (GetReceivePhase() > 0)
        return;
    // The sender number goes with the text: a receive that fails reports "ERROR:" without a
    // number, never the number of the message received before it.
    {
        std::lock_guard lock(m_textLock);
        m_receivedText.clear();
        m_receivedNumber.clear();
    }
    m_receiveChunk.store(0);
    ReadChunk();
}

void CEmacsysDevice::BeginSend(const std::string& text, const std::string& number)
{
    {
        // The text and the count are in place before the recipient goes out, because its reply
        // already allows the first chunk to be taken. Text beyond kMaxMessage is dropped.
        std::lock_guard lock(m_textLock);
        m_textToSend = text.substr(0, kMaxMessage);
    }
    m_sendChunksAcknowledged.store(0);
    SendRecipient(number);
}

bool CEmacsysDevice::HasTextToSend() const
{
    std::lock_guard lock(m_textLock);
    return !m_textToSend.empty();
}

std::string CEmacsysDevice::GetReceivedText() const
{
    std::lock_guard lock(m_textLock);
    return m_receivedText;
}

std::string CEmacsysDevice::GetReceivedNumber() const
{
    std::lock_guard lock(m_textLock);
    return m_receivedNumber;
}

// Runs on the reader thread. Byte 0 is the report id; then come the reply kind ('R' for a result,
// 'E' for an error), the request's class and its command. Replies are matched to requests by these
// letters alone, and unknown ones are ignored.
void CEmacsysDevice::DecodeReply(const uint8_t* report)
{
    const char kind = static_cast<char>(report[1]);
    const char requestClass = static_cast<char>(report[2]);
    const char command = static_cast<char>(report[3]);
    const uint8_t* payload = report + kPayload;
    if (kind == 'R' && requestClass == 'B' && command == 'B')
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            // One bit for each input, lowest bit first: an upper byte of 0x01 sets input 8.
            m_digitalInputs[bit].store((payload[kLowerInputs] >> bit) & 1);
            m_digitalInputs[8 + bit].store((payload[kUpperInputs] >> bit) & 1);
        }
        for (int input = 0; input < kAnalogInputs; ++input)
        {
            const uint8_t* value = payload + kFirstAnalog + 2 * input;
            // The high byte comes first: 0x02 0x10 gives 528.
            m_analogInputs[input].store(static_cast<uint16_t>(value[0] << 8 | value[1]));
        }
        // Cleared after the values are stored, so the flag drops only once the new inputs can be
        // read.
        m_ioPending.store(false);
    }
    else if (kind == 'R' && requestClass == 'K')
    {
        switch (command)
        {
        case 'A':
            // The remainder keeps the level within 0 to 999.
            m_signalLevel.store(DecimalAt(payload, 0) % 1000);
            m_signalPending.store(false);
            break;
        case 'B':
            m_registered.store(payload[kRegisteredAt] == '1');
            m_modemStatus.store(DecimalAt(payload, kModemStatusAt));
            m_messageWaiting.store(payload[kMessageWaitingAt] == '1');
            m_statusPending.store(false);
            break;
        case 'C':
            m_messageWaiting.store(false);
            m_receivePhase.store(kReceiveIdle);
            break;
        case 'D':
            m_sendPhase.store(kSendReady);
            break;
        case 'T':
            m_sendPhase.store(kSendTextReady);
            break;
        case 'M':
            // The count rises before the phase changes, so whoever sees the phase computes the
            // next offset from the new count.
            m_sendChunksAcknowledged.fetch_add(1);
            m_sendPhase.store(kSendTextReady);
            break;
        case 'S':
            m_sendPhase.store(kSendSent);
            break;
        case 'N':
        {
            const std::string text = PayloadText(payload);
            // The message text begins after the second comma and may hold commas itself:
            // "0,5,Hello" yields "Hello". With fewer than two commas the part is empty, which ends
            // the receive as a short chunk does.
            const size_t first = text.find(',');
            const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
            const std::string part = second == std::string::npos ? "" : text.substr(second + 1);
            {
                std::lock_guard lock(m_textLock);
                m_receivedText += part.substr(0, kReceiveChunk);
            }
            // A full chunk means that more may follow, so the next one is asked for, up to
            // kLastReceiveChunk. A shorter one is the end of the text.
            if (part.size() >= kReceiveChunk && m_receiveChunk.load() < kLastReceiveChunk)
            {
                m_receiveChunk.fetch_add(1);
                m_receivePhase.store(kReceiveNext);
            }
            else
                m_receivePhase.store(kReceiveText);
            break;
        }
        case 'P':
        {
            std::string number = PayloadText(payload);
            {
                std::lock_guard lock(m_textLock);
                m_receivedNumber = std::move(number);
            }
            // Set after the number is stored, so a caller that sees the receive done reads the
            // matching sender.
            m_receivePhase.store(kReceiveDone);
            break;
        }
        default:
            break;
        }
    }
    else if (kind == 'R' && requestClass == 0 && command == 'D')
        m_sendPhase.store(kSendReady);
    else if (kind == 'E')
        FailRequest(requestClass, command);
}

// Ends the wait for a request that was refused, could not be written or was answered with an
// error: polls lose their pending flag, message steps move their phase to failed. It runs on the
// reader as well as on the threads that call Write.
void CEmacsysDevice::FailRequest(char requestClass, char command)
{
    if (requestClass == 'B' && command == 'B')
        m_ioPending.store(false);
    if (requestClass != 'K')
        return;
    switch (command)
    {
    case 'A':
        m_signalPending.store(false);
        break;
    case 'B':
        m_statusPending.store(false);
        break;
    case 'C':
    case 'N':
    case 'P':
        m_receivePhase.store(kReceiveFailed);
        break;
    case 'D':
    case 'M':
    case 'S':
    case 'T':
        m_sendPhase.store(kSendFailed);
        break;
    default:
        break;
    }
}

void CEmacsysDevice::Run(platform::IHidConnection& connection)
{
    while (!m_stopping.load())
    {
        // At most one request goes out before each read, so replies are collected between
        // requests, and a queued request waits at most about one read wait for its turn.
        SendNextQueued(connection);
        // The device's bytes land after the report id byte.
        Report report{};
        int count = connection.Read(report.data() + 1, report.size() - 1, kReadWaitMilliseconds);
        if (count < 0)
        {
            // The loss is only flagged here; the connection and the pending states stay until
            // Close.
            m_lost.store(true);
            return;
        }
        if (count > 0)
            DecodeReply(report.data());
    }
}

// Queues a request for the reader rather than writing it. True means queued, not sent; a later
// write failure shows through FailRequest. Parameters that do not fit the report are cut, and
// unused bytes stay 0.
bool CEmacsysDevice::Write(char requestClass, char command, const std::string& parameters)
{
    if (!IsOpen() || GetConnection() == nullptr)
    {
        FailRequest(requestClass, command);
        return false;
    }
    Report report{};
    report[1] = static_cast<uint8_t>(requestClass);
    report[2] = static_cast<uint8_t>(command);
    std::copy_n(parameters.begin(), std::min(parameters.size(), kReportSize - 3),
                report.begin() + 3);
    std::lock_guard lock(m_queueLock);
    // A full queue gives up its oldest request, which then gets no reply; its pending flag or
    // phase is left to the time-outs in MayRequest.
    if (m_sendQueue.size() >= kMaxQueuedRequests)
    {
        m_sendQueue.pop_front();
        m_unsentRequests.fetch_sub(1);
    }
    m_sendQueue.push_back(report);
    m_unsentRequests.fetch_add(1);
    return true;
}

void CEmacsysDevice::SendNextQueued(platform::IHidConnection& connection)
{
    Report report;
    {
        std::lock_guard lock(m_queueLock);
        if (m_sendQueue.empty())
            return;
        report = m_sendQueue.front();
        m_sendQueue.pop_front();
    }
    // Written outside the queue lock, so callers can go on queueing while the device is slow.
    if (!connection.Write(report.data(), report.size()))
        FailRequest(static_cast<char>(report[1]), static_cast<char>(report[2]));
    // Lowered only after the write, so the count includes the request being written and not just
    // those in the queue.
    m_unsentRequests.fetch_sub(1);
}

std::shared_ptr<platform::IHidConnection> CEmacsysDevice::GetConnection()
{
    std::lock_guard lock(m_connectionLock);
    // The caller gets its own share, so the connection stays valid for it even if Close drops the
    // member meanwhile.
    return m_connection;
}
