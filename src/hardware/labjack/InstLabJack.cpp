/*
 * Ties the connectors of a LabJack component to a CLabJackBoard. A trigger changes the board's
 * configuration or queues a write, and SendToDevice takes what waits as a separate board object,
 * which RunDevice works through without touching the component. TakeDeviceWork merges the result,
 * finishes a connect or triggers the changed outputs, and sends what was queued meanwhile. Apart
 * from the connect, triggers do nothing until m_connected is set, so an open has to be delivered
 * before a configuration or a write is accepted. Connector types and labels are derived from the
 * board's state, so the board is changed first and the connectors follow.
 */
#include "hardware/labjack/InstLabJack.h"

#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/OutputTrigger.h"
#include "hardware/BodyNumbers.h"
#include "hardware/DriverChecks.h"
#include "hardware/DriverGroups.h"
#include "platform/Format.h"
#include "primitives/gui/InputValues.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The values are connector indices counted from 0, so their order has to match the component's
// inputs. The line controls come last because their number depends on the model; they start at
// index 11.
enum LabJackInput
{
    kLabJackInConnect,
    kLabJackInAddress,
    kLabJackInLineConfig,
    kLabJackInApplyLines,
    kLabJackInFirstTimerLine,
    kLabJackInTimerConfig,
    kLabJackInCounters,
    kLabJackInApplyTimers,
    kLabJackInReset,
    kLabJackInDac0,
    kLabJackInDac1,
    kLabJackInFirstLineControl,
};

constexpr int kLabJackOutConnected = 0;
constexpr int kLabJackOutTemperature = 1;
constexpr int kLabJackOutFirstLine = 2;

// The base model's lines whose connectors follow the timer configuration.
constexpr int kTimerLinesFirst = 4;
// The first timer line is at most 8, and at most two timers and two counters take lines from
// there, so 8 + 4 - 1 = 11 is the last line they reach.
constexpr int kTimerLinesLast = 11;

struct TimerModeName
{
    const char* name;
    long mode;
};

constexpr TimerModeName kTimerModes[] = {
    {"PWM16", 0},
    {"PWM8", 1},
    {"RISINGEDGES32", 2},
    {"FALLINGEDGES32", 3},
    {"DUTYCYCLE", 4},
    {"FIRMCOUNTER", 5},
    {"FIRMCOUNTERDEBOUNCE", 6},
    {"FREQOUT", 7},
    {"QUAD", 8},
    {"TIMERSTOP", 9},
    {"SYSTIMERLOW", 10},
    {"SYSTIMERHIGH", 11},
    {"RISINGEDGES16", 12},
    {"FALLINGEDGES16", 13},
};

// The trimmed tokens between the commas; empty ones stay, so every position counts.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    SplitString(text, tokens, ",", true, true);
    return tokens;
}

// The number from the character at the position on; 0 when the token is shorter.
long NumberFrom(const std::string& token, size_t position)
{
    // strtol stops at the first character that is no digit: "DO7" read from position 2 gives 7,
    // and text that is no number gives 0. The length test keeps the pointer inside the string.
    return position < token.size() ? std::strtol(token.c_str() + position, nullptr, 10) : 0;
}

// The clock in the form ConfigureTimers passes on: the base is a constant of the driver, not a
// frequency, and hasDivisor also decides which counter can run.
struct TimerClock
{
    long base = 20;
    long divisor = 0;
    bool hasDivisor = false;
};

// "48", "4", "12" or "1" MHz, optionally "/" and a divisor.
TimerClock ParseTimerClock(const std::string& token)
{
    TimerClock clock;
    const size_t slash = token.find('/');
    clock.hasDivisor = slash != std::string::npos && slash > 0;
    // A divisor outside the range is held at its end, so "48/300" gives 255.
    if (clock.hasDivisor)
        clock.divisor = std::clamp(NumberFrom(token, slash + 1), 0L, 255L);
    const bool d = clock.hasDivisor;
    // Only prefixes are compared, so the two-digit clocks are tested before the digit they begin
    // with; with "4" first, "48" would be taken for it. "48/10" gives base 26 and divisor 10, "48"
    // alone base 22.
    if (token.rfind("48", 0) == 0)
        clock.base = d ? 26 : 22;
    else if (token.rfind("4", 0) == 0)
        clock.base = d ? 24 : 20;
    else if (token.rfind("12", 0) == 0)
        clock.base = d ? 25 : 21;
    else if (token.rfind("1", 0) == 0)
        clock.base = d ? 23 : 20;
    else
    {
        clock.base = 20;
        clock.divisor = 0;
    }
    return clock;
}

} // namespace

long LabJackTimerMode(const std::string& token)
{
    long mode = 0;
    size_t longest = 0;
    for (const TimerModeName& entry : kTimerModes)
    {
        const size_t length = std::strlen(entry.name);
        // One name can begin another: "FIRMCOUNTERDEBOUNCE" matches "FIRMCOUNTER" too, but the
        // longer match wins and gives 6, not 5, whatever the order of the table. Text after the
        // name is ignored.
        if (length > longest && token.compare(0, length, entry.name) == 0)
        {
            mode = entry.mode;
            longest = length;
        }
    }
    return mode;
}

CInstLabJack::CInstLabJack(CInstCustom* parent, platform::PointF position)
    : CInstLabJack(kTypeId, parent, position, false)
{
}

CInstLabJack::CInstLabJack(int16_t typeId, CInstCustom* parent, platform::PointF position, bool lv)
    : CInstIOComponentTickerBase(typeId, parent, position), m_board(!lv),
      m_firstOutputLine(lv ? 0 : 4),
      m_device(&RunDevice, [this](std::unique_ptr<CLabJackBoard>& done) { TakeDeviceWork(*done); })
{
}

// Uses the request alone and hands the same object back as the result, so the values read and the
// error state travel inside it.
std::unique_ptr<CLabJackBoard> CInstLabJack::RunDevice(std::unique_ptr<CLabJackBoard>& request)
{
    const CSlowStep slow(request->OpensDevice()   ? "labjack open"
                         : request->ReadsDevice() ? "labjack read"
                                                  : "labjack write");
    request->RunDeviceRequest();
    return std::move(request);
}

void CInstLabJack::SendToDevice(bool read, bool fromDelivery)
{
    // A request made while one is on its way goes with the next: a tick's, or the delivery's.
    if (m_device.IsBusy() && !fromDelivery)
        return;
    // This moves the queued writes into the request and gives null when nothing waits, so a
    // trigger that queued nothing causes no device call.
    std::unique_ptr<CLabJackBoard> request = m_board.TakeDeviceRequest(read);
    if (!request)
        return;
    m_device.RequestOrRunAtOnce(GetSynth(), std::move(request));
}

void CInstLabJack::TakeDeviceWork(const CLabJackBoard& done)
{
    // A result from before a Close comes back as kNone and changes nothing. The send at the end
    // runs in each case, because triggers that came while the device was busy only queued their
    // writes.
    switch (m_board.TakeDeviceResult(done))
    {
    case CLabJackBoard::DeviceResult::kOpened:
        FinishConnect();
        break;
    case CLabJackBoard::DeviceResult::kRead:
        TriggerChangedOutputs();
        break;
    case CLabJackBoard::DeviceResult::kNone:
        break;
    }
    // The writes made meanwhile.
    SendToDevice(false, true);
}

CInstLabJack::~CInstLabJack()
{
    m_board.Close();
}

std::string CInstLabJack::GetName()
{
    return ComponentText(22649, "LabJack U3");
}

std::string CInstLabJack::GetHelpText()
{
    return "Reads and drives the lines, timers, counters and DACs of a LabJack U3.";
}

void CInstLabJack::OnDetach()
{
    CInstIOComponentTickerBase::OnDetach();
    // Closing drops the queued writes and makes a result still on its way count as outdated, so a
    // late delivery cannot connect the detached component again.
    m_board.Close();
    m_connected = false;
}

void CInstLabJack::UpdateOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

uint32_t CInstLabJack::GetRequiredDllGroups()
{
    return kDllGroupLabJack;
}

int CInstLabJack::LineControlInput(int line) const
{
    return kLabJackInFirstLineControl + line - m_firstOutputLine;
}

int CInstLabJack::LineOutput(int line)
{
    return kLabJackOutFirstLine + line;
}

void CInstLabJack::L2R_TriggerId(int32_t passId, int index)
{
    // A deferred trigger ends here, before an input is read or the board is touched.
    if (m_handOver.Defer(*this, index))
        return;
    // Handled before the connection test, since this is the one trigger that has to work without a
    // connection.
    if (index == kLabJackInConnect)
    {
        Connect();
        return;
    }
    if (!m_connected)
        return;
    switch (index)
    {
    case kLabJackInApplyLines:
        ApplyLineConfig(InputString(*this, kLabJackInLineConfig, passId));
        break;
    case kLabJackInApplyTimers:
        ApplyTimerConfig(InputString(*this, kLabJackInTimerConfig, passId),
                         InputInt(*this, kLabJackInCounters, passId),
                         InputInt(*this, kLabJackInFirstTimerLine, passId));
        break;
    case kLabJackInReset:
    {
        const int32_t which = InputInt(*this, kLabJackInReset, passId);
        // 1 and 2 reset the timers, 3 and 4 the counters; other values reset nothing. The board
        // keeps the reset for the next read, so the send below does not carry it.
        if (which >= 1 && which <= 4)
        {
            std::array<bool, 4> resets{};
            resets[which - 1] = true;
            m_board.RequestResets(resets);
        }
        break;
    }
    case kLabJackInDac0:
    case kLabJackInDac1:
        m_board.SetDac(index - kLabJackInDac0, InputFloat(*this, index, passId));
        break;
    default:
    {
        const int line = m_firstOutputLine + index - kLabJackInFirstLineControl;
        CConnectorIn* input = GetInput(index);
        if (line >= m_firstOutputLine && line < CLabJackBoard::kLines && input != nullptr &&
            input->GetType() == kCtBoolean)
            m_board.SetDigital(line, InputBoolean(*this, index, passId));
        break;
    }
    }
    SendToDevice(false, false);
}

bool CInstLabJack::R2L_GetBoolean(int32_t, int index)
{
    if (index == kLabJackOutConnected)
        return m_connected;
    const int line = index - kLabJackOutFirstLine;
    // GetDigital answers false for a line past the last one, an output or an analog input, so only
    // the lower bound is tested here.
    return line >= m_firstOutputLine && m_board.GetDigital(line);
}

float CInstLabJack::R2L_GetFloat(int32_t, int index)
{
    if (index == kLabJackOutTemperature)
        return m_board.GetTemperature();
    return m_board.GetAnalog(index - kLabJackOutFirstLine);
}

int CInstLabJack::TimerCounterSlot(int line) const
{
    if (!m_board.IsTimerCounterLine(line))
        return -1;
    const int k = line - m_board.GetFirstTimerLine();
    if (k < m_board.GetTimerCount())
        return k;
    // With the divisor only counter 1 runs.
    return m_board.HasDivisor() ? 3 : 2 + k - m_board.GetTimerCount();
}

int32_t CInstLabJack::R2L_GetInt(int32_t, int index)
{
    const int slot = TimerCounterSlot(index - kLabJackOutFirstLine);
    return slot < 0 ? 0 : m_board.GetTimerCounter(slot);
}

void CInstLabJack::Tick()
{
    // Brings the flag and output 0 in line with the board when its state changed by another way
    // than FinishConnect.
    if (m_board.IsOpen() != m_connected)
    {
        m_connected = m_board.IsOpen();
        TriggerOutput(*this, kLabJackOutConnected, NewPassId());
    }
    // The read takes queued writes along. While a request is on its way the tick sends nothing, so
    // slow reads do not pile up.
    if (m_board.IsOpen())
        SendToDevice(true, false);
}

ConnectorLabelLook CInstLabJack::GetConnectorLabelLook(bool input, int index)
{
    const int line = input ? m_firstOutputLine + index - kLabJackInFirstLineControl
                           : index - kLabJackOutFirstLine;
    if (line < (input ? m_firstOutputLine : 0) || line >= CLabJackBoard::kLines)
        return ConnectorLabelLook::kShown;
    const bool timerCounter = m_board.IsTimerCounterLine(line);
    const bool output = !timerCounter && !m_board.IsInput(line);
    const bool hidden = input ? !output : output || timerCounter;
    return hidden ? ConnectorLabelLook::kHidden : ConnectorLabelLook::kShown;
}

void CInstLabJack::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                            const platform::RectF*, uint32_t)
{
    static constexpr const char* kLineNumbers[CLabJackBoard::kLines] = {
        "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
        "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"};
    if (graphics == nullptr)
        return;
    DrawBodyNumbers(*this, graphics, position, zoom, LineOutput(0), kLineNumbers);
    // Output labels end at the body's right edge, between the connector stubs.
    const float width = GetRect(1).Width - 2;
    for (int line = 0; line < CLabJackBoard::kLines; ++line)
    {
        const int slot = TimerCounterSlot(line);
        CConnectorOut* output = GetOutput(LineOutput(line));
        if (slot < 0 || output == nullptr)
            continue;
        const std::string text =
            slot < 2 ? platform::Format("TIM%d", slot) : platform::Format("CTR%d", slot - 2);
        DrawFittedConnectorLabel(graphics, position, zoom, false, float(output->m_yOffset), 0,
                                 width, text);
    }
}

void CInstLabJack::Connect()
{
    // The search may call Connect again once it has its answer. The state of the board is
    // therefore tested first, so that a repeated call does not start a second open.
    if (m_board.IsOpen() || m_board.IsOpening() ||
        !m_librarySearch.Answered(GetSynth(), kLabJackInConnect, [this] { Connect(); }) ||
        !CheckLabJackDlls(true, true))
        return;
    // Clears the writes and the error of an earlier connection. It has to come before RequestOpen,
    // because Close also drops a waiting address.
    m_board.Close();
    m_board.RequestOpen(InputString(*this, kLabJackInAddress, NewPassId()));
    SendToDevice(false, false);
}

void CInstLabJack::FinishConnect()
{
    // Set before the triggers below, which L2R_TriggerId would otherwise ignore.
    m_connected = true;
    const int32_t passId = NewPassId();
    L2R_TriggerId(passId, kLabJackInDac0);
    L2R_TriggerId(passId, kLabJackInDac1);
    for (int line = m_firstOutputLine; line < CLabJackBoard::kLines; ++line)
        L2R_TriggerId(passId, LineControlInput(line));
    TriggerOutput(*this, kLabJackOutConnected, NewPassId());
}

void CInstLabJack::TriggerChangedOutputs()
{
    if (m_board.GetTemperature() != m_lastTemperature)
    {
        m_lastTemperature = m_board.GetTemperature();
        TriggerOutput(*this, kLabJackOutTemperature, NewPassId());
    }
    for (int line = 0; line < CLabJackBoard::kLines; ++line)
    {
        // The getters follow the current configuration, so a line also counts as changed when a
        // new configuration makes its former reading answer 0 or false.
        const bool digital = m_board.GetDigital(line);
        const float analog = m_board.GetAnalog(line);
        const int32_t value = R2L_GetInt(0, LineOutput(line));
        bool changed = digital != m_lastDigital[line] || analog != m_lastAnalog[line] ||
                       (m_board.IsTimerCounterLine(line) && value != m_lastTimerCounter[line]);
        // Stored before the trigger, so whatever it sets off already finds the new values as the
        // last ones.
        m_lastDigital[line] = digital;
        m_lastAnalog[line] = analog;
        m_lastTimerCounter[line] = value;
        if (changed)
            TriggerOutput(*this, LineOutput(line), NewPassId());
    }
}

void CInstLabJack::ApplyLineConfig(const std::string& text)
{
    // Starting from the board's present state lets lines that the text does not name keep their
    // mode.
    uint16_t analogMask = m_board.GetAnalogMask();
    uint32_t inputMask = m_board.GetInputMask();
    std::array<uint16_t, CLabJackBoard::kAnalogLines> negatives = m_board.GetNegativeChannels();
    const std::vector<std::string> tokens = Tokens(text);
    if (tokens.empty())
    {
        analogMask = m_board.IsFixedAnalog() ? 0x000F : 0;
        inputMask = CLabJackBoard::kAllInputs;
    }
    for (const std::string& token : tokens)
    {
        if (!token.empty() && token[0] == 'D')
        {
            const long line = NumberFrom(token, 2);
            // Lines below the first output line cannot become digital, so the base model skips
            // "DO2".
            if (line < m_firstOutputLine || line >= CLabJackBoard::kLines)
                continue;
            const uint32_t bit = 1u << line;
            analogMask &= static_cast<uint16_t>(~bit);
            if (token.size() > 1 && token[1] == 'I')
                inputMask |= bit;
            else
                inputMask &= ~bit;
            continue;
        }
        const size_t dash = token.find('-');
        long line = NumberFrom(token, 2);
        if (dash != std::string::npos)
        {
            // The line number stands between the first two characters and the "-": "AI-5" is
            // line 0 against channel 5.
            const std::string number = dash > 2 ? token.substr(2, dash - 2) : std::string();
            line = std::clamp(NumberFrom(number, 0), 0L, 15L);
            const std::string negative = token.substr(dash + 1);
            if (negative == "SP")
                negatives[line] = 32;
            else if (negative == "SE")
                negatives[line] = CLabJackBoard::kSingleEnded;
            else if (negative == "VR")
                negatives[line] = 30;
            else if (!negative.empty())
                negatives[line] = static_cast<uint16_t>(NumberFrom(negative, 0));
        }
        if (line < 0 || line >= CLabJackBoard::kAnalogLines)
            continue;
        // Both bits are set because an analog line counts as one only while it is also an input.
        analogMask |= static_cast<uint16_t>(1u << line);
        inputMask |= 1u << line;
    }
    // A change of the negative channels alone is written too: the board keeps them only
    // through SetLineModes, and without it the reads would go on against the old channels.
    if (analogMask == m_board.GetAnalogMask() && inputMask == m_board.GetInputMask() &&
        negatives == m_board.GetNegativeChannels())
        return;
    m_board.SetLineModes(analogMask, inputMask, negatives);
    // Reads the masks back from the board, so it has to follow SetLineModes.
    SetLineConnectorTypes(m_firstOutputLine, CLabJackBoard::kLines - 1);
    // The links of the lines change colour with their connectors: the whole view is drawn.
    if (IsInRootModule())
        GetSynth()->RequestRedraw(nullptr, nullptr, false);
}

void CInstLabJack::ApplyTimerConfig(const std::string& text, int counters, int firstLine)
{
    counters = std::clamp(counters, 0, 2);
    firstLine = std::clamp(firstLine, 4, 8);
    const std::vector<std::string> tokens = Tokens(text);
    const int count = static_cast<int>(tokens.size());
    int timers = count > 0 ? static_cast<int>(std::clamp(NumberFrom(tokens[0], 0), 0L, 2L)) : 0;
    // Each timer needs a mode and a value after the count and the clock, so two timers need 6
    // tokens and one needs 4. "2,48,PWM8,100" configures one timer, and "1,48,PWM8" none.
    if (count < 2 + 2 * timers)
        timers = std::max(timers - 1, 0);
    if (count < 4)
        timers = 0;
    const TimerClock clock = count > 1 ? ParseTimerClock(tokens[1]) : TimerClock{};
    std::array<long, 2> modes{};
    std::array<double, 2> values{};
    for (int k = 0; k < timers; ++k)
    {
        modes[k] = LabJackTimerMode(tokens[2 + 2 * k]);
        values[k] = static_cast<double>(NumberFrom(tokens[3 + 2 * k], 0));
    }
    // Needed before ConfigureTimers: with a divisor, EnabledCounters turns counter 1 on only for a
    // count of exactly 1.
    if (clock.hasDivisor)
        counters = std::min(counters, 1);
    m_board.ConfigureTimers(timers, counters, firstLine, clock.base, clock.divisor, modes, values,
                            clock.hasDivisor);
    // The whole range that timers can reach is set, not just the lines now taken, so a line that
    // the new configuration releases gets its former kind of connector back.
    if (m_firstOutputLine == 0)
        SetLineConnectorTypes(0, CLabJackBoard::kLines - 1);
    else
        SetLineConnectorTypes(kTimerLinesFirst, kTimerLinesLast);
    if (IsInRootModule())
        GetSynth()->RequestRedraw(this, nullptr, false);
}

void CInstLabJack::SetConnectorType(bool input, int index, int type)
{
    CConnectorBase* connector = input ? static_cast<CConnectorBase*>(GetInput(index))
                                      : static_cast<CConnectorBase*>(GetOutput(index));
    if (connector != nullptr && connector->GetType() != type)
        connector->SetType(type);
}

void CInstLabJack::SetLineConnectorTypes(int first, int last)
{
    for (int line = std::max(first, m_firstOutputLine); line <= last; ++line)
    {
        int control = kCtBooleanDisabled;
        int output = kCtBoolean;
        if (m_board.IsTimerCounterLine(line))
            output = kCtInt;
        else if (!m_board.IsInput(line))
        {
            control = kCtBoolean;
            output = kCtBooleanDisabled;
        }
        else if (m_board.IsAnalogInput(line))
        {
            control = kCtFloatDisabled;
            output = kCtFloat;
        }
        SetConnectorType(true, LineControlInput(line), control);
        SetConnectorType(false, LineOutput(line), output);
    }
}

CInstLabJackLV::CInstLabJackLV(CInstCustom* parent, platform::PointF position)
    : CInstLabJack(kTypeId, parent, position, true)
{
}

std::string CInstLabJackLV::GetName()
{
    return ComponentText(22748, "LabJack U3-LV");
}

std::string CInstLabJackLV::GetHelpText()
{
    return "Reads and drives the lines, timers, counters and DACs of a LabJack U3-LV.";
}
