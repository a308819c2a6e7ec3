/*
 * Copies the state of a numbered Wiimote's nunchuck into members and triggers the outputs that
 * answer from them. Select does the copying, on a trigger at the number input or when an input is
 * unlinked; nothing here polls, so the values stand until the next selection. The R2L methods do
 * not touch the Wiimote: they answer from the copy that Read takes.
 */
#include "hardware/controllers/InstWiiNunchuck.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/controllers/ConnectedWiimotes.h"
#include "platform/sys/Wiimotes.h"
#include "primitives/gui/InputValues.h"

namespace
{

constexpr int kNunchuckInNumber = 0;
constexpr int kNunchuckOutSelected = 0;
constexpr int kNunchuckOutC = 1;
constexpr int kNunchuckOutZ = 2;
constexpr int kNunchuckOutFirstValue = 3;
constexpr int kNunchuckOutLastValue = 9;

} // namespace

CInstWiiNunchuck::CInstWiiNunchuck(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstWiiNunchuck::GetName()
{
    return ComponentText(0, "Wii Nunchuck");
}

std::string CInstWiiNunchuck::GetHelpText()
{
    return ComponentText(0, "Reads the nunchuck attached to a connected Wiimote.");
}

void CInstWiiNunchuck::OnInputUnlinked(int)
{
    Select();
}

void CInstWiiNunchuck::UpdateOutputs()
{
    TriggerOutputsFresh(*this, 0, kNunchuckOutLastValue);
}

void CInstWiiNunchuck::L2R_TriggerId(int32_t, int index)
{
    if (index == kNunchuckInNumber)
        Select();
}

CInstWiiNunchuck::Shown CInstWiiNunchuck::Read()
{
    return m_painted.Read(GetSynth(), [this] { return Shown{m_selected, m_c, m_z, m_values}; });
}

bool CInstWiiNunchuck::R2L_GetBoolean(int32_t, int index)
{
    const Shown shown = Read();
    switch (index)
    {
    case kNunchuckOutSelected:
        return shown.selected;
    case kNunchuckOutC:
        return shown.c;
    case kNunchuckOutZ:
        return shown.z;
    default:
        return false;
    }
}

float CInstWiiNunchuck::R2L_GetFloat(int32_t, int index)
{
    // Output 5 gives value 2, the pitch. The range is checked before Read, so other indexes answer
    // 0 without taking a copy.
    int value = index - kNunchuckOutFirstValue;
    return value >= 0 && value < static_cast<int>(m_values.size()) ? Read().values[value] : 0.0f;
}

void CInstWiiNunchuck::Select()
{
    // The pointer is used within this call and not kept, so a Wiimote that leaves the list later
    // cannot dangle here.
    platform::IWiimote* wiimote =
        g_connectedWiimotes.Find(InputInt(*this, kNunchuckInNumber, NewPassId()));
    m_selected = wiimote != nullptr;
    TriggerOutput(*this, kNunchuckOutSelected, NewPassId());
    if (wiimote == nullptr)
    {
        // Clears the old readings, so that none outlive the selection, and fires outputs 1 to 9
        // whether or not they changed.
        m_c = m_z = false;
        m_values = {};
        TriggerOutputsFresh(*this, kNunchuckOutC, kNunchuckOutLastValue);
        return;
    }
    const platform::NunchuckState& nunchuck = wiimote->GetState().nunchuck;
    // The buttons fire on a change only, while the selected output and the seven values fire at
    // each selection.
    if (nunchuck.c != m_c)
    {
        m_c = nunchuck.c;
        TriggerOutput(*this, kNunchuckOutC, NewPassId());
    }
    if (nunchuck.z != m_z)
    {
        m_z = nunchuck.z;
        TriggerOutput(*this, kNunchuckOutZ, NewPassId());
    }
    const platform::WiimoteMotion& motion = nunchuck.motion;
    m_values = {nunchuck.joystickX,   nunchuck.joystickY,   motion.pitch,        motion.roll,
                motion.accelerationX, motion.accelerationY, motion.accelerationZ};
    TriggerOutputsFresh(*this, kNunchuckOutFirstValue, kNunchuckOutLastValue);
}
