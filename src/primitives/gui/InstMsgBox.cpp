#include "primitives/gui/InstMsgBox.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "platform/Log.h"
#include "primitives/gui/InputValues.h"

CInstMsgBox::CInstMsgBox(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_result(platform::kIdOk)
{
}

std::string CInstMsgBox::GetName()
{
    return ComponentText(23597, "Message Box");
}

std::string CInstMsgBox::GetHelpText()
{
    return ComponentText(23596, "Shows a message box and outputs whether it was accepted.");
}

bool CInstMsgBox::IsInputLinked(int)
{
    return false;
}

unsigned CInstMsgBox::BoxType(int32_t buttonKind, int32_t iconKind)
{
    unsigned type = buttonKind == 1   ? platform::kMbOkCancel
                    : buttonKind == 2 ? platform::kMbYesNo
                                      : platform::kMbOk;
    constexpr unsigned kIcons[] = {platform::kMbIconInformation, platform::kMbIconQuestion,
                                   platform::kMbIconWarning, platform::kMbIconError};
    if (iconKind >= 1 && iconKind <= 4)
        type |= kIcons[iconKind - 1];
    return type;
}

void CInstMsgBox::L2R_TriggerId(int32_t passId, int index)
{
    CSynth* synth = GetSynth();
    if (index != 0 || synth == nullptr)
        return;
    const std::string text = InputString(*this, 1, NewPassId());
    std::string caption = InputString(*this, 2, NewPassId());
    const int32_t iconKind = InputInt(*this, 3, passId);
    const int32_t buttonKind = InputInt(*this, 4, passId);
    if (caption.empty() && !IsInputConnected(*this, 2))
        caption = GetProductName();
    // The box belongs to the engine's window and stays above it (and above the host's window
    // that holds it, in the plug-in).
    if (synth->m_schematicWnd != nullptr)
        m_result = platform::MessageBox(text, caption, BoxType(buttonKind, iconKind),
                                        synth->m_schematicWnd->GetHandle());
    TriggerOutput(*this, 0, passId);
}

bool CInstMsgBox::R2L_GetBoolean(int32_t, int)
{
    return m_result == platform::kIdOk || m_result == platform::kIdYes;
}
