/*
 * Turns a trigger into a question for the user and keeps the answer as a Boolean for readers. A
 * trigger on input 0 collects text, caption, icon and buttons, hands them to m_ask and returns;
 * the second callback stores the answer later and fires output 0. Reading the Boolean only looks
 * at the stored answer and does not wait for a box.
 */
#include "primitives/gui/InstMsgBox.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "platform/Log.h"
#include "primitives/gui/InputValues.h"

CInstMsgBox::CInstMsgBox(CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(kTypeId, parent, position), m_result(platform::kIdOk)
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
    // Kinds count from 1: kind 3 takes kIcons[2], the warning, while 0 or 5 adds no icon.
    if (iconKind >= 1 && iconKind <= 4)
        type |= kIcons[iconKind - 1];
    return type;
}

void CInstMsgBox::L2R_TriggerId(int32_t passId, int index)
{
    CSynth* synth = GetSynth();
    if (index != 0 || synth == nullptr || DeferToGuiThread(index))
        return;
    // The holder of the GUI lock reads the inputs and the window, which the lock guards.
    const std::string text = InputString(*this, 1, NewPassId());
    std::string caption = InputString(*this, 2, NewPassId());
    const int32_t iconKind = InputInt(*this, 3, passId);
    const int32_t buttonKind = InputInt(*this, 4, passId);
    // A connected input that answers an empty caption keeps it empty.
    if (caption.empty() && !IsInputConnected(*this, 2))
        caption = GetProductName();
    // With no window to own it no box appears: the output fires at once and m_result keeps its
    // earlier answer.
    if (synth->m_schematicWnd == nullptr)
    {
        TriggerOutput(*this, 0, passId);
        return;
    }
    // The box belongs to the engine's window and stays above it (and above the host's window
    // that holds it, in the plug-in).
    const platform::WindowHandle owner = synth->m_schematicWnd->GetHandle();
    const unsigned type = BoxType(buttonKind, iconKind);
    // The values are captured by copy because the box outlives this call.
    m_ask.Ask<int>([text, caption, type, owner]
                   { return platform::MessageBox(text, caption, type, owner); },
                   [this](const int& answer)
                   {
                       // Stored before the trigger, so a reader that pulls the Boolean during that
                       // pass gets the new answer.
                       m_result = answer;
                       TriggerOutput(*this, 0, NewPassId());
                   });
}

bool CInstMsgBox::R2L_GetBoolean(int32_t, int)
{
    return m_result == platform::kIdOk || m_result == platform::kIdYes;
}
