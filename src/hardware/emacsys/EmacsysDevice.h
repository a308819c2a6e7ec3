#pragma once
// The channel to an Emacsys board, a USB HID device with 16 digital outputs, 16 digital
// inputs, 8 analog inputs and a GSM modem. Requests are 65-byte reports queued by the
// components on the ticker's thread; a reader thread writes the oldest queued request before
// each read, so that a write never waits behind the reader's read, and decodes every reply
// into values, phases and flags. A request the device refuses counts as answered by an error. An
// arbiter lets one request be outstanding at a time and gives up on requests that get no answer.
//
// Requests carry a class letter in byte 1, a command letter in byte 2 and ASCII parameters
// from byte 3; replies carry 'R' (answer) or 'E' (error) in byte 1, the class and command
// letters in bytes 2 and 3 and their payload from byte 4.

#include "hardware/NumberedDevices.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform
{
class IHidConnection;
}

// Phases of a send.
enum EmacsysSendPhase : int32_t
{
    kSendIdle = 0,
    kSendStart = 1,
    kSendBegun = 2,        // after K D
    kSendReady = 3,        // K D answered
    kSendRecipient = 4,    // after K T
    kSendTextReady = 5,    // ready for the next chunk of text
    kSendChunk = 6,        // after K M
    kSendFinishing = 9999, // after K S
    kSendSent = 1111,
    kSendAwaitingStatus = 2222,
    kSendFailed = -1,
    kSendTimedOut = -2,
};

// Phases of a receive.
enum EmacsysReceivePhase : int32_t
{
    kReceiveIdle = 0,
    kReceiveChunk = 1,   // reading a chunk of text
    kReceiveNext = 2,    // the next chunk is due
    kReceiveText = 3,    // text complete
    kReceiveNumber = 4,  // reading the sender's number
    kReceiveDone = 1111, // complete
    kReceiveDeleting = 9999,
    kReceiveFailed = -1,
};

// What a component asks the arbiter for.
enum class EmacsysRequest
{
    Io = 1,
    Status = 2,
    Signal = 3,
    Sending = 4,
    Receiving = 5,
};

class CEmacsysDevice
{
public:
    static constexpr size_t kReportSize = 65;
    static constexpr int kDigitalInputs = 16;
    static constexpr int kAnalogInputs = 8;
    static constexpr int32_t kUnknownSignal = 99;
    // The hardware id text of the board.
    static constexpr const char* kHardwareId = "Vid_04d8&Pid_fd37&rev_1000";
    // Characters of a message sent, of one chunk sent and of one chunk read.
    static constexpr size_t kMaxMessage = 160;
    static constexpr size_t kSendChunk = 50;
    static constexpr size_t kReceiveChunk = 40;
    static constexpr int32_t kLastReceiveChunk = 3;
    // Polls the arbiter waits for an answer.
    static constexpr int32_t kIoPolls = 10;
    static constexpr int32_t kStatusPolls = 5;
    static constexpr int32_t kSignalPolls = 10;
    static constexpr int32_t kPhasePolls = 100;
    // How long the reader thread waits for a report before it looks for a stop.
    static constexpr int kReadWaitMilliseconds = 10;
    // The most requests that wait for the reader thread. The arbiter lets one request be
    // outstanding at a time, so more wait only while the device takes no writes, and the
    // arbiter has given up on (or will give up on) every one but the newest: past the bound the
    // oldest goes, and a device that takes writes again gets the requests the components now
    // wait for rather than a burst of stale ones.
    static constexpr size_t kMaxQueuedRequests = 16;

    CEmacsysDevice();
    // Closes the channel.
    ~CEmacsysDevice();
    CEmacsysDevice(const CEmacsysDevice&) = delete;
    CEmacsysDevice& operator=(const CEmacsysDevice&) = delete;

    // Opens the first HID interface whose hardware id contains the text (letter case
    // ignored); answers the open flag.
    bool Open(const std::string& hardwareId);
    // Opens the board when closed, writes the start report and starts the reader thread;
    // false (and closed) when the board cannot be opened or refuses the start report.
    bool Start();
    // Stops and joins the reader thread, closes the device, drops the queued requests and puts
    // every value back.
    void Close();
    // Whether a request of the kind may go out now; counts the polls of a busy channel and
    // gives up on requests that got no answer in time.
    bool MayRequest(EmacsysRequest kind);

    // Sets the 16 digital outputs and asks for the inputs (closes a lost channel first).
    void RequestIo(uint16_t outputMask);
    void RequestSignal();                          // K A
    void RequestStatus();                          // K B
    void DeleteMessage();                          // K C
    void RequestBeginSend();                       // K D
    void SendRecipient(const std::string& number); // K T
    void SendNextChunk();                          // K M
    void FinishSend();                             // K S
    void ReadChunk();                              // K N at the chunk's offset
    void ReadSender();                             // K P
    // Begins reading the waiting message unless a receive is under way.
    void StartReceive();
    // Keeps the text to send (its first 160 characters) and sends the recipient.
    void BeginSend(const std::string& text, const std::string& number);

    bool IsOpen() const { return m_open.load(); }
    bool IsLost() const { return m_lost.load(); }
    bool IsRegistered() const { return m_registered.load(); }
    bool IsMessageWaiting() const { return m_messageWaiting.load(); }
    bool IsStatusPending() const { return m_statusPending.load(); }
    bool IsSignalPending() const { return m_signalPending.load(); }
    bool IsIoPending() const { return m_ioPending.load(); }
    int32_t GetSignalLevel() const { return m_signalLevel.load(); }
    int32_t GetModemStatus() const { return m_modemStatus.load(); }
    int32_t GetSendPhase() const { return m_sendPhase.load(); }
    int32_t GetReceivePhase() const { return m_receivePhase.load(); }
    void SetSendPhase(int32_t phase) { m_sendPhase.store(phase); }
    void SetReceivePhase(int32_t phase) { m_receivePhase.store(phase); }
    bool HasTextToSend() const;
    bool GetDigitalInput(int index) const { return m_digitalInputs[index].load() != 0; }
    uint16_t GetAnalogInput(int index) const { return m_analogInputs[index].load(); }
    std::string GetReceivedText() const;
    std::string GetReceivedNumber() const;

    // Decodes one reply report (65 bytes, byte 0 the report id); the reader thread's work.
    void DecodeReply(const uint8_t* report);
    // Whether a queued request has not yet been handed to the device.
    bool HasUnsentRequests() const { return m_unsentRequests.load() > 0; }

private:
    using Report = std::array<uint8_t, kReportSize>;

    void Run(platform::IHidConnection& connection);
    // Queues class, command and parameters as one report for the reader thread; false when
    // closed, after the request was failed as an error answer would fail it.
    bool Write(char requestClass, char command, const std::string& parameters);
    // Writes the oldest queued report; a refused one fails its request.
    void SendNextQueued(platform::IHidConnection& connection);
    // What an error answer to the request does: clears its pending flag or fails its phase.
    void FailRequest(char requestClass, char command);
    std::shared_ptr<platform::IHidConnection> GetConnection();

    std::thread m_reader;
    std::mutex m_connectionLock;
    std::shared_ptr<platform::IHidConnection> m_connection;
    std::atomic<bool> m_stopping{false};
    std::mutex m_queueLock;
    std::deque<Report> m_sendQueue;
    // Queued reports not yet returned from the device's write.
    std::atomic<int32_t> m_unsentRequests{0};

    std::atomic<bool> m_open{false};
    std::atomic<bool> m_lost{false};
    std::atomic<int32_t> m_signalLevel{kUnknownSignal};
    std::atomic<bool> m_registered{false};
    std::atomic<int32_t> m_modemStatus{0};
    std::atomic<bool> m_messageWaiting{false};
    std::atomic<int32_t> m_receiveChunk{0};
    std::atomic<int32_t> m_sendChunksAcknowledged{0};
    // Guards the three texts.
    mutable std::mutex m_textLock;
    std::string m_receivedText;
    std::string m_receivedNumber;
    std::string m_textToSend;
    std::atomic<int32_t> m_sendPhase{kSendIdle};
    std::atomic<int32_t> m_receivePhase{kReceiveIdle};
    std::atomic<bool> m_statusPending{false};
    std::atomic<bool> m_signalPending{false};
    std::atomic<bool> m_ioPending{false};
    std::array<std::atomic<uint8_t>, kDigitalInputs> m_digitalInputs{};
    std::array<std::atomic<uint16_t>, kAnalogInputs> m_analogInputs{};
    // The arbiter's last grant and the polls it has been busy since, and the kinds that asked
    // in the current poll (a bit per kind); the ticker's thread only.
    EmacsysRequest m_lastGranted = EmacsysRequest::Io;
    int32_t m_busyCount = 0;
    uint32_t m_askedThisPoll = 0;
};

// The channels of the connected boards, numbered in order of connection. Used on the ticker's
// thread only.
extern CNumberedDevices<CEmacsysDevice>& EmacsysDeviceList;
