#pragma once
// The sensor board made for this system, over USB HID or a serial (Bluetooth) link. Both
// carry the same messages, "#", a command letter and a binary payload, as report text. The
// board's replies become outputs that trigger only when their values change; its four claws
// (and the extension claw) are published as claw handles, through which the module
// components bind to a claw, send their settings and read the claw's data.
//
// Connected boards are listed process-wide: a board's number is its position in the list
// plus one, and a claw handle holds the claw number in bits 24-31 and the board number in
// bits 0-15.

#include "graph/RequestLock.h"
#include "hardware/InstHID.h"
#include "hardware/InstQuillbox.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <array>
#include <deque>
#include <memory>

class CInstComPortString;

class CInstQuillbox : public CInstHID
{
public:
    static constexpr int16_t kTypeId = kTypeIdQuillbox;
    static constexpr int kClaws = 5;
    // The outputs: connected, status, the digital and value outputs, and a handle per claw.
    static constexpr int kOutputCount = 19;
    // Polls without a new input report (USB) or received byte (serial) before the board
    // counts as stalled.
    static constexpr int32_t kUsbStallPolls = 50;
    static constexpr int32_t kSerialStallPolls = 200;
    // Polls after a USB connection before the digital outputs are sent again.
    static constexpr int32_t kStartupPolls = 350;
    static constexpr int32_t kSerialBaud = 115200;
    // The most messages that wait for the serial link; past it the oldest one-shot claw text
    // of any module goes (see QueueSerial).
    static constexpr size_t kMaxSerialQueue = 256;
    // The most one-shot claw texts of one module that wait for the serial link.
    static constexpr size_t kMaxModuleOneShots = 16;

    // The transports.
    static constexpr int32_t kUsb = 0;
    static constexpr int32_t kSerial = 1;

    CInstQuillbox(CInstCustom* parent, platform::PointF position);
    // Leaves the board list; the serial link closes.
    ~CInstQuillbox() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // The channel's close, then the serial link's; leaves the board list.
    void OnDetach() override;
    bool HasError() override;
    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;
    bool IsInputLinked(int index) override;
    void DrawErrorMark(platform::Graphics* graphics, platform::PointF position, float zoom,
                       const platform::RectF* clip, uint32_t flags) override;
    void OnMouse(CMouseEventInfo& event) override;
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void Tick() override;

    void Disconnect() override;
    // Decodes the messages of one reply.
    void OnReply(const std::string& reply) override;
    // USB: the channel's queue; serial: the board's own queue, with the end marker.
    bool QueueSend(const std::string& text) override;
    // A module's setting for its claw (a C message): as QueueSend, but on the serial link only
    // the newest setting of each module waits.
    bool QueueClawSetting(const std::string& text);
    void OnDisconnected() override;
    // USB: the channel's queue; serial: every queued text that contains the text is removed.
    void CancelQueued(const std::string& text) override;
    bool IsOpen() override;
    // USB: the last report; serial: a complete reply once its end marker arrived.
    std::string GetReply() override;
    void AfterPoll() override;
    // A USB board opened after the pass: its name, the preferences, AfterConnect.
    void OnChosenConnect(int32_t position, const DeviceLists& lists) override;

    // Opens the board the selector on input 1 names: a serial link connects on a thread of its
    // own, a USB board is listed and opened after the pass (ConnectChosen).
    void Connect();
    void AfterConnect();
    void DisconnectBoard();
    // Received serial text (digit pairs).
    void OnSerialData(const std::string& text);
    // The last data of the claw (index 0 to 4) as report text.
    std::string GetClawData(int clawIndex) const;
    void AddClawAnnouncement(const std::string& text);
    // Claws 1 and 2 share an I2C side, claws 3 and 4 the other; only an accelerometer and a
    // gyro (flag set) may share one.
    bool ClaimI2cClaw(int32_t claw, bool accelOrGyro);
    void ReleaseI2cClaw(int32_t claw);
    bool ClaimBuzzerClaw(int32_t claw);
    void ReleaseBuzzerClaw(int32_t claw);
    int32_t GetClawHandle(int32_t claw) const;

    int32_t GetBoardNumber() const { return m_boardNumber; }
    // Unique among the boards of the process, so that a board made at the address of a
    // destroyed one is told apart from it.
    uint64_t GetBoardId() const { return m_boardId; }
    int32_t GetTransport() const { return m_transport; }
    int32_t GetHardwareRevision() const { return m_hardwareRevision; }
    int32_t GetBuzzerClaw() const { return m_buzzerClaw; }
    bool IsStalled() const { return m_stalled; }
    const std::string& GetBoardName() const { return m_boardName; }
    const std::string& GetPendingAnnouncements() const { return m_pendingAnnouncements; }
    // The texts that wait for the serial link, oldest first, with their end markers.
    std::deque<std::string> GetSerialQueue() const;
    CInstComPortString& GetSerialPort() { return *m_serial; }

    // The listed board of the number; none for 0 or a number beyond the list.
    static CInstQuillbox* FindBoard(int32_t boardNumber);
    // Whether the component is a board that has not been destroyed.
    static bool IsLiveBoard(const CInstQuillbox* board);
    // The tick counters of the serial transport, shared by all boards so that they pace
    // their sends together, back to 0.
    static void ResetSharedCounters();

private:
    void JoinBoardList();
    void LeaveBoardList();
    void CheckStall();
    void MarkStalled();
    void StartupResend();
    void SendAnnouncements();
    // Queues a text for the serial link; a text of a kind replaces the one of that kind still
    // waiting, a text of no kind waits in turn.
    bool QueueSerial(const std::string& text, std::string kind);
    int32_t GetSetting(int32_t passId);
    std::string StatusText();
    // What the outputs answer, from the state below, which the holder of the audio mutex owns.
    bool BooleanOutput(int index);
    int32_t IntOutput(int index);
    void ParseVersion(int32_t major, int32_t minor, int32_t claws);

    int32_t m_boardNumber = 0;
    int32_t m_transport = kUsb;
    std::string m_pendingAnnouncements;
    CMouseTarget m_badgeTarget;
    int32_t m_outputMask = 0;
    int32_t m_lastChannelPassId = -1;
    std::array<uint8_t, 4> m_bBits{};
    std::array<uint8_t, 5> m_dBits{};
    std::array<int32_t, 5> m_values{};
    std::array<std::string, kClaws> m_clawData;
    std::array<int32_t, kClaws> m_clawTypes{-1, -1, -1, -1, -1};
    std::string m_boardName;
    int32_t m_firmwareMajor = 0;
    int32_t m_hardwareRevision = -1;
    int32_t m_firmwareMinor = 0;
    int32_t m_clawsSupported = 0;
    int32_t m_stallCounter = 0;
    int32_t m_lastProgress = 0;
    bool m_stalled = false;
    bool m_outputsUnlinked = false;
    std::array<uint8_t, 4> m_i2cInUse{};
    std::array<uint8_t, 4> m_i2cAccelOrGyro{};
    int32_t m_buzzerClaw = -1;
    int32_t m_startupCountdown = 0;
    bool m_startup = false;
    std::unique_ptr<CInstComPortString> m_serial;
    int32_t m_serialPortNumber = -1;
    struct SerialText
    {
        std::string text;
        std::string kind;
    };
    std::deque<SerialText> m_serialQueue;
    bool m_connectedOnce = false;
    bool m_flushAnnouncements = false;
    std::string m_serialBuffer;
    int32_t m_serialReceiveCount = 0;
    uint64_t m_boardId = 0;
    // What a paint was answered, output by output.
    std::array<CPaintKept<bool>, kOutputCount> m_paintedBooleans;
    std::array<CPaintKept<int32_t>, kOutputCount> m_paintedInts;
    CPaintKept<std::string> m_paintedStatus;
};
