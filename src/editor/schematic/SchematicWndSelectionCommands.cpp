// CSchematicWnd: the commands that act on the selection (the quick-action strip's actions and
// the Delete key), the strip's hover and click, and the records of finished component edits.

#include "editor/schematic/SchematicWnd.h"

#include "dsp/InstStreamCode.h"
#include "editor/schematic/EditFinishedNotify.h"
#include "editor/schematic/SchematicToolbox.h"
#include "editor/schematic/widgets/ToolTip.h"
#include "editor/support/undo/SchematicItemActions.h"
#include "editor/support/undo/SchematicPropertyActions.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "platform/ProcessState.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <cmath>

namespace
{

enum QuickAction
{
    kActionDelete = 0,
    kActionSetName = 1,
    kActionMoveIntoModule = 2,
    kActionMakeModule = 3,
    kActionLinkSelected = 4,
    kActionAddToToolbox = 5,
    kActionEnableProperty = 6,
    kActionToggleFrontPanel = 7,
    kActionToggleMinimize = 8,
    kActionToggleShowInParent = 9,
    kActionToggleEditPanel = 10,
    kActionCreateVst = 11,
    kActionCreateStandalone = 12,
    kActionFocusMode = 13,
};

// A button's rectangle grown by the whole part of (zoom / 8 + 0.5) and a pixel on every side.
platform::RectF Widened(const platform::RectF& rect, float zoom)
{
    return InflateRectF(rect, std::floor(zoom / 8 + 0.5f) + 1);
}

} // namespace

// The commands ------------------------------------------------------------------------------------

void CSchematicWnd::DeleteSelection()
{
    // With nothing selected no delete action is made: it would record an undo step "Delete
    // Items" that changes nothing and rebuild the audio code for nothing.
    if (!IsEditingAllowed() || !DeleteSelectionAsAction())
        return;
    // The hovered connector or link may have gone with the items; the whole view is repainted
    // below, so the hover's areas need no repaint of their own.
    ForgetHover();
    RedrawAll(false);
    m_canvas.RefreshSidePanels(0, true);
    RedrawToolboxList();
}

void CSchematicWnd::RenameSelection()
{
    if (!IsEditingAllowed() || m_canvas.GetSelection().empty())
        return;
    SetNameTarget(m_canvas.GetSelection().front(), -1);
    BeginRename();
}

void CSchematicWnd::MakeModuleFromSelection()
{
    if (!IsEditingAllowed() || m_canvas.GetSelection().empty())
        return;
    m_autoLinks.Cancel();
    RunAction(std::make_unique<CSchematicActionMakeModule>(&m_canvas));
    RedrawAll(false);
}

void CSchematicWnd::ToggleProperty()
{
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (!IsEditingAllowed() || selection.size() != 1)
        return;
    const CInstHandle item = selection.front();
    if (item.IsModule())
    {
        const bool state = item.HasAutoProperties();
        RunAction(std::make_unique<CSchematicActionChangePropertyPanelState>(&m_canvas, item, state,
                                                                             !state));
    }
    else
        RunAction(std::make_unique<CSchematicActionMakeProperty>(&m_canvas, item));
    RedrawAll(false);
    m_canvas.RefreshSidePanels(0, true);
}

void CSchematicWnd::ToggleFrontPanel()
{
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (!IsEditingAllowed() || selection.size() != 1)
        return;
    const CInstHandle item = selection.front();
    const bool state = item.HasAutoGui();
    RunAction(
        std::make_unique<CSchematicActionChangeFrontPanelState>(&m_canvas, item, state, !state));
    RedrawAll(false);
    m_canvas.RefreshSidePanels(0, true);
}

void CSchematicWnd::ToggleMinimize()
{
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (!IsEditingAllowed() || selection.empty())
        return;
    const CInstHandle item = selection.front();
    if (!item.IsModule() || !item.HasPanelGuis())
        return;
    item.TogglePanelView();
    RedrawAll(false);
}

void CSchematicWnd::ToggleShowInParent()
{
    if (!IsEditingAllowed())
        return;
    m_canvas.ToggleShowInParentOfSelection();
    RedrawSelection();
}

void CSchematicWnd::ToggleEditPanel()
{
    if (!IsEditingAllowed())
        return;
    m_canvas.ToggleEditPanelOfSelection();
    RedrawSelection();
}

void CSchematicWnd::CreateStandalone()
{
    if (!platform::GetProcessState().exeTemplateAvailable.load(std::memory_order_relaxed))
        return;
    const std::vector<CInstHandle>& selection = m_canvas.GetSelection();
    if (selection.size() != 1 || !selection.front().IsModule())
        return;
    static_cast<CInstCustom*>(selection.front().Get())->ExportAsExecutable();
}

void CSchematicWnd::ChangeComponentData(CInst* component, std::unique_ptr<CStateData> newData)
{
    if (component == nullptr || newData == nullptr)
        return;
    // Without the old state the step could not be undone: no step then.
    std::unique_ptr<CStateData> oldData(component->GetData());
    if (oldData == nullptr)
        return;
    // The new data reaches running state under the audio lock; a code component's new text
    // needs the audio code rebuilt.
    const int16_t typeId = component->GetTypeId();
    const bool audioRebuild = typeId == kTypeIdAsmCode || typeId == kTypeIdDspCode;
    {
        AudioEngineGuard lock;
        RecordDataChange(component, std::move(oldData), std::move(newData), audioRebuild);
    }
    RedrawAll(false);
    m_canvas.RefreshSidePanels(0, true);
}

void CSchematicWnd::RecordDataChange(CInst* component, std::unique_ptr<CStateData> oldState,
                                     std::unique_ptr<CStateData> newState, bool audioRebuild)
{
    RunAction(std::make_unique<CSchematicActionChangeData>(
        &m_canvas, CInstHandle(component), std::move(oldState), std::move(newState), audioRebuild));
}

// The quick-action strip --------------------------------------------------------------------------

void CSchematicWnd::UpdateQuickActionHover(platform::PointF view)
{
    if (!IsEditingAllowed())
        return;
    const float zoom = m_canvas.GetZoom();
    const bool leftAlt = platform::WindowSystem::Get().IsKeyDown(platform::kVkLMenu);
    const int index = m_mouseMode == kModeIdle && !leftAlt ? m_canvas.HitTestStrip(view) : -1;
    const int previous = m_quickActionIndex;
    if (index == previous)
        return;
    const platform::RectF oldButton =
        previous >= 0 ? m_canvas.ContentRectToClient(m_canvas.GetStripButtonRect(previous))
                      : platform::RectF{};
    m_quickActionIndex = index;
    if (index == -1)
    {
        // The links "Link Selected" shows, or is about to make, go with the pointer.
        if (m_autoLinks.IsShown())
            m_autoLinks.Cancel();
        RebuildBackBufferOutsideHold();
        RedrawArea(UnionRectF(GetSelectionRect(), m_autoLinks.GetBounds()), 0);
        RedrawArea(Widened(oldButton, zoom), 0);
        return;
    }
    const int action = m_canvas.GetQuickActionAt(index);
    const size_t before = m_autoLinks.GetCandidates().size();
    bool countChanged = false;
    if (action == kActionLinkSelected)
        countChanged = m_autoLinks.PreviewLinkSelected();
    else if (m_autoLinks.IsShown())
    {
        m_autoLinks.Cancel();
        countChanged = before != 0;
    }
    const platform::RectF newButton =
        m_canvas.ContentRectToClient(m_canvas.GetStripButtonRect(index));
    const bool toolboxButton =
        action == kActionAddToToolbox ||
        (previous >= 0 && m_canvas.GetQuickActionAt(previous) == kActionAddToToolbox);
    if (countChanged || toolboxButton)
        RedrawArea(UnionRectF(GetSelectionRect(), m_autoLinks.GetBounds()), 0);
    else
        RedrawArea(Widened(previous >= 0 ? UnionRectF(oldButton, newButton) : newButton, zoom), 0);
}

bool CSchematicWnd::RunQuickAction(int index)
{
    const int action = m_canvas.GetQuickActionAt(index);
    if (action == -1)
        return false;
    const bool pendingLinks = m_autoLinks.IsShown() && !m_autoLinks.GetCandidates().empty();
    if (!pendingLinks && action != kActionToggleShowInParent && action != kActionToggleEditPanel)
        m_quickActionIndex = -1;
    if (!IsEditingAllowed())
        return false;
    switch (action)
    {
    case kActionDelete:
        DeleteSelection();
        break;
    case kActionSetName:
        RedrawAll(false);
        RenameSelection();
        break;
    case kActionMoveIntoModule:
        EnterSelectedModule();
        break;
    case kActionMakeModule:
        MakeModuleFromSelection();
        break;
    case kActionLinkSelected:
        m_autoLinks.StartLinkSelected();
        break;
    case kActionAddToToolbox:
        if (m_toolbox != nullptr)
            m_toolbox->AddModulesFromSelection(m_canvas.GetSelection());
        break;
    case kActionEnableProperty:
        ToggleProperty();
        break;
    case kActionToggleFrontPanel:
        ToggleFrontPanel();
        break;
    case kActionToggleMinimize:
        ToggleMinimize();
        break;
    case kActionToggleShowInParent:
        ToggleShowInParent();
        break;
    case kActionToggleEditPanel:
        ToggleEditPanel();
        break;
    case kActionCreateVst:
        m_canvas.ExportSelectedModule();
        break;
    case kActionCreateStandalone:
        CreateStandalone();
        break;
    case kActionFocusMode:
        SendCommandToMainWindow(kCommandFocusMode);
        break;
    default:
        break;
    }
    return true;
}

// Finished component edits ------------------------------------------------------------------------

bool SendEditFinished(CSchematicWnd* window, uint32_t id,
                      std::unique_ptr<CEditFinishedNotify> record)
{
    if (window == nullptr)
        return false;
    window->Notify(id, std::move(record));
    return true;
}

intptr_t CSchematicWnd::OnNotify(uint32_t controlId,
                                 std::unique_ptr<platform::NotifyPayload>& payload)
{
    // The tip is about to show over the view: the buffers take in what was painted straight
    // onto the screen, so that the view repainted around the tip is up to date. The view is
    // rendered at the next paint, outside this pass.
    if (controlId == CToolTip::kNotifyShowing)
    {
        RebuildBackBufferAtPaint();
        return 1;
    }
    if (controlId != CEditFinishedNotify::kInPlaceEdit &&
        controlId != CEditFinishedNotify::kCodeEditor)
        return platform::Window::OnNotify(controlId, payload);
    auto* record = dynamic_cast<CEditFinishedNotify*>(payload.get());
    if (record != nullptr)
        OnEditFinishedNotify(controlId, *record);
    return 1;
}

void CSchematicWnd::OnEditFinishedNotify(uint32_t id, CEditFinishedNotify& record)
{
    CInst* component = record.component;
    const bool changed = component != nullptr && record.before != nullptr &&
                         record.after != nullptr && !record.before->IsSameState(*record.after);
    if (id == CEditFinishedNotify::kCodeEditor)
    {
        RebuildBackBufferAtPaint();
        if (changed)
        {
            // The change reaches running code or script state; the editor's re-press byte asks
            // for the audio code to be rebuilt with it.
            AudioEngineGuard lock;
            RecordDataChange(component, std::move(record.before), std::move(record.after),
                             record.rePress != 0);
        }
        record.before.reset();
        record.after.reset();
        m_canvas.RefreshSidePanels(0, true);
        return;
    }
    if (changed)
        RecordDataChange(component, std::move(record.before), std::move(record.after),
                         record.audioRebuild != 0);
    const bool engineCapture = m_engine != nullptr && !m_engine->m_mouseCaptures.empty();
    if (record.moveNext != 0)
    {
        RebuildBackBufferAtPaint();
        if (!engineCapture)
            m_captureHolder = CInstHandle();
        if (platform::IsKeyDown(platform::kVkShift))
            m_canvas.SelectPreviousEdit(CInstHandle(component));
        else
            m_canvas.SelectNextEdit(CInstHandle(component));
    }
    else if (record.rePress != 0)
    {
        if (!engineCapture)
            m_captureHolder = CInstHandle();
        // The edit painted onto the screen: the whole view is rendered once, with the audio
        // mutex given up, by the press's own gesture (a move, a band, the properties box), or
        // at the next paint when the press renders none.
        m_fullRepaint = true;
        OnLButtonDown(0, ScreenToClient(platform::WindowSystem::Get().GetCursorPos()));
        m_leftDown = false;
        if (m_fullRepaint)
            RebuildBackBufferAtPaint();
    }
    else
        RebuildBackBufferAtPaint();
    m_canvas.RefreshSidePanels(0, true);
}
