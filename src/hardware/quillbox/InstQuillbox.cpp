#include "hardware/quillbox/InstQuillbox.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Helpers.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/InstComPortString.h"
#include "hardware/quillbox/InstQbxBase.h"
#include "hardware/quillbox/QuillboxBadge.h"
#include "hardware/quillbox/QuillboxHex.h"
#include "platform/Log.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace
{

enum QuillboxInput
{
    kInConnect = 0,
    kInSelector = 1,
    kInFirstDigital = 2,
    kInFirstChannel = 6,
    kInLastChannel = 13,
    kInSetting = 14,
};

enum QuillboxOutput
{
    kOutConnected = 0,
    kOutStatus = 1,
    kOutFirstB = 2,
    kOutFirstValue = 6,
    kOutFirstD = 10,
    kOutFirstClaw = 15,
};

constexpr int kDigitalOutputs = 4;
constexpr int kChannels = 8;
constexpr int32_t kMaxChannelValue = 999;
constexpr int32_t kMaxSetting = 100;
constexpr int32_t kUnlinkedSetting = 99;

// Message heads as report text.
constexpr const char* kMessageL = "234C";
constexpr const char* kMessageP = "2350";
constexpr const char* kMessageS = "2353";
// The head of a C message: "#C", the claw number and the module's code.
constexpr size_t kClawHeadDigits = 8;
// "#E", which ends every message text on the serial link.
constexpr const char* kSerialEnd = "2345";
// Digits of received serial text kept while no end marker arrives.
constexpr size_t kMaxSerialBuffer = 512;
constexpr const char* kBoardProduct = "Quillbox";
constexpr const char* kBoardMaker = "Sorvantique";
constexpr size_t kMaxBoardName = 24;
constexpr int32_t kModuleTypeSpeakup = 9;
constexpr int32_t kExtensionClaw = 5;

// Data bytes that a "C" message carries, by module type code.
constexpr int32_t kClawDataLength[] = {0, 0, 2, 0, 4, 4, 0, 3, 1, 2, 6, 4, 2, 0};

int32_t ClawDataLength(int32_t type)
{
    return type >= 0 && type < static_cast<int32_t>(std::size(kClawDataLength))
               ? kClawDataLength[type]
               : 0;
}

bool IsSerialSelector(const std::string& selector)
{
    return UpperAscii(selector.substr(0, 3)) == "COM";
}

// The board's name: the part of its product string after the product and one separator.
std::string BoardName(const std::string& product)
{
    const size_t prefix = std::char_traits<char>::length(kBoardProduct);
    return product.size() > prefix + 1 ? product.substr(prefix + 1, kMaxBoardName) : std::string();
}

// The position of the first listed board the selector matches, or -1: an empty selector
// matches the first board, one of one character the board counted as its number, any other the
// board of that name.
int32_t ChooseBoard(const std::string& selector, const std::vector<std::string>& products,
                    const std::vector<std::string>& makers)
{
    int32_t count = 0;
    for (size_t position = 0; position < products.size() && position < makers.size(); ++position)
    {
        const std::string& product = products[position];
        if (product.rfind(kBoardProduct, 0) != 0 || makers[position] != kBoardMaker)
            continue;
        bool matches = false;
        if (selector.empty())
            matches = true;
        else if (selector.size() == 1)
            matches = std::atoi(selector.c_str()) == count;
        else
            matches = BoardName(product) == selector;
        ++count;
        if (matches)
            return static_cast<int32_t>(position);
    }
    return -1;
}

std::vector<CInstQuillbox*>& BoardList()
{
    static std::vector<CInstQuillbox*> list;
    return list;
}

std::vector<const CInstQuillbox*>& LiveBoards()
{
    static std::vector<const CInstQuillbox*> boards;
    return boards;
}

// The serial transport's process-wide counters: the send pace and the announcement delay.
int32_t g_sendCounter = 0;
int32_t g_announceCounter = 0;
// The position of the last end marker on a digit-pair boundary that ends by `end`.
size_t LastSerialEnd(const std::string& text, size_t end)
{
    const size_t length = std::char_traits<char>::length(kSerialEnd);
    if (end < length)
        return std::string::npos;
    size_t at = text.rfind(kSerialEnd, end - length);
    while (at != std::string::npos && at % 2 != 0)
        at = at == 0 ? std::string::npos : text.rfind(kSerialEnd, at - 1);
    return at;
}

// What a message on the serial queue stands for, so that only its newest text waits: the
// reconnection requests "#V" and "#R" and the answer "#H" (each by its text), the digital
// outputs (L), the P setting alone, and the channel batch (P with S). Empty for the others
// (claw data and announcements), each of which waits in turn.
std::string SupersededKind(std::string_view text)
{
    static const std::string requests[] = {TextToHex("#V"), TextToHex("#R"), TextToHex("#H")};
    for (const std::string& request : requests)
        if (text == request)
            return request;
    const size_t head = std::char_traits<char>::length(kMessageL);
    if (text.size() == head + 2 && text.starts_with(kMessageL))
        return kMessageL;
    if (text.size() == head + 4 && text.starts_with(kMessageP))
        return kMessageP;
    if (text.starts_with(kMessageP) && text.substr(head + 4).starts_with(kMessageS))
        return kMessageS;
    return {};
}

// The identity of the next board made; never reused, unlike a board's address.
uint64_t g_nextBoardId = 1;

} // namespace

CInstQuillbox::CInstQuillbox(CInstCustom* parent, platform::PointF position)
    : CInstHID(kTypeId, parent, position),
      m_serial(std::make_unique<CInstComPortString>(nullptr, platform::PointF{0, 0})),
      m_boardId(g_nextBoardId++)
{
    m_serial->SetOwner(this);
    m_serial->m_defaultBaud = kSerialBaud;
    m_serial->SetHexMode(true);
    m_serial->SetNoZeroByte(true);
    // Replies hold zero bytes: each received byte reaches the board as it comes.
    m_serial->UseNoTerminator();
    // Nothing reads the embedded port's log, which would otherwise grow by a line for every
    // byte the board sends for as long as the link lasts.
    m_serial->SetLogging(false);
    m_serial->m_dataSink = [this](const std::string& text) { OnSerialData(text); };
    LiveBoards().push_back(this);
}

CInstQuillbox::~CInstQuillbox()
{
    LeaveBoardList();
    std::erase(LiveBoards(), this);
    m_serial.reset();
}

std::string CInstQuillbox::GetName()
{
    return ComponentText(21999, "Quillbox");
}

std::string CInstQuillbox::GetHelpText()
{
    return ComponentText(22000, "Connects to a Quillbox board over USB or Bluetooth.");
}

void CInstQuillbox::OnDetach()
{
    CInstHID::OnDetach();
    // A detached board keeps no link open and does not reconnect on its own.
    m_serialPortNumber = -1;
    if (m_serial->IsOpen())
        m_serial->Close();
    m_serial->ClearQueue();
    m_serialQueue.clear();
    LeaveBoardList();
}

bool CInstQuillbox::HasError()
{
    return m_stalled;
}

void CInstQuillbox::OnInputUnlinked(int index)
{
    if (index >= kInFirstDigital && IsInputConnected(*this, index))
        L2R_TriggerId(NewPassId(), index);
}

void CInstQuillbox::OnOutputUnlinked(int index)
{
    CInstHID::OnOutputUnlinked(index);
    m_outputsUnlinked = true;
}

bool CInstQuillbox::IsInputLinked(int index)
{
    return index >= kInFirstDigital && IsInputConnected(*this, index);
}

void CInstQuillbox::DrawErrorMark(platform::Graphics* graphics, platform::PointF position,
                                  float zoom, const platform::RectF* clip, uint32_t flags)
{
    if (graphics == nullptr || !HasError() || GetSymbol() == nullptr)
        return;
    DrawQuillboxBadge(*this, *graphics, position, zoom);
    CInstHID::DrawErrorMark(graphics, position, zoom, clip, flags);
}

void CInstQuillbox::OnMouse(CMouseEventInfo& event)
{
    if (event.m_kind != kMouseLeftDown || !HasError())
        return;
    platform::MessageBox(
        ComponentText(19225, "The connected Quillbox stopped responding.\n\nMaybe you "
                             "disconnected or pressed the reset button? Alternatively you may "
                             "have connected a claw component that doesn't match what's on the "
                             "board, if so correct this then press the reset button on the board "
                             "and reconnect."),
        "", platform::kMbOk);
}

CMouseTarget* CInstQuillbox::GetMouseTarget(platform::PointF point)
{
    if (!HasError() || !IsOnQuillboxBadge(*this, point))
        return nullptr;
    m_badgeTarget.m_code = -1;
    return &m_badgeTarget;
}

bool CInstQuillbox::R2L_GetBoolean(int32_t, int index)
{
    if (index < 0 || index >= kOutputCount)
        return false;
    return m_paintedBooleans[size_t(index)].Read(GetSynth(), [&] { return BooleanOutput(index); });
}

int32_t CInstQuillbox::R2L_GetInt(int32_t, int index)
{
    if (index < 0 || index >= kOutputCount)
        return 0;
    return m_paintedInts[size_t(index)].Read(GetSynth(), [&] { return IntOutput(index); });
}

bool CInstQuillbox::BooleanOutput(int index)
{
    if (index == kOutConnected)
        return m_connected;
    if (index >= kOutFirstB && index < kOutFirstB + kDigitalOutputs)
        return m_bBits[index - kOutFirstB] != 0;
    if (index >= kOutFirstD && index < kOutFirstD + 4)
        return m_dBits[index - kOutFirstD] != 0;
    return false;
}

int32_t CInstQuillbox::IntOutput(int index)
{
    if (index == kOutStatus)
        return GetClawHandle(kExtensionClaw);
    if (index >= kOutFirstValue && index < kOutFirstValue + 5)
        return m_values[index - kOutFirstValue];
    if (index >= kOutFirstClaw && index < kOutFirstClaw + 4)
        return GetClawHandle(index - kOutFirstClaw + 1);
    return 0;
}

float CInstQuillbox::R2L_GetFloat(int32_t, int)
{
    return 0;
}

std::string CInstQuillbox::R2L_GetString(int32_t, int index)
{
    if (index != kOutStatus)
        return {};
    return m_paintedStatus.Read(GetSynth(), [this] { return StatusText(); });
}

std::string CInstQuillbox::StatusText()
{
    if (m_connected)
    {
        if (m_transport == kSerial)
            return "Bluetooth Acquired (no other version info available when using Bluetooth)";
        return m_boardName + FormatString(", version %d.%d rev %d, %d claws supported, extid %d",
                                          m_firmwareMajor, m_firmwareMinor, m_hardwareRevision,
                                          m_clawsSupported, GetClawHandle(kExtensionClaw));
    }
    if (m_transport == kSerial && m_serial->IsConnecting())
        return "Bluetooth connecting...";
    return {};
}

int32_t CInstQuillbox::GetClawHandle(int32_t claw) const
{
    return static_cast<int32_t>((static_cast<uint32_t>(claw) << 24) |
                                (static_cast<uint32_t>(m_boardNumber) & 0xFFFF));
}

int32_t CInstQuillbox::GetSetting(int32_t passId)
{
    if (!IsInputConnected(*this, kInSetting))
        return kUnlinkedSetting;
    return std::clamp(InputInt(*this, kInSetting, passId), 0, kMaxSetting);
}

void CInstQuillbox::L2R_TriggerId(int32_t passId, int index)
{
    if (index == kInConnect)
    {
        // An open USB board is closed by the USB connect itself, after the pass.
        if (m_transport == kSerial || IsSerialSelector(InputString(*this, kInSelector, passId)))
            DisconnectBoard();
        else
            m_hardwareRevision = -1;
        m_stallCounter = 0;
        m_startup = false;
        Connect();
        return;
    }
    if (index >= kInFirstDigital && index < kInFirstDigital + kDigitalOutputs)
    {
        const int32_t bit = 1 << (index - kInFirstDigital);
        if (InputBoolean(*this, index, passId))
            m_outputMask |= bit;
        else
            m_outputMask &= ~bit;
        CancelQueued(kMessageL);
        QueueSend(kMessageL + HexByte(m_outputMask));
        return;
    }
    if (index >= kInFirstChannel && index <= kInLastChannel)
    {
        if (passId == m_lastChannelPassId)
            return;
        std::string batch;
        for (int channel = 0; channel < kChannels; ++channel)
        {
            const int32_t value =
                std::clamp(InputInt(*this, kInFirstChannel + channel, passId), 0, kMaxChannelValue);
            batch += kMessageS + HexByte(channel) + HexWord(value);
        }
        CancelQueued(kMessageS);
        QueueSend(kMessageP + HexWord(GetSetting(passId)) + batch);
        m_lastChannelPassId = passId;
        return;
    }
    if (index == kInSetting)
        QueueSend(kMessageP + HexWord(GetSetting(passId)));
}

void CInstQuillbox::Connect()
{
    const std::string selector = InputString(*this, kInSelector, NewPassId());
    if (IsSerialSelector(selector))
    {
        m_transport = kSerial;
        m_serialPortNumber = std::atoi(selector.c_str() + 3);
        m_serial->Connect(m_serialPortNumber);
        TriggerOutput(*this, kOutStatus, NewPassId());
        return;
    }
    m_transport = kUsb;
    // The board's name goes to the preferences, and they to their file, outside the pass too.
    ConnectChosen([selector](const DeviceLists& lists)
                  { return ChooseBoard(selector, lists.products, lists.makers); },
                  [](int32_t position, const DeviceLists& lists)
                  {
                      CPreferences& preferences = GetPreferences();
                      preferences.m_quillbox = BoardName(lists.products[size_t(position)]);
                      preferences.SaveToRegistry();
                  });
}

void CInstQuillbox::OnChosenConnect(int32_t position, const DeviceLists& lists)
{
    if (position < 0)
        return;
    m_startup = true;
    m_startupCountdown = 0;
    if (!m_connected || static_cast<size_t>(position) >= lists.products.size())
        return;
    m_boardName = BoardName(lists.products[static_cast<size_t>(position)]);
    AfterConnect();
}

void CInstQuillbox::AfterConnect()
{
    if (!m_connected)
        return;
    if (m_stalled)
    {
        m_stalled = false;
        CSynth* synth = GetSynth();
        if (synth != nullptr && IsInRootModule())
            synth->RequestRedraw(this, nullptr, false);
    }
    QueueSend(TextToHex("#V"));
    QueueSend(TextToHex("#R"));
    JoinBoardList();
    for (int claw = 0; claw < 4; ++claw)
        TriggerOutput(*this, kOutFirstClaw + claw, NewPassId());
    const int32_t passId = NewPassId();
    for (int input = kInFirstDigital; input < static_cast<int>(m_inputs.size()); ++input)
        L2R_TriggerId(passId, input);
}

void CInstQuillbox::DisconnectBoard()
{
    m_hardwareRevision = -1;
    if (m_transport == kSerial)
    {
        if (m_serial->IsOpen())
        {
            m_serial->Close();
            m_serial->ClearQueue();
            OnDisconnected();
        }
        m_connected = false;
        TriggerOutput(*this, kOutConnected, NewPassId());
        return;
    }
    // The board leaves now; its device's reader is waited for after the pass.
    if (!IsOpen())
        return;
    CloseAfterPass();
    OnDisconnected();
}

void CInstQuillbox::Disconnect()
{
    if (!IsOpen())
        return;
    CInstHID::Disconnect();
    OnDisconnected();
}

void CInstQuillbox::OnDisconnected()
{
    LeaveBoardList();
    m_serialBuffer.clear();
    m_firmwareMajor = 0;
    m_firmwareMinor = 0;
    m_clawsSupported = 0;
    m_hardwareRevision = -1;
    m_boardName.clear();
    m_connectedOnce = false;
    m_i2cInUse.fill(0);
    m_i2cAccelOrGyro.fill(0);
    std::fill(m_clawTypes.begin(), m_clawTypes.begin() + 4, -1);
    m_buzzerClaw = -1;
    TriggerOutput(*this, kOutStatus, NewPassId());
    for (int claw = 0; claw < 4; ++claw)
        TriggerOutput(*this, kOutFirstClaw + claw, NewPassId());
}

bool CInstQuillbox::IsOpen()
{
    return m_transport == kUsb ? m_device.IsOpen() : m_serial->IsOpen();
}

bool CInstQuillbox::QueueSend(const std::string& text)
{
    if (m_transport == kUsb)
        return CInstHID::QueueSend(text);
    return QueueSerial(text, SupersededKind(text));
}

bool CInstQuillbox::QueueClawSetting(const std::string& text)
{
    if (m_transport == kUsb)
        return CInstHID::QueueSend(text);
    // A module's settings are named by its C message head: the claw and the module's code.
    return QueueSerial(text, text.substr(0, kClawHeadDigits));
}

bool CInstQuillbox::QueueSerial(const std::string& text, std::string kind)
{
    // Kept until the port opens, also while it is closed, and paced slower than a source may
    // change. A newer text of a kind (a request, a setting of the board's, a module's setting)
    // replaces the one still waiting. What has no kind waits in turn: the announcements, which
    // are never dropped, and the one-shot claw texts (a buzzer's tune, a strip's LED), of which
    // each module keeps its newest few and, past the queue's bound, the oldest of any module
    // goes. So a flood from one module, or a backlog built while the link was down, never
    // drops another module's text, an announcement, a request or a setting.
    if (!kind.empty())
        std::erase_if(m_serialQueue, [&](const SerialText& queued) { return queued.kind == kind; });
    const auto isOneShot = [](const SerialText& queued)
    { return queued.kind.empty() && queued.text.starts_with(CInstQbxBase::kClawMessage); };
    const bool oneShot = kind.empty() && text.starts_with(CInstQbxBase::kClawMessage);
    m_serialQueue.push_back({text + kSerialEnd, std::move(kind)});
    if (oneShot)
    {
        const std::string_view head = std::string_view(text).substr(0, kClawHeadDigits);
        const auto ofModule = [&](const SerialText& queued)
        { return isOneShot(queued) && queued.text.starts_with(head); };
        if (size_t(std::count_if(m_serialQueue.begin(), m_serialQueue.end(), ofModule)) >
            kMaxModuleOneShots)
            m_serialQueue.erase(std::find_if(m_serialQueue.begin(), m_serialQueue.end(), ofModule));
    }
    for (auto it = m_serialQueue.begin();
         m_serialQueue.size() > kMaxSerialQueue && it + 1 != m_serialQueue.end();)
        it = isOneShot(*it) ? m_serialQueue.erase(it) : it + 1;
    return true;
}

std::deque<std::string> CInstQuillbox::GetSerialQueue() const
{
    std::deque<std::string> texts;
    for (const SerialText& queued : m_serialQueue)
        texts.push_back(queued.text);
    return texts;
}

void CInstQuillbox::CancelQueued(const std::string& text)
{
    if (m_transport == kUsb)
    {
        CInstHID::CancelQueued(text);
        return;
    }
    std::erase_if(m_serialQueue, [&](const SerialText& queued)
                  { return queued.text.find(text) != std::string::npos; });
}

std::string CInstQuillbox::GetReply()
{
    if (m_transport == kUsb)
        return CInstHID::GetReply();
    const size_t marker = std::char_traits<char>::length(kSerialEnd);
    if (m_serialBuffer.size() < marker ||
        m_serialBuffer.compare(m_serialBuffer.size() - marker, marker, kSerialEnd) != 0)
        return {};
    std::string reply = m_serialBuffer.substr(0, m_serialBuffer.size() - marker);
    m_serialBuffer.clear();
    return reply;
}

void CInstQuillbox::OnSerialData(const std::string& text)
{
    m_serialBuffer += text;
    ++m_serialReceiveCount;
    // Without end markers the text would grow for ever: past the cap, the text before the last
    // complete reply goes (a reply that has just ended stays whole), and so does an unfinished
    // text that alone passes the cap.
    if (m_serialBuffer.size() > kMaxSerialBuffer)
    {
        const size_t length = std::char_traits<char>::length(kSerialEnd);
        const bool ended =
            LastSerialEnd(m_serialBuffer, m_serialBuffer.size()) == m_serialBuffer.size() - length;
        const size_t marker = LastSerialEnd(m_serialBuffer, ended ? m_serialBuffer.size() - length
                                                                  : m_serialBuffer.size());
        if (marker != std::string::npos)
            m_serialBuffer.erase(0, marker + length);
        if (!ended && m_serialBuffer.size() > kMaxSerialBuffer)
            m_serialBuffer.clear();
    }
}

std::string CInstQuillbox::GetClawData(int clawIndex) const
{
    if (clawIndex < 0 || clawIndex >= kClaws)
        return {};
    return m_clawData[static_cast<size_t>(clawIndex)];
}

void CInstQuillbox::AddClawAnnouncement(const std::string& text)
{
    if (m_pendingAnnouncements.find(text) == std::string::npos)
        m_pendingAnnouncements += text;
}

bool CInstQuillbox::ClaimI2cClaw(int32_t claw, bool accelOrGyro)
{
    if (claw < 1 || claw > 4)
        return false;
    const size_t index = static_cast<size_t>(claw - 1);
    // The other claw of the same side: 1 with 2, 3 with 4.
    const size_t other = index ^ 1u;
    if (m_i2cInUse[other] != 0 && (m_i2cAccelOrGyro[other] == 0 || !accelOrGyro))
        return false;
    m_i2cInUse[index] = 1;
    m_i2cAccelOrGyro[index] = accelOrGyro ? 1 : 0;
    return true;
}

void CInstQuillbox::ReleaseI2cClaw(int32_t claw)
{
    if (claw < 1 || claw > 4)
        return;
    m_i2cInUse[static_cast<size_t>(claw - 1)] = 0;
    m_i2cAccelOrGyro[static_cast<size_t>(claw - 1)] = 0;
}

bool CInstQuillbox::ClaimBuzzerClaw(int32_t claw)
{
    if (m_buzzerClaw != -1 && m_buzzerClaw != claw)
        return false;
    m_buzzerClaw = claw;
    return true;
}

void CInstQuillbox::ReleaseBuzzerClaw(int32_t claw)
{
    if (m_buzzerClaw == claw)
        m_buzzerClaw = -1;
}

void CInstQuillbox::ParseVersion(int32_t major, int32_t minor, int32_t claws)
{
    m_firmwareMajor = major;
    m_firmwareMinor = minor;
    m_clawsSupported = claws;
}

void CInstQuillbox::OnReply(const std::string& reply)
{
    m_clawTypes.fill(-1);
    const int32_t passId = NewPassId();
    std::array<bool, kClaws> changed{};
    const size_t size = reply.size();
    // The value of the digits at the position; the caller has checked they are in the text.
    auto byteAt = [&](size_t at) { return HexToInt(std::string_view(reply).substr(at, 2)); };
    auto wordAt = [&](size_t at) { return HexToInt(std::string_view(reply).substr(at, 4)); };
    // A message whose payload the text does not hold ends the parse: nothing is read beyond
    // the reply's end.
    auto holds = [&](size_t at, size_t length) { return at + length <= size; };
    size_t cursor = 0;
    while (holds(cursor, 2))
    {
        if (byteAt(cursor) != '#')
        {
            cursor += 2;
            continue;
        }
        if (!holds(cursor, 4))
            break;
        const int32_t letter = byteAt(cursor + 2);
        const size_t payload = cursor + 4;
        if (letter == 'B')
        {
            if (!holds(payload, 2))
                break;
            const int32_t bits = byteAt(payload);
            for (int bit = 0; bit < kDigitalOutputs; ++bit)
            {
                const uint8_t state = (bits >> bit) & 1;
                if (state != m_bBits[bit])
                {
                    m_bBits[bit] = state;
                    TriggerOutput(*this, kOutFirstB + bit, passId);
                }
            }
            cursor += 6;
        }
        else if (letter == 'D')
        {
            if (!holds(payload, 2))
                break;
            const int32_t bits = byteAt(payload);
            for (int bit = 0; bit < 5; ++bit)
            {
                const uint8_t state = (bits >> bit) & 1;
                if (state != m_dBits[bit])
                {
                    m_dBits[bit] = state;
                    TriggerOutput(*this, kOutFirstD + bit, passId);
                }
            }
            cursor += 6;
        }
        else if (letter == 'A')
        {
            if (!holds(payload, 20))
                break;
            for (int value = 0; value < 5; ++value)
            {
                const int32_t read = wordAt(payload + 4 * value);
                if (read != m_values[value])
                {
                    m_values[value] = read;
                    TriggerOutput(*this, kOutFirstValue + value, passId);
                }
            }
            cursor += 24;
        }
        else if (letter == 'C')
        {
            if (!holds(payload, 4))
                break;
            const int32_t clawIndex = byteAt(payload) - 1;
            const int32_t type = byteAt(payload + 2);
            const size_t length = static_cast<size_t>(ClawDataLength(type));
            if (!holds(payload + 4, 2 * length))
                break;
            if (clawIndex >= 0 && clawIndex < kClaws && length != 0)
            {
                const size_t claw = static_cast<size_t>(clawIndex);
                m_clawTypes[claw] = type;
                std::string data = reply.substr(payload + 4, 2 * length);
                changed[claw] = data != m_clawData[claw] || type == kModuleTypeSpeakup;
                m_clawData[claw] = std::move(data);
            }
            cursor += 8 + 2 * length;
        }
        else if (letter == 'Z')
        {
            if (!holds(payload, 4))
                break;
            if (m_buzzerClaw >= 1 && m_buzzerClaw <= 4)
            {
                const size_t claw = static_cast<size_t>(m_buzzerClaw - 1);
                std::string data = reply.substr(payload + 2, 2);
                changed[claw] = changed[claw] || data != m_clawData[claw];
                m_clawData[claw] = std::move(data);
            }
            cursor += 8;
        }
        else if (letter == 'V')
        {
            if (!holds(payload, 10))
                break;
            ParseVersion(byteAt(payload), byteAt(payload + 2), byteAt(payload + 4));
            QueueSend(TextToHex("#H"));
            cursor += 14;
        }
        else if (letter == 'H')
        {
            if (!holds(payload, 2))
                break;
            const int32_t revision = byteAt(payload);
            if (revision != m_hardwareRevision)
            {
                m_hardwareRevision = revision;
                TriggerOutput(*this, kOutStatus, passId);
            }
            cursor += 6;
        }
        else
            cursor += 4;
    }
    for (size_t claw = 0; claw < 4; ++claw)
        if (changed[claw] || (m_outputsUnlinked && m_clawTypes[claw] != kModuleTypeSpeakup))
            TriggerOutput(*this, kOutFirstClaw + static_cast<int>(claw), passId);
    if (m_clawTypes[4] != -1)
        TriggerOutput(*this, kOutStatus, passId);
    m_outputsUnlinked = false;
}

void CInstQuillbox::AfterPoll()
{
    if (m_transport == kUsb)
        SendAnnouncements();
    CheckStall();
    StartupResend();
}

void CInstQuillbox::SendAnnouncements()
{
    if (m_pendingAnnouncements.empty())
        return;
    QueueSend(m_pendingAnnouncements);
    m_pendingAnnouncements.clear();
}

void CInstQuillbox::CheckStall()
{
    if (m_transport == kUsb)
    {
        const int32_t progress = m_device.GetLoopCount();
        m_stallCounter = progress == m_lastProgress ? m_stallCounter + 1 : 0;
        m_lastProgress = progress;
        if (m_stallCounter > kUsbStallPolls)
        {
            m_device.MarkLost();
            MarkStalled();
        }
        return;
    }
    if (!m_connected)
        return;
    m_stallCounter = m_serialReceiveCount == m_lastProgress ? m_stallCounter + 1 : 0;
    m_lastProgress = m_serialReceiveCount;
    if (m_stallCounter > kSerialStallPolls && m_serial->IsOpen() && !m_serial->IsConnecting())
    {
        DisconnectBoard();
        m_stallCounter = 0;
        m_startup = false;
        Connect();
    }
}

void CInstQuillbox::MarkStalled()
{
    m_stalled = true;
    CSynth* synth = GetSynth();
    if (synth != nullptr && IsInRootModule())
        synth->RequestRedraw(this, nullptr, false);
}

void CInstQuillbox::StartupResend()
{
    if (!m_startup)
        return;
    if (m_startupCountdown == -1)
    {
        m_startup = false;
        QueueSend(kMessageL + HexByte(m_outputMask));
        return;
    }
    if (++m_startupCountdown == kStartupPolls)
    {
        QueueSend(kMessageL + HexByte(m_outputMask));
        m_startupCountdown = -1;
    }
}

void CInstQuillbox::Tick()
{
    CInstHID::Tick();
    if (m_transport == kUsb)
        return;
    if (++g_sendCounter > 3)
    {
        g_sendCounter = 0;
        if (m_serialPortNumber != -1 && !m_serial->IsOpen())
            m_serial->Connect(m_serialPortNumber);
        if (m_serial->IsOpen() && !m_serialQueue.empty())
        {
            m_serial->QueueText(m_serialQueue.front().text);
            m_serialQueue.pop_front();
        }
    }
    if (++g_announceCounter > 50 && m_flushAnnouncements && !m_pendingAnnouncements.empty())
    {
        QueueSend(m_pendingAnnouncements);
        m_pendingAnnouncements.clear();
    }
    const bool open = m_serial->IsOpen();
    if (open == m_connected)
        return;
    m_connected = open;
    if (open && !m_connectedOnce)
    {
        AfterConnect();
        m_connectedOnce = true;
        m_flushAnnouncements = true;
        ResetSharedCounters();
    }
    TriggerOutput(*this, kOutConnected, NewPassId());
    TriggerOutput(*this, kOutStatus, NewPassId());
}

void CInstQuillbox::JoinBoardList()
{
    LeaveBoardList();
    std::vector<CInstQuillbox*>& list = BoardList();
    list.push_back(this);
    m_boardNumber = static_cast<int32_t>(list.size());
}

// The board's slot stays empty while a board behind it is listed, so that no other board
// takes its number and the handles of the boards behind it keep naming them.
void CInstQuillbox::LeaveBoardList()
{
    std::vector<CInstQuillbox*>& list = BoardList();
    std::replace(list.begin(), list.end(), this, static_cast<CInstQuillbox*>(nullptr));
    while (!list.empty() && list.back() == nullptr)
        list.pop_back();
    m_boardNumber = 0;
}

CInstQuillbox* CInstQuillbox::FindBoard(int32_t boardNumber)
{
    const std::vector<CInstQuillbox*>& list = BoardList();
    if (boardNumber < 1 || static_cast<size_t>(boardNumber) > list.size())
        return nullptr;
    return list[static_cast<size_t>(boardNumber - 1)];
}

bool CInstQuillbox::IsLiveBoard(const CInstQuillbox* board)
{
    const std::vector<const CInstQuillbox*>& boards = LiveBoards();
    return board != nullptr && std::find(boards.begin(), boards.end(), board) != boards.end();
}

void CInstQuillbox::ResetSharedCounters()
{
    g_sendCounter = 0;
    g_announceCounter = 0;
}
