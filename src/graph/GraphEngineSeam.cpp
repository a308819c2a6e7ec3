/*
 * Answers the engine's requests about the component graph by handing each one to the component,
 * connector or module passed in. The class declares no fields, so the objects it is given hold the
 * state. Many calls accept a null pointer and then do nothing or return a neutral value, while the
 * preset and voices-to-poly calls need a real object. Requests that travel along links carry a
 * pass id, which comes from the caller or is drawn fresh here. The engine gets its one shared
 * instance from GetComponentGraphSeam.
 */
#include "graph/GraphEngineSeam.h"

#include "engine/AudioEngineLock.h"
#include "engine/InstPresetManager.h"
#include "engine/StagedBuild.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorListLock.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"
#include "hardware/ExternalDllComponent.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "script/ScriptComponent.h"
#include "streams/InstMidiVst.h"
#include "streams/InstStreamVstInput.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/InstVoicesToPoly.h"

CSynth* GraphEngineSeam::GetEngine(CInst* component)
{
    return component != nullptr ? component->GetSynth() : nullptr;
}

int32_t GraphEngineSeam::GetTypeId(CInst* component)
{
    // A null component gives -1, which stays distinct from the 0 that a component without a symbol
    // reports.
    return component != nullptr ? component->GetTypeId() : -1;
}

int32_t GraphEngineSeam::NewPassId(CInst* component)
{
    // For null no counter is advanced, so repeated calls return the same 0.
    return component != nullptr ? component->NewPassId() : 0;
}

void GraphEngineSeam::DeliverEvent(CInst* component, CTimedEventBase* event, uint16_t tag)
{
    // The tag arrives in T_Event as the index; CInst::T_Event treats the value 99 as MIDI deferred
    // to the GUI thread.
    if (component != nullptr)
        component->T_Event(event, tag);
}

IScriptComponent* GraphEngineSeam::AsScriptComponent(CInst* component)
{
    // A dynamic_cast of a null pointer yields null, so no separate test is needed; a component of
    // another class gives null too.
    return dynamic_cast<IScriptComponent*>(component);
}

IExternalDllComponent* GraphEngineSeam::AsExternalDll(CInst* component)
{
    return dynamic_cast<IExternalDllComponent*>(component);
}

CInst* GraphEngineSeam::GetOwner(CConnectorOut* output)
{
    return output != nullptr ? output->GetOwner() : nullptr;
}

int32_t GraphEngineSeam::GetType(CConnectorOut* output)
{
    return output != nullptr ? output->GetType() : 0;
}

int32_t GraphEngineSeam::GetIndex(CConnectorOut* output)
{
    return output != nullptr ? output->GetIndex() : 0;
}

void GraphEngineSeam::DeliverEvent(CConnectorOut* output, CTimedEventBase* event)
{
    if (output != nullptr)
        output->T_Event(event);
}

void GraphEngineSeam::Trigger(CConnectorOut* output, int32_t passId)
{
    if (output != nullptr)
        output->L2R_TriggerId(passId);
}

CInst* GraphEngineSeam::GetOwner(CConnectorIn* input)
{
    return input != nullptr ? input->GetOwner() : nullptr;
}

void GraphEngineSeam::Trigger(CConnectorIn* input, int32_t passId)
{
    if (input != nullptr)
        input->L2R_TriggerId(passId);
}

CConnectorIn* GraphEngineSeam::GetInput(CInst* component, int32_t index)
{
    if (component == nullptr)
        return nullptr;
    // The lock covers the lookup in the connector list and is released on return, so it does not
    // keep the returned connector alive.
    std::lock_guard lock(ConnectorListLock());
    // An index outside the list comes back as null from CInst::GetInput, so callers must test the
    // result.
    return component->GetInput(index);
}

CInst* GraphEngineSeam::GetView(CConnectorIn* input, int32_t)
{
    // The pass id is drawn from the input itself, and the connector index is ignored.
    return input != nullptr ? input->R2L_GetView(input->NewPassId()) : nullptr;
}

CInstCustom* GraphEngineSeam::CreateRootContainer(CSynth* engine)
{
    // The engine is passed in directly because there is no parent to reach it through. The caller
    // owns the result and gives it back to DeleteRootContainer.
    return new CInstCustom(0, nullptr, {10, 10}, engine);
}

void GraphEngineSeam::DeleteRootContainer(CInstCustom* root)
{
    // Deleting a null pointer has no effect, so an engine without a root may call this.
    delete root;
}

bool GraphEngineSeam::IsModuleSyncIdUsed(int16_t id, CInstCustom* module, CInstCustom* excluded)
{
    return CInstCustom::ContainsSharedId(id, module, excluded);
}

void GraphEngineSeam::ClearSharedIds(CInstCustom* root)
{
    if (root != nullptr)
        root->ClearSharedId();
}

void GraphEngineSeam::CollectComponentsOfType(CInstCustom* module, int32_t typeId,
                                              std::vector<CInst*>& result)
{
    // The id is narrowed to 16 bits, so it must fit: 65537 would be searched as 1. With a null
    // module the result vector is left as it was.
    if (module != nullptr)
        module->CollectComponentsOfType(result, static_cast<int16_t>(typeId), 0);
}

bool GraphEngineSeam::FindBackgroundColour(CInstCustom* root, uint32_t& colour)
{
    return FindModuleBackgroundColour(root, colour);
}

void GraphEngineSeam::UnlinkAll(CInstWirelessOut* wirelessOut)
{
    if (wirelessOut != nullptr)
        wirelessOut->UnlinkAll();
}

void GraphEngineSeam::UpdateModuleConnectors(CInstCustom* module)
{
    if (module != nullptr)
        module->ArrangePins();
}

void GraphEngineSeam::RelinkWireless(CInstWirelessOut* wirelessOut)
{
    if (wirelessOut != nullptr)
        wirelessOut->UpdateLinks();
}

void GraphEngineSeam::ResolveSavedLinks(CInstWirelessOut* wirelessOut)
{
    if (wirelessOut != nullptr)
        wirelessOut->ResolveSavedLinks();
}

IEngineGraphSeam& GetComponentGraphSeam()
{
    // Never destroyed: the audio thread asks it until the process ends.
    static GraphEngineSeam& seam = *new GraphEngineSeam;
    // The static is initialised by the first call, which C++ makes safe between threads; later
    // calls return the same object.
    return seam;
}

void GraphEngineSeam::ReapplyPrograms(CInstPresetManager* manager)
{
    manager->ReapplyPrograms(true);
}

// Module panels
// ------------------------------------------------------------------------------------

bool GraphEngineSeam::GetPanelArea(CInst* panel, platform::RectF& area)
{
    auto* gui = dynamic_cast<CInstModuleGui*>(panel);
    // Null and components of other classes both end here, with the caller's area unchanged.
    if (gui == nullptr)
        return false;
    area = gui->GetPanelArea();
    return true;
}

void GraphEngineSeam::SetPanelArea(CInst* panel, const platform::RectF& area)
{
    // A component that is not a module GUI is passed over without any report to the caller.
    if (auto* gui = dynamic_cast<CInstModuleGui*>(panel))
        gui->SetPanelArea(false, area);
}

// The show-in-parent flag is the module GUI's visible flag: a panel that is not shown ignores
// draw, mouse and GUI-item messages.
void GraphEngineSeam::SetShowInParent(CInst* panel, int32_t show)
{
    // Any non-zero value shows the panel, not just 1.
    if (auto* gui = dynamic_cast<CInstModuleGui*>(panel))
        gui->SetVisible(show != 0);
}

// The view is repainted through the panel's first input, whatever input asked.
void GraphEngineSeam::InvalidatePanelView(CInst* panel, int32_t)
{
    if (panel == nullptr)
        return;
    // A panel without inputs has no view to repaint, so the request ends here.
    if (CConnectorIn* input = panel->GetInput(0))
        input->R2L_InvalidateView(panel->NewPassId());
}

void GraphEngineSeam::RedrawPanelParent(CInst* panel)
{
    // The parent is only tested for existence; the redraw request below names neither a module nor
    // a rectangle.
    if (panel == nullptr || panel->GetParent() == nullptr)
        return;
    if (CSynth* synth = panel->GetSynth())
        synth->InvalidateModuleRect(nullptr, {}, true);
}

CInstCustom* GraphEngineSeam::GetPanelParentModule(CInst* moduleGui)
{
    if (moduleGui == nullptr || moduleGui->GetParent() == nullptr)
        return nullptr;
    // Two steps up: the first parent is the module that holds the GUI, the second the module
    // around it. For a GUI in B, with B inside A, the answer is A; if B has no parent, it is null.
    return moduleGui->GetParent()->GetParent();
}

IAudioOutputProcessing* GraphEngineSeam::GetOutputProcessing(CInstStreamVstOutput* output)
{
    // The implicit conversion to the base class keeps null as null.
    return output;
}

int32_t GraphEngineSeam::GetChannelCount(CInstStreamVstOutput* output)
{
    // One input connector counts as one channel, so an output component with two inputs reports 2.
    return output != nullptr ? int32_t(output->GetInputs().size()) : 0;
}

void GraphEngineSeam::SetHostOutputBuffers(CInstStreamVstOutput* output, float** outputs,
                                           bool replace)
{
    if (output != nullptr)
        output->SetOutputBuffers(outputs, replace);
}

void GraphEngineSeam::RelinkOutput(CInstStreamVstOutput* output, int32_t passId)
{
    if (output != nullptr)
        output->L2R_ReLink(passId, 0);
}

void GraphEngineSeam::CopyHostInput(CInstStreamVstInput* input, float** inputs, int32_t offset,
                                    int32_t count)
{
    if (input != nullptr)
        input->CopyHostInputs(inputs, offset, count);
}

void GraphEngineSeam::SetHostInputChannelLimit(CInstStreamVstInput* input, int32_t limit)
{
    if (input != nullptr)
        input->SetChannelLimit(limit);
}

void GraphEngineSeam::DeliverHostMidi(CInstMidiVstInput* input, const CMidiMessage& message)
{
    if (input != nullptr)
        input->ReceiveHostMidi(message);
}

// Views -------------------------------------------------------------------------------------------

CInst* GraphEngineSeam::AsInst(CInstCustom* module)
{
    // The conversion to the base needs the full definition of CInstCustom, which this file
    // includes; null stays null.
    return module;
}

bool GraphEngineSeam::GetViewPlacement(CInst* component, CInstCustom* shown,
                                       ModuleViewPlacement& placement)
{
    // Only what the window shows has a place on it: a component of a module further down
    // (the root module's, in the plug-in) stands in coordinates that the window does not use.
    if (component == nullptr || shown == nullptr || component->GetParent() != shown)
        return false;
    // The position is given in unscaled grid units; the zoom and origin of the shown module go
    // beside it for the receiver to apply. When the call returns false, none of the fields are
    // written.
    placement.position = {float(component->GetX()), float(component->GetY())};
    placement.parentZoom = shown->m_zoom;
    placement.parentOrigin = {shown->m_viewOriginX, shown->m_viewOriginY};
    return true;
}

void GraphEngineSeam::ClearView(CInst* component)
{
    CConnectorIn* input = component != nullptr ? component->GetInput(0) : nullptr;
    // An input can be found only on a non-null component, so the component needs no second test
    // before its pass id is drawn.
    if (input != nullptr)
        input->R2L_ClearView(component->NewPassId());
}

void GraphEngineSeam::ReparseModuleComponents(CInstCustom* module)
{
    if (module == nullptr || module->m_content == nullptr)
        return;
    // Only direct children are reparsed; a nested module is skipped together with what it
    // contains.
    for (CInst* component : module->m_content->m_components)
        if (!component->IsModule())
            component->ReparseTree();
}

void GraphEngineSeam::FreeVoices(CInstVoicesToPoly* voicesToPoly)
{
    // The engine lock is held until the function returns, so the voices are ended entirely under
    // it. Freeing ended voices is the separate step in RetireFinishedVoices.
    AudioEngineGuard lock;
    voicesToPoly->GetProcesses().EndVoices();
}

void GraphEngineSeam::RetireFinishedVoices(CInstVoicesToPoly* voicesToPoly)
{
    // Taken for the whole call, as in FreeVoices, so the two cannot work on the processes at the
    // same time.
    AudioEngineGuard lock;
    voicesToPoly->GetProcesses().FreeEndedVoices();
}

void GraphEngineSeam::RebuildPolyProcesses(CInstVoicesToPoly* voicesToPoly, int32_t passId)
{
    // Unlike the two calls above, this one takes no engine lock itself.
    voicesToPoly->Build(passId);
}

std::unique_ptr<IStagedBuild> GraphEngineSeam::StagePolyProcesses(CInstVoicesToPoly* voicesToPoly,
                                                                  int32_t passId)
{
    // The caller becomes the owner of the staged build; dropping the pointer destroys it.
    return voicesToPoly->StageBuild(passId);
}

void GraphEngineSeam::RelinkPolyProcesses(CInstVoicesToPoly* voicesToPoly, int32_t passId)
{
    voicesToPoly->Relink(passId);
}
