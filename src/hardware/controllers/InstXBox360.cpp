/*
 * Opens a game pad by user index, turns its polled state into button and axis outputs, and sends
 * two motor speeds to it. A true value at the connect input leads through Connect to OpenOutside
 * and back to TakeOpening; a false one leads to Disconnect, as does a failed poll in Tick. The
 * disconnect count travels with each opening, so one asked for before a disconnect is closed on
 * arrival. Outputs answer from stored copies, read whole through Read.
 */
#include "hardware/controllers/InstXBox360.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverChecks.h"
#include "hardware/DriverGroups.h"
#include "hardware/controllers/ButtonOutputs.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>

namespace
{

enum XBoxInput
{
    kPadInUserIndex,
    kPadInConnect,
    kPadInLeftMotor,
    kPadInRightMotor,
};

constexpr int kPadOutConnected = 0;
constexpr int kPadOutFirstButton = 1;
constexpr int kPadOutFirstAxis = 15;
constexpr int kPadOutLast = 20;

// The button of each button output, from output 1 on.
constexpr uint16_t kPadButtonBits[CInstXBox360::kButtonCount] = {
    kXInputA,
    kXInputB,
    kXInputX,
    kXInputY,
    kXInputDpadUp,
    kXInputDpadDown,
    kXInputDpadLeft,
    kXInputDpadRight,
    kXInputLeftShoulder,
    kXInputRightShoulder,
    kXInputStart,
    kXInputBack,
    kXInputLeftThumb,
    kXInputRightThumb,
};

// 0 to 1; anything else, not-a-number included, is brought to the nearer end.
float MotorSpeed(float value)
{
    return value > 0 ? std::min(value, 1.0f) : 0.0f;
}

float Stick(int16_t value)
{
    // 32767 gives 1, but -32768 gives slightly less than -1 and is raised to -1.
    return std::max(static_cast<float>(value) / 32767.0f, -1.0f);
}

float Trigger(uint8_t value)
{
    return static_cast<float>(value) / 255.0f;
}

} // namespace

CInstXBox360::CInstXBox360(CInstCustom* parent, platform::PointF position)
    : CInstIOComponentTickerBase(kTypeId, parent, position),
      m_open(&OpenOutside, [this](Opening& opening) { TakeOpening(opening); })
{
}

CInstXBox360::~CInstXBox360() = default;

std::string CInstXBox360::GetName()
{
    return ComponentText(26262, "XBox 360 Controller");
}

std::string CInstXBox360::GetHelpText()
{
    return ComponentText(26263, "Reads the buttons, sticks and triggers of an Xbox 360 "
                                "controller and drives its motors.");
}

uint32_t CInstXBox360::GetRequiredDllGroups()
{
    return kDllGroupGameControllers;
}

void CInstXBox360::UpdateOutputs()
{
    TriggerOutputsFresh(*this, 0, kPadOutLast);
}

bool CInstXBox360::IsInputLinked(int index)
{
    // The user index answers unlinked even when it has links.
    if (index == kPadInUserIndex)
        return false;
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->HasLinks();
}

void CInstXBox360::L2R_TriggerId(int32_t passId, int index)
{
    // A trigger at the user index does nothing by itself: Connect reads that input when it next
    // opens the pad.
    if (index < kPadInConnect || index > kPadInRightMotor || m_handOver.Defer(*this, index))
        return;
    switch (index)
    {
    case kPadInConnect:
        if (InputBoolean(*this, kPadInConnect, passId))
            Connect();
        else
            Disconnect();
        break;
    case kPadInLeftMotor:
    case kPadInRightMotor:
        ApplyMotors();
        break;
    default:
        break;
    }
}

CInstXBox360::Shown CInstXBox360::Read()
{
    return m_painted.Read(GetSynth(), [this] { return Shown{m_connected, m_buttons, m_axes}; });
}

bool CInstXBox360::R2L_GetBoolean(int32_t, int index)
{
    if (index == kPadOutConnected)
        return Read().connected;
    int button = index - kPadOutFirstButton;
    return button >= 0 && button < kButtonCount && Read().buttons[button];
}

float CInstXBox360::R2L_GetFloat(int32_t, int index)
{
    int axis = index - kPadOutFirstAxis;
    return axis >= 0 && axis < kAxisCount ? Read().axes[axis] : 0.0f;
}

void CInstXBox360::Tick()
{
    if (!m_connected)
        return;
    if (!m_pad->Poll())
    {
        // A pad that no longer answers is treated as a disconnect, so held buttons are released
        // and axes return to 0.
        Disconnect();
        return;
    }
    UpdateButtons();
    UpdateAxes();
}

void CInstXBox360::Connect()
{
    // While the library search has no answer, Connect leaves without a trigger. The callback goes
    // back through L2R_TriggerId, so the connect input is read again and may by then ask for a
    // disconnect.
    if (!m_librarySearch.Answered(GetSynth(), kPadInConnect,
                                  [this] { L2R_TriggerId(NewPassId(), kPadInConnect); }))
        return;
    if (CheckXInputDlls(true, true) && !m_connected && !m_open.IsBusy())
    {
        m_open.RequestOrRunAtOnce(GetSynth(), {m_pad, InputInt(*this, kPadInUserIndex, NewPassId()),
                                               m_disconnects, false});
        return;
    }
    // Reached when the check fails, the pad is already connected or an opening is under way: the
    // output fires with the present state.
    TriggerOutput(*this, kPadOutConnected, NewPassId());
}

CInstXBox360::Opening CInstXBox360::OpenOutside(Opening& asked)
{
    const CSlowStep slow("pad open");
    Opening opening = asked;
    opening.opened = opening.pad->Open(opening.index);
    return opening;
}

void CInstXBox360::TakeOpening(Opening& opening)
{
    // An opening asked for at count 4 that finds 5 has been withdrawn since, so the pad is closed
    // and nothing fires.
    if (opening.disconnects != m_disconnects)
    {
        // Disconnected since it was asked for.
        m_pad->Open(-1);
        return;
    }
    // Set before ApplyMotors, which returns while it is false. A failed open fires the connected
    // output too, with false.
    m_connected = opening.opened;
    if (m_connected &&
        (IsInputConnected(*this, kPadInLeftMotor) || IsInputConnected(*this, kPadInRightMotor)))
        ApplyMotors();
    TriggerOutput(*this, kPadOutConnected, NewPassId());
}

void CInstXBox360::Disconnect()
{
    // Counted even when not connected, so that TakeOpening drops an opening still under way.
    ++m_disconnects;
    if (!m_connected)
        return;
    m_connected = false;
    m_pad->Open(-1);
    // A pad that is gone holds nothing down.
    m_buttons = {};
    m_axes = {};
    TriggerOutputsFresh(*this, 0, kPadOutLast);
}

void CInstXBox360::ApplyMotors()
{
    // A closed pad takes no speeds; one that opens takes the inputs then.
    if (!m_connected)
        return;
    int32_t passId = NewPassId();
    // Both speeds are sent together, so a trigger at either motor input reads both.
    m_pad->SetVibration(MotorSpeed(InputFloat(*this, kPadInLeftMotor, passId)),
                        MotorSpeed(InputFloat(*this, kPadInRightMotor, passId)));
}

void CInstXBox360::UpdateButtons()
{
    UpdateButtonOutputs(*this, m_pad->GetState().buttons, kPadButtonBits, m_buttons,
                        kPadOutFirstButton);
}

void CInstXBox360::UpdateAxes()
{
    const XInputPadState& state = m_pad->GetState();
    // The order fixes outputs 15 to 20: left stick x and y, right stick x and y, left and right
    // trigger.
    m_axes = {Stick(state.thumbLX), Stick(state.thumbLY),       Stick(state.thumbRX),
              Stick(state.thumbRY), Trigger(state.leftTrigger), Trigger(state.rightTrigger)};
    TriggerOutputsFresh(*this, kPadOutFirstAxis, kPadOutFirstAxis + kAxisCount - 1);
}
