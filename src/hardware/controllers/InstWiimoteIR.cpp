/*
 * Copies the four infra-red dots of a numbered Wiimote into members and triggers the outputs of
 * the dots concerned. Select does this on a trigger at the number input or when an input is
 * unlinked, and nothing polls in between. The R2L methods turn an output index back into a dot and
 * a field and answer from a copy taken by Read.
 */
#include "hardware/controllers/InstWiimoteIR.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/controllers/ConnectedWiimotes.h"
#include "platform/sys/Wiimotes.h"
#include "primitives/gui/InputValues.h"

namespace
{

constexpr int kIrInNumber = 0;
constexpr int kIrOutSelected = 0;
// Dot d has its visible, x and y outputs at 3d + 1, 3d + 2 and 3d + 3.
constexpr int kOutputsPerDot = 3;
constexpr int kIrOutLast = CInstWiimoteIR::kDotCount * kOutputsPerDot;

int FirstOutputOfDot(int dot)
{
    return kOutputsPerDot * dot + 1;
}

} // namespace

CInstWiimoteIR::CInstWiimoteIR(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstWiimoteIR::GetName()
{
    return ComponentText(0, "Wiimote IR");
}

std::string CInstWiimoteIR::GetHelpText()
{
    return ComponentText(0, "Reads the infra-red dots that a connected Wiimote sees.");
}

void CInstWiimoteIR::OnInputUnlinked(int)
{
    Select();
}

void CInstWiimoteIR::UpdateOutputs()
{
    TriggerOutputsFresh(*this, 0, kIrOutLast);
}

void CInstWiimoteIR::L2R_TriggerId(int32_t, int index)
{
    if (index == kIrInNumber)
        Select();
}

CInstWiimoteIR::Shown CInstWiimoteIR::Read()
{
    return m_painted.Read(GetSynth(), [this] { return Shown{m_selected, m_dots}; });
}

bool CInstWiimoteIR::R2L_GetBoolean(int32_t, int index)
{
    const Shown shown = Read();
    if (index == kIrOutSelected)
        return shown.selected;
    // Index 4 gives dot 1 with remainder 0, its visible output. The range test below comes before
    // the array access, so an index past 12 reads no dot.
    int dot = (index - 1) / kOutputsPerDot;
    return index > 0 && index <= kIrOutLast && (index - 1) % kOutputsPerDot == 0 &&
           shown.dots[dot].visible;
}

float CInstWiimoteIR::R2L_GetFloat(int32_t, int index)
{
    if (index <= 0 || index > kIrOutLast)
        return 0;
    const Dot dot = Read().dots[(index - 1) / kOutputsPerDot];
    // Index 6 gives dot 1 with remainder 2, so its y. Remainder 0 is the Boolean visible output,
    // which has no float.
    switch ((index - 1) % kOutputsPerDot)
    {
    case 1:
        return dot.x;
    case 2:
        return dot.y;
    default:
        return 0;
    }
}

void CInstWiimoteIR::Select()
{
    platform::IWiimote* wiimote =
        g_connectedWiimotes.Find(InputInt(*this, kIrInNumber, NewPassId()));
    m_selected = wiimote != nullptr;
    std::array<bool, kDotCount> wasVisible{};
    for (int dot = 0; dot < kDotCount; ++dot)
    {
        // Kept before the dot is overwritten, to tell below which dots have just vanished.
        wasVisible[dot] = m_dots[dot].visible;
        m_dots[dot] = {};
        if (wiimote != nullptr)
        {
            const platform::WiimoteDot& seen = wiimote->GetState().dots[dot];
            m_dots[dot] = {seen.visible, seen.x, seen.y};
        }
    }
    TriggerOutput(*this, kIrOutSelected, NewPassId());
    // Runs after all dots are stored. A dot seen now, or seen before and gone, fires its three
    // outputs; one unseen both times stays quiet.
    for (int dot = 0; dot < kDotCount; ++dot)
        if (m_dots[dot].visible || m_dots[dot].visible != wasVisible[dot])
            TriggerOutputsFresh(*this, FirstOutputOfDot(dot), FirstOutputOfDot(dot) + 2);
}
