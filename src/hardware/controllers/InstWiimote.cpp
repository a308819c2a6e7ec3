/*
 * Connects one Wiimote, polls it and passes its buttons, motion and number to the outputs, with
 * LEDs and rumble driven the other way. A connect trigger goes through Connect to ConnectOutside,
 * which does the slow work on a copy of the request, and the result comes back to TakeConnection,
 * the one place that sets m_connected to true. From then on Tick refreshes the state, and
 * ApplyLeds and ApplyRumble, which do nothing before, write to the device. The detach count ties a
 * result to its request, so a connection asked for before a detach is dropped.
 */
#include "hardware/controllers/InstWiimote.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/controllers/ButtonOutputs.h"
#include "hardware/controllers/ConnectedWiimotes.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Wiimotes.h"
#include "primitives/gui/InputValues.h"

namespace
{

constexpr int kWiiInConnect = 0;
constexpr int kWiiInFirstLed = 1;
constexpr int kWiiInRumble = 5;

constexpr int kWiiOutConnected = 0;
constexpr int kWiiOutFirstButton = 1;
constexpr int kWiiOutFirstMotion = 12;
constexpr int kWiiOutLastMotion = 16;
constexpr int kWiiOutNumber = 17;

constexpr uint8_t kAllLeds = 0x0F;

// The core button bit of each button output, from output 1 on: A, B, Up, Down, Left, Right,
// Minus, Plus, Home, One, Two.
constexpr uint16_t kWiiButtonBits[CInstWiimote::kButtonCount] = {
    platform::kWiimoteA,     platform::kWiimoteB,    platform::kWiimoteUp,
    platform::kWiimoteDown,  platform::kWiimoteLeft, platform::kWiimoteRight,
    platform::kWiimoteMinus, platform::kWiimotePlus, platform::kWiimoteHome,
    platform::kWiimoteOne,   platform::kWiimoteTwo,
};

} // namespace

CInstWiimote::CInstWiimote(CInstCustom* parent, platform::PointF position)
    : CInstIOComponentTickerBase(kTypeId, parent, position),
      m_wiimote(platform::GetWiimoteKit().CreateWiimote()),
      m_connect(&ConnectOutside, [this](Connection& connection) { TakeConnection(connection); })
{
}

CInstWiimote::~CInstWiimote()
{
    // The list was given a bare pointer, so the entry has to go before the Wiimote can be freed.
    g_connectedWiimotes.Remove(m_wiimote.get());
    DisconnectWiimote();
}

void CInstWiimote::DisconnectWiimote()
{
    // A connect that runs now is left to end first.
    if (m_connect.IsBusy() && !SlowWorkRunsAtOnce(GetSynth()))
        platform::GuiThread::Get().PostOutsidePass([wiimote = m_wiimote]
                                                   { wiimote->Disconnect(); });
    else
        m_wiimote->Disconnect();
}

std::string CInstWiimote::GetName()
{
    return ComponentText(0, "Wiimote");
}

std::string CInstWiimote::GetHelpText()
{
    return ComponentText(0, "Connects to a Wiimote and reads its buttons and motion.");
}

void CInstWiimote::OnDetach()
{
    CInstIOComponentTickerBase::OnDetach();
    DisconnectWiimote();
    // Connecting again after an attach must find the Wiimote closed; a connect asked for before
    // lets its Wiimote go.
    ++m_detaches;
    m_connected = false;
    m_number = 0;
    g_connectedWiimotes.Remove(m_wiimote.get());
    TriggerOutput(*this, kWiiOutNumber, NewPassId());
}

void CInstWiimote::UpdateOutputs()
{
    TriggerOutputsFresh(*this, 0, kWiiOutNumber);
}

void CInstWiimote::L2R_TriggerId(int32_t, int index)
{
    if (index < kWiiInConnect || index > kWiiInRumble || m_handOver.Defer(*this, index))
        return;
    if (index == kWiiInConnect)
        Connect();
    else if (index >= kWiiInFirstLed && index < kWiiInRumble)
        ApplyLeds();
    else if (index == kWiiInRumble)
        ApplyRumble();
}

bool CInstWiimote::R2L_GetBoolean(int32_t, int index)
{
    if (index == kWiiOutConnected)
        return m_connected;
    // Output 1 is button 0 and output 11 is button 10; the motion and number outputs fall outside
    // and answer false.
    int button = index - kWiiOutFirstButton;
    return button >= 0 && button < kButtonCount && m_buttons[button];
}

int32_t CInstWiimote::R2L_GetInt(int32_t, int index)
{
    return index == kWiiOutNumber ? m_number : 0;
}

float CInstWiimote::R2L_GetFloat(int32_t, int index)
{
    int value = index - kWiiOutFirstMotion;
    return value >= 0 && value < static_cast<int>(m_motion.size()) ? m_motion[value] : 0.0f;
}

void CInstWiimote::Tick()
{
    // A loss fires the connected output once, on the first tick that sees it; m_connected then
    // keeps later ticks quiet until a new connect.
    if (m_wiimote->IsConnectionLost())
    {
        if (m_connected)
        {
            m_connected = false;
            TriggerOutput(*this, kWiiOutConnected, NewPassId());
        }
        return;
    }
    if (m_wiimote->RefreshState() && m_wiimote->GetState().connected)
    {
        UpdateButtons();
        UpdateMotion();
        TriggerOutput(*this, kWiiOutNumber, NewPassId());
    }
}

void CInstWiimote::Connect()
{
    // A connect that waits for its Wiimote is the one this trigger asks for.
    if (m_connected || m_connect.IsBusy())
        return;
    // A lost Wiimote is still listed under its old number; taking it out here lets TakeConnection
    // add it afresh.
    g_connectedWiimotes.Remove(m_wiimote.get());
    m_connect.RequestOrRunAtOnce(GetSynth(), {m_wiimote, m_detaches, false});
}

// Static, and working on a copy of the request, because it runs without a lock and must not reach
// the component's members. The shared pointer keeps the Wiimote alive even if the component is
// destroyed meanwhile.
CInstWiimote::Connection CInstWiimote::ConnectOutside(Connection& asked)
{
    const CSlowStep slow("wiimote connect");
    Connection connection = asked;
    // A Wiimote lost before is let go first.
    connection.wiimote->Disconnect();
    connection.connected = connection.wiimote->Connect();
    // All four LEDs stay lit until ApplyLeds writes a mask from the inputs.
    if (connection.connected)
        connection.wiimote->SetLeds(kAllLeds);
    return connection;
}

void CInstWiimote::TakeConnection(Connection& connection)
{
    if (!connection.connected)
        return;
    // If the connect was asked for at count 2 and a detach has made it 3, the new connection is
    // closed and no output fires.
    if (connection.detaches != m_detaches)
    {
        m_wiimote->Disconnect();
        return;
    }
    if (m_connected)
        return;
    // Set before the inputs are applied, as ApplyLeds and ApplyRumble return at once while it is
    // false.
    m_connected = true;
    m_number = g_connectedWiimotes.Add(m_wiimote.get());
    if (IsInputConnected(*this, kWiiInFirstLed))
        ApplyLeds();
    if (IsInputConnected(*this, kWiiInRumble))
        ApplyRumble();
    TriggerOutput(*this, kWiiOutConnected, NewPassId());
}

void CInstWiimote::ApplyLeds()
{
    // A Wiimote that connects takes the inputs then.
    if (!m_connected)
        return;
    // The four inputs are read under one pass id and sent as one mask: inputs 1 and 3 true give
    // 0x05. A trigger at any of them rewrites all four LEDs.
    int32_t passId = NewPassId();
    uint8_t mask = 0;
    for (int led = 0; led < 4; ++led)
        if (InputBoolean(*this, kWiiInFirstLed + led, passId))
            mask |= static_cast<uint8_t>(1u << led);
    m_wiimote->SetLeds(mask);
}

void CInstWiimote::ApplyRumble()
{
    if (!m_connected)
        return;
    m_wiimote->SetRumble(InputBoolean(*this, kWiiInRumble, NewPassId()));
}

void CInstWiimote::UpdateButtons()
{
    UpdateButtonOutputs(*this, m_wiimote->GetState().buttons, kWiiButtonBits, m_buttons,
                        kWiiOutFirstButton);
}

void CInstWiimote::UpdateMotion()
{
    const platform::WiimoteMotion& motion = m_wiimote->GetState().motion;
    // All five values are stored before the first trigger, so a reader it reaches gets one whole
    // sample.
    m_motion = {motion.pitch, motion.roll, motion.accelerationX, motion.accelerationY,
                motion.accelerationZ};
    TriggerOutputsFresh(*this, kWiiOutFirstMotion, kWiiOutLastMotion);
}
