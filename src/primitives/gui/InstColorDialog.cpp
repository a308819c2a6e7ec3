/*
 * Asks the user for a colour on a trigger and keeps the red, green and blue of the answer in
 * m_rgb. The trigger reads its inputs and queues the question; Answer runs later, stores a choice
 * through ApplyStateChange and fires output 1, or fires output 2 on cancel. Alpha is not stored:
 * R2L_GetColor adds it from input 1 on each pull.
 */
#include "primitives/gui/InstColorDialog.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "graph/StateChange.h"
#include "platform/Archive.h"
#include "platform/ui/CommonDialogs.h"
#include "primitives/gui/InputValues.h"

CInstColorDialog::CInstColorDialog(CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(kTypeId, parent, position)
{
}

std::string CInstColorDialog::GetName()
{
    return ComponentText(21172, "Colour Dialog");
}

std::string CInstColorDialog::GetHelpText()
{
    return ComponentText(21173, "Opens the colour chooser when triggered and outputs the "
                                "chosen colour.");
}

void CInstColorDialog::Load(platform::Archive& archive, int)
{
    // Separate statements fix the order of the reads, which must match the order in Save: 0x336699
    // is stored as 0x33, 0x66, 0x99.
    const uint32_t red = archive.Get<uint8_t>();
    const uint32_t green = archive.Get<uint8_t>();
    const uint32_t blue = archive.Get<uint8_t>();
    m_rgb = red << 16 | green << 8 | blue;
}

void CInstColorDialog::Save(platform::Archive& archive)
{
    archive << static_cast<uint8_t>(m_rgb >> 16) << static_cast<uint8_t>(m_rgb >> 8)
            << static_cast<uint8_t>(m_rgb);
}

bool CInstColorDialog::IsInputLinked(int)
{
    return false;
}

void CInstColorDialog::L2R_TriggerId(int32_t passId, int index)
{
    // The index is tested first, so triggers on the other inputs are neither deferred nor
    // answered. A deferred trigger stops here and comes in again on the GUI thread.
    if (index != 0 || DeferToGuiThread(index))
        return;
    // Colour and owner window are read now and copied into the question, which therefore does not
    // touch the component while the chooser shows.
    const uint32_t initial = InputColour(*this, 2, passId, 0xFF000000u);
    CSynth* synth = GetSynth();
    platform::WindowHandle owner = 0;
    if (synth != nullptr && synth->m_schematicWnd != nullptr)
        owner = synth->m_schematicWnd->GetHandle();
    m_ask.Ask<std::optional<uint32_t>>(
        [initial, owner] { return platform::ShowColourDialog(initial | 0xFF000000u, owner); },
        [this](const std::optional<uint32_t>& chosen) { Answer(chosen); });
}

void CInstColorDialog::Answer(const std::optional<uint32_t>& chosen)
{
    // On cancel the stored colour stays as it was, and only output 2 fires.
    if (!chosen)
    {
        TriggerOutput(*this, 2, NewPassId());
        return;
    }
    // Stored before output 1 fires, so that a receiver pulling in answer to it gets the new
    // colour. The state data drops the top byte of the choice.
    ApplyStateChange(*this, std::make_unique<CColorDialogStateData>(*chosen));
    TriggerOutput(*this, 1, NewPassId());
    if (CSynth* synth = GetSynth())
        synth->RequestRedraw(nullptr, nullptr, false);
}

platform::Color* CInstColorDialog::R2L_GetColor(int32_t passId, int)
{
    // An unlinked alpha input means opaque, while a linked one that gives 0 means fully
    // transparent, hence the test for a connection.
    uint32_t alpha = 0xFF;
    if (IsInputConnected(*this, 1))
        alpha = static_cast<uint32_t>(InputInt(*this, 1, passId)) & 0xFF;
    platform::Color answer(alpha << 24 | m_rgb);
    return m_answers.Keep(GetSynth(), answer);
}

void CInstColorDialog::SetData(CStateData* stateData)
{
    auto* data = dynamic_cast<CColorDialogStateData*>(stateData);
    if (data == nullptr)
        return;
    m_rgb = data->m_rgb;
    TriggerOutput(*this, 0, NewPassId());
}

CStateData* CInstColorDialog::GetData()
{
    return new CColorDialogStateData(m_rgb);
}
