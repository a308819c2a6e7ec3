/*
 * Reads a game controller on every tick and fires the outputs whose values differ from the poll
 * before. Opening can take long, so it is split: L2R_TriggerId makes the request, OpenOutside
 * carries it out away from the pass, and TakeOpening brings the answer back. The change counter
 * ties the ends together; it rises with each accepted request and on detach, so a late answer is
 * known as outdated and its device closed. Questions at the outputs are answered from the stored
 * state and do not touch the device.
 */
#include "primitives/system/InstDirectInputJoystick.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverGroups.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int kJoystickInDevice = 0;
constexpr int kJoystickInOpen = 1;
constexpr int kJoystickOutOpen = 0;
constexpr int kJoystickOutButtons = 1;
// Outputs 2 to 9 are the axes and sliders, 10 to 13 the hats.
constexpr int kJoystickOutFirstValue = 2;
constexpr int kJoystickOutFirstHat = 10;
constexpr int kJoystickOutLast = 13;
constexpr int kJoystickValueCount = kJoystickOutLast - kJoystickOutFirstValue + 1;
constexpr uint32_t kFullCircle = 36000;

// The 32-bit value of output 2 + value: lX to lRz, the two sliders, the four hats.
uint32_t JoystickValue(const DirectInputJoystickState& state, int value)
{
    // Word 8 has to be the first hat, because the outputs are numbered by word: output 10 is value
    // 8 and reads the four bytes at offset 32.
    static_assert(offsetof(DirectInputJoystickState, pov) == 4 * 8);
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(&state) + 4 * value, sizeof(word));
    return word;
}

} // namespace

CInstDirectInputJoystick::CInstDirectInputJoystick(CInstCustom* parent, platform::PointF position)
    : CInstTicker10(kTypeId, parent, position),
      m_opening(&OpenOutside, [this](Opening& opening) { TakeOpening(opening); })
{
    RegisterForUpdateAfterLoad();
}

std::string CInstDirectInputJoystick::GetName()
{
    return ComponentText(26430, "Joystick");
}

std::string CInstDirectInputJoystick::GetHelpText()
{
    return ComponentText(26431, "Reads the axes, hats and buttons of a game controller.");
}

void CInstDirectInputJoystick::OnDetach()
{
    // An open asked for before closes again when it is done.
    ++m_changes;
    CloseDevice();
    CInstTicker10::OnDetach();
}

void CInstDirectInputJoystick::CloseDevice()
{
    // While an open is under way the close is queued outside the pass as well, so the pass does
    // not wait for the device. The lambda holds its own reference, which keeps the device alive if
    // this component goes first.
    if (m_opening.IsBusy() && !SlowWorkRunsAtOnce(GetSynth()))
        platform::GuiThread::Get().PostOutsidePass([device = m_device] { device->Close(); });
    else
        m_device->Close();
}

void CInstDirectInputJoystick::UpdateOutputs()
{
    TriggerOutputsFresh(*this, 0, kJoystickOutLast);
}

uint32_t CInstDirectInputJoystick::GetRequiredDllGroups()
{
    return kDllGroupGameControllers;
}

bool CInstDirectInputJoystick::IsInputLinked(int)
{
    return false;
}

void CInstDirectInputJoystick::L2R_TriggerId(int32_t, int index)
{
    // Input 0 does nothing by itself; a new identifier is read at the next open.
    if (index != kJoystickInOpen || m_handOver.Defer(*this, index))
        return;
    const bool open = InputBoolean(*this, kJoystickInOpen, NewPassId());
    // Compared with the wanted state because m_open is still false while an open is pending; a
    // second true would otherwise ask again.
    if (open == m_wanted)
        return;
    m_wanted = open;
    ++m_changes;
    if (open)
    {
        const std::string text = InputString(*this, kJoystickInDevice, NewPassId());
        Opening opening{m_device, std::nullopt, m_changes, false};
        platform::Guid instance;
        if (text.empty() || StringToGuid(text, instance))
        {
            if (!text.empty())
                opening.instance = instance;
            // Output 0 does not fire here but in TakeOpening, once the result is known. A close or
            // an unreadable identifier has nothing to wait for and fires below.
            m_opening.RequestOrRunAtOnce(GetSynth(), std::move(opening));
            return;
        }
        // An identifier that reads as none opens nothing.
        m_wanted = false;
    }
    else
    {
        m_open = false;
        CloseDevice();
    }
    TriggerOutput(*this, kJoystickOutOpen, NewPassId());
}

// Static, so it works on the request alone and not on the component, which may change meanwhile.
CInstDirectInputJoystick::Opening CInstDirectInputJoystick::OpenOutside(Opening& asked)
{
    const CSlowStep slow("joystick open");
    Opening opening = asked;
    opening.opened = opening.device->Open(opening.instance ? &*opening.instance : nullptr);
    return opening;
}

void CInstDirectInputJoystick::TakeOpening(Opening& opening)
{
    // If an open is request 1 and a close during the wait makes the counter 2, the answer still
    // carries 1 and is turned away.
    if (opening.changes != m_changes)
    {
        // Closed (or asked again) since: what it opened goes.
        if (opening.opened)
            m_device->Close();
        return;
    }
    m_open = opening.opened;
    // A joystick that did not open is asked for again by the next true.
    m_wanted = m_open;
    TriggerOutput(*this, kJoystickOutOpen, NewPassId());
}

bool CInstDirectInputJoystick::R2L_GetBoolean(int32_t, int index)
{
    return index == kJoystickOutOpen && m_open;
}

CInst::IntArray* CInstDirectInputJoystick::R2L_GetIntArray(int32_t, int index)
{
    return index == kJoystickOutButtons ? &m_buttons : nullptr;
}

float CInstDirectInputJoystick::R2L_GetFloat(int32_t, int index)
{
    if (!m_open || index < kJoystickOutFirstValue || index > kJoystickOutLast)
        return 0;
    const uint32_t value = JoystickValue(m_state, index - kJoystickOutFirstValue);
    // Hats count in hundredths of a degree: 9000 gives 90. A centred hat reports a value beyond
    // the circle and gives -1.
    if (index >= kJoystickOutFirstHat)
        return value < kFullCircle ? static_cast<float>(value) / 100.0f : -1.0f;
    // The axis range 0 to 65535 as -1 to 1, the centre 32767 at 0.
    const float axis = static_cast<float>(static_cast<int32_t>(value)) / 32767.0f - 1.0f;
    // The top value 65535 comes out just above 1, hence the clamp.
    return std::clamp(axis, -1.0f, 1.0f);
}

void CInstDirectInputJoystick::Tick()
{
    if (m_open)
        Poll();
}

void CInstDirectInputJoystick::Poll()
{
    const DirectInputJoystickState* state = m_device->Poll();
    // Without a new state the last values stay and nothing fires.
    if (state == nullptr)
        return;
    const DirectInputJoystickState previous = m_state;
    // Replaced before the first trigger, so a receiver that asks back at once reads the new
    // values.
    m_state = *state;
    const int32_t passId = NewPassId();
    for (int value = 0; value < kJoystickValueCount; ++value)
        if (JoystickValue(m_state, value) != JoystickValue(previous, value))
            TriggerOutput(*this, kJoystickOutFirstValue + value, passId);
    IntArray buttons(kButtonCount);
    // The high bit of a button's byte means pressed: 0x80 becomes 1.
    for (int button = 0; button < kButtonCount; ++button)
        buttons[button] = m_state.button[button] >> 7;
    if (buttons != m_buttons)
    {
        m_buttons = std::move(buttons);
        TriggerOutput(*this, kJoystickOutButtons, passId);
    }
}
