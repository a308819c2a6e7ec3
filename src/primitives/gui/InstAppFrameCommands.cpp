/*
 * Turns a trigger on the zoom or full-screen component into a notification for the main window.
 * Both go through one helper, which drops the request unless there is an engine with a schematic
 * window and a main window that exists. The zoom step is pulled from its input only when the
 * trigger arrives, so a changed step does nothing by itself.
 */
#include "primitives/gui/InstAppFrameCommands.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/MainWindow.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InputValues.h"

#include <iterator>

namespace
{

// The position in this table is the step number the user feeds in, so reordering entries changes
// what existing schematics do.
constexpr float kZoomSteps[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

// Sends the notification to the main window in run mode 0, when the engine shows its
// schematic window; nothing otherwise.
void NotifyMainWindow(CInst& component, uint32_t controlId, float factor)
{
    CSynth* synth = component.GetSynth();
    platform::Window* main = GetMainWindow();
    // The synth is tested before its schematic window is read, and both before the handle is taken
    // below.
    if (GetRunMode() != 0 || synth == nullptr || synth->m_schematicWnd == nullptr ||
        main == nullptr || !main->Exists())
        return;
    auto notify = std::make_unique<CAppFrameNotify>();
    notify->window = synth->m_schematicWnd->GetHandle();
    notify->factor = factor;
    // The payload's ownership moves into the call, so it must be filled in before this.
    platform::WindowSystem::Get().SendNotify(main->GetHandle(), controlId, std::move(notify));
}

} // namespace

CInstExeZoom::CInstExeZoom(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstExeZoom::GetName()
{
    return ComponentText(21655, "Zoom");
}

std::string CInstExeZoom::GetHelpText()
{
    return ComponentText(21654, "Zooms the schematic of the application's main window.");
}

float CInstExeZoom::ZoomFactor(int32_t step)
{
    // Step 3 gives 1.0; steps -1 and 7 both give 0, which the trigger still sends.
    return step >= 0 && size_t(step) < std::size(kZoomSteps) ? kZoomSteps[step] : 0.0f;
}

void CInstExeZoom::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1 || GetSynth() == nullptr)
        return;
    NotifyMainWindow(*this, CAppFrameNotify::kZoomId, ZoomFactor(InputInt(*this, 0, passId)));
}

CInstFullScreen::CInstFullScreen(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstFullScreen::GetName()
{
    return ComponentText(22140, "Full Screen");
}

std::string CInstFullScreen::GetHelpText()
{
    return ComponentText(22139, "Shows the application's main window full screen.");
}

void CInstFullScreen::L2R_TriggerId(int32_t, int)
{
    // Any input triggers this one, as the index is ignored.
    if (GetSynth() != nullptr)
        NotifyMainWindow(*this, CAppFrameNotify::kFullScreenId, 0);
}

CInstFocusMode::CInstFocusMode(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstFocusMode::GetName()
{
    return ComponentText(22105, "Focus Mode");
}

std::string CInstFocusMode::GetHelpText()
{
    return ComponentText(22104, "Closes the application's main window in focus mode.");
}

bool CInstFocusMode::IsInputLinked(int)
{
    return false;
}
