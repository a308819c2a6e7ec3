/*
 * Supplies the neutral answers of the graph interface and the switch that selects the
 * implementation in use. Engine code asks GetEngineGraphSeam for the seam and calls through it; a
 * request that the chosen implementation does not override ends in one of the bodies here, which
 * does nothing or answers null, false or a fixed number. The selection is a single atomic pointer
 * shared by all engines in the process, where null stands for the component graph's own
 * implementation.
 */
#include "engine/GraphSeam.h"

#include "engine/StagedBuild.h"
#include "streams/AudioOutputProcessing.h"

#include <atomic>

CSynth* IEngineGraphSeam::GetEngine(CInst*)
{
    return nullptr;
}

int32_t IEngineGraphSeam::GetTypeId(CInst*)
{
    // Unlike the other numeric defaults this is not 0, because 0 is a real type id, that of the
    // top-level container.
    return -1;
}

int32_t IEngineGraphSeam::NewPassId(CInst*)
{
    return 0;
}

void IEngineGraphSeam::DeliverEvent(CInst*, CTimedEventBase*, uint16_t) {}

IScriptComponent* IEngineGraphSeam::AsScriptComponent(CInst*)
{
    return nullptr;
}

IExternalDllComponent* IEngineGraphSeam::AsExternalDll(CInst*)
{
    // CEngineSettings::FreeDll tests for this null and skips the component.
    return nullptr;
}

CInst* IEngineGraphSeam::GetOwner(CConnectorOut*)
{
    return nullptr;
}

int32_t IEngineGraphSeam::GetType(CConnectorOut*)
{
    return 0;
}

int32_t IEngineGraphSeam::GetIndex(CConnectorOut*)
{
    return 0;
}

void IEngineGraphSeam::DeliverEvent(CConnectorOut*, CTimedEventBase*) {}
void IEngineGraphSeam::Trigger(CConnectorOut*, int32_t) {}

CInst* IEngineGraphSeam::GetOwner(CConnectorIn*)
{
    return nullptr;
}

void IEngineGraphSeam::Trigger(CConnectorIn*, int32_t) {}

CConnectorIn* IEngineGraphSeam::GetInput(CInst*, int32_t)
{
    return nullptr;
}

CInst* IEngineGraphSeam::GetView(CConnectorIn*, int32_t)
{
    return nullptr;
}

bool IEngineGraphSeam::GetPanelArea(CInst*, platform::RectF&)
{
    // The caller's rectangle is left as it was, so it may be used only after a true answer.
    return false;
}

void IEngineGraphSeam::SetPanelArea(CInst*, const platform::RectF&) {}
void IEngineGraphSeam::SetShowInParent(CInst*, int32_t) {}
void IEngineGraphSeam::InvalidatePanelView(CInst*, int32_t) {}
void IEngineGraphSeam::RedrawPanelParent(CInst*) {}

CInstCustom* IEngineGraphSeam::CreateRootContainer(CSynth*)
{
    return nullptr;
}

void IEngineGraphSeam::DeleteRootContainer(CInstCustom*) {}

bool IEngineGraphSeam::IsModuleSyncIdUsed(int16_t, CInstCustom*, CInstCustom*)
{
    return false;
}

void IEngineGraphSeam::ClearSharedIds(CInstCustom*) {}
// Adds nothing to the caller's vector, so a loop over the result simply does not run.
void IEngineGraphSeam::CollectComponentsOfType(CInstCustom*, int32_t, std::vector<CInst*>&) {}

bool IEngineGraphSeam::FindBackgroundColour(CInstCustom*, uint32_t&)
{
    return false;
}

void IEngineGraphSeam::UnlinkAll(CInstWirelessOut*) {}
void IEngineGraphSeam::FreeVoices(CInstVoicesToPoly*) {}
void IEngineGraphSeam::RetireFinishedVoices(CInstVoicesToPoly*) {}
IAudioOutputProcessing* IEngineGraphSeam::GetOutputProcessing(CInstStreamVstOutput*)
{
    return nullptr;
}

int32_t IEngineGraphSeam::GetChannelCount(CInstStreamVstOutput*)
{
    return 0;
}

void IEngineGraphSeam::SetHostOutputBuffers(CInstStreamVstOutput*, float**, bool) {}
void IEngineGraphSeam::RelinkOutput(CInstStreamVstOutput*, int32_t) {}
void IEngineGraphSeam::CopyHostInput(CInstStreamVstInput*, float**, int32_t, int32_t) {}
void IEngineGraphSeam::DeliverHostMidi(CInstMidiVstInput*, const CMidiMessage&) {}
void IEngineGraphSeam::SetHostInputChannelLimit(CInstStreamVstInput*, int32_t) {}
void IEngineGraphSeam::RebuildPolyProcesses(CInstVoicesToPoly*, int32_t) {}

std::unique_ptr<IStagedBuild> IEngineGraphSeam::StagePolyProcesses(CInstVoicesToPoly* voicesToPoly,
                                                                   int32_t passId)
{
    // A virtual call: an implementation that overrides only RebuildPolyProcesses gets its whole
    // rebuild done here, within the caller's hold of the audio mutex. The null then tells the
    // caller that no steps are left.
    RebuildPolyProcesses(voicesToPoly, passId);
    return nullptr;
}
void IEngineGraphSeam::RelinkPolyProcesses(CInstVoicesToPoly*, int32_t) {}

CInst* IEngineGraphSeam::AsInst(CInstCustom*)
{
    return nullptr;
}

bool IEngineGraphSeam::GetViewPlacement(CInst*, CInstCustom*, ModuleViewPlacement&)
{
    return false;
}

void IEngineGraphSeam::ClearView(CInst*) {}

CInstCustom* IEngineGraphSeam::GetPanelParentModule(CInst*)
{
    return nullptr;
}

void IEngineGraphSeam::UpdateModuleConnectors(CInstCustom*) {}
void IEngineGraphSeam::RelinkWireless(CInstWirelessOut*) {}
void IEngineGraphSeam::ResolveSavedLinks(CInstWirelessOut*) {}
void IEngineGraphSeam::ReparseModuleComponents(CInstCustom*) {}
void IEngineGraphSeam::ReapplyPrograms(CInstPresetManager*) {}

namespace
{

IEngineGraphSeam& DefaultSeam()
{
    // Asked for on each call and not stored in the pointer, so the pointer can stay null until
    // something is installed.
    return GetComponentGraphSeam();
}

std::atomic<IEngineGraphSeam*>& InstalledSeam()
{
    // A static inside the function is set up at first use, so the pointer is ready even when
    // another file's static initialiser asks for the seam.
    static std::atomic<IEngineGraphSeam*> seam{nullptr};
    return seam;
}

} // namespace

IEngineGraphSeam& GetEngineGraphSeam()
{
    // Read on the audio path at every block: acquire, paired with the install's release, is
    // all it needs to see the installed seam whole.
    IEngineGraphSeam* seam = InstalledSeam().load(std::memory_order_acquire);
    return seam ? *seam : DefaultSeam();
}

IEngineGraphSeam* SetEngineGraphSeam(IEngineGraphSeam* seam)
{
    // The exchange swaps in one step, so two installs at once cannot both get the same
    // predecessor. Ownership does not move: the caller keeps the installed object alive for as
    // long as it may be used.
    IEngineGraphSeam* previous = InstalledSeam().exchange(seam, std::memory_order_acq_rel);
    // Never null, so a caller can keep the result and pass it back later to restore what was in
    // use before.
    return previous ? previous : &DefaultSeam();
}
