/*
 * Connects the component to its board and runs the exchange with it on the ticker. A trigger on a
 * Boolean input just changes a bit in the output mask; Tick sends the whole mask together with a
 * request for the inputs, then passes on the values that the device's reader thread has decoded so
 * far. The shared device list lets other components find the channel by number, so the entry has
 * to leave the list before the channel object goes.
 */
#include "hardware/emacsys/InstEmacsys.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>

namespace
{

constexpr int kBoardInConnect = 0;
constexpr int kBoardInFirstOutput = 1;

// Output 0 is the connected flag, 1 to 16 are the digital inputs, 17 to 24 the analog inputs and
// 25 the device number.
constexpr int kBoardOutConnected = 0;
constexpr int kBoardOutFirstDigital = 1;
constexpr int kBoardOutFirstAnalog = 17;
constexpr int kBoardOutDeviceNumber = 25;

} // namespace

CInstEmacsys::CInstEmacsys(CInstCustom* parent, platform::PointF position)
    : CInstIOComponentTickerBase(kTypeId, parent, position)
{
}

CInstEmacsys::~CInstEmacsys()
{
    // The list was given a pointer to m_device, so the entry goes before that member is destroyed.
    LeaveDeviceList();
}

std::string CInstEmacsys::GetName()
{
    return ComponentText(0, "Emacsys");
}

std::string CInstEmacsys::GetHelpText()
{
    return ComponentText(0, "Reads and sets the digital and analog lines of an Emacsys board.");
}

void CInstEmacsys::OnDetach()
{
    CInstIOComponentTickerBase::OnDetach();
    m_outputMask = 0;
    m_device.Close();
    m_deviceNumber = 0;
    m_connected = false;
    LeaveDeviceList();
}

void CInstEmacsys::UpdateOutputs()
{
    TriggerAllOutputs(*this, NewPassId());
}

void CInstEmacsys::L2R_TriggerId(int32_t passId, int index)
{
    if (index == kBoardInConnect)
    {
        Connect();
        return;
    }
    int line = index - kBoardInFirstOutput;
    if (line < 0 || line >= CEmacsysDevice::kDigitalInputs)
        return;
    const auto bit = static_cast<uint16_t>(1u << line);
    if (InputBoolean(*this, index, passId))
        m_outputMask |= bit;
    else
        m_outputMask &= static_cast<uint16_t>(~bit);
}

bool CInstEmacsys::R2L_GetBoolean(int32_t, int index)
{
    if (index == kBoardOutConnected)
        return m_connected;
    int line = index - kBoardOutFirstDigital;
    return line >= 0 && line < CEmacsysDevice::kDigitalInputs && m_digitalInputs[line];
}

int32_t CInstEmacsys::R2L_GetInt(int32_t, int index)
{
    if (index == kBoardOutDeviceNumber)
        return m_deviceNumber;
    int input = index - kBoardOutFirstAnalog;
    return input >= 0 && input < CEmacsysDevice::kAnalogInputs ? m_analogInputs[input] : 0;
}

void CInstEmacsys::Tick()
{
    const bool open = m_device.IsOpen();
    if (open != m_connected)
    {
        // Stored before the trigger, so that a component reading the output in response gets the
        // new state.
        m_connected = open;
        TriggerOutput(*this, kBoardOutConnected, NewPassId());
        if (!open)
            TriggerOutput(*this, kBoardOutDeviceNumber, NewPassId());
    }
    if (open)
    {
        // The GSM component does one poll for each trigger of its device number input, so this
        // line is its clock.
        TriggerOutput(*this, kBoardOutDeviceNumber, NewPassId());
        IoCycle();
    }
}

bool CInstEmacsys::Connect()
{
    // While the library search has no answer nothing is opened; the search is handed a callback
    // that calls Connect again.
    if (m_device.IsOpen() ||
        !m_librarySearch.Answered(GetSynth(), kBoardInConnect, [this] { Connect(); }))
        return m_connected;
    m_device.Close();
    m_device.Start();
    if (m_device.IsOpen())
    {
        m_connected = true;
        // A channel lost before keeps no second place in the list.
        LeaveDeviceList();
        m_deviceNumber = EmacsysDeviceList.Add(&m_device);
        int32_t passId = NewPassId();
        // Picks up inputs that are already true, which need not trigger again after the
        // connection. Bits are added here, not cleared; L2R_TriggerId and OnDetach clear them.
        for (int line = 0; line < CEmacsysDevice::kDigitalInputs; ++line)
            if (InputBoolean(*this, kBoardInFirstOutput + line, passId))
                m_outputMask |= static_cast<uint16_t>(1u << line);
        TriggerOutput(*this, kBoardOutConnected, NewPassId());
    }
    return m_connected;
}

void CInstEmacsys::IoCycle()
{
    // This does not wait for the answer: the loops below read whatever earlier replies have left
    // in the device.
    m_device.RequestIo(m_outputMask);
    for (int line = 0; line < CEmacsysDevice::kDigitalInputs; ++line)
    {
        bool value = m_device.GetDigitalInput(line);
        if (value == m_digitalInputs[line])
            continue;
        m_digitalInputs[line] = value;
        TriggerOutput(*this, kBoardOutFirstDigital + line, NewPassId());
    }
    for (int input = 0; input < CEmacsysDevice::kAnalogInputs; ++input)
    {
        int32_t value = m_device.GetAnalogInput(input);
        if (value == m_analogInputs[input])
            continue;
        m_analogInputs[input] = value;
        TriggerOutput(*this, kBoardOutFirstAnalog + input, NewPassId());
    }
}

void CInstEmacsys::LeaveDeviceList()
{
    EmacsysDeviceList.Remove(&m_device);
}
