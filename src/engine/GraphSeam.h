#pragma once
// The engine's one door into the component graph. The scheduler, its events, the engine
// settings and CSynth reach components, connectors and modules only through this interface,
// so they build and test without the graph classes; the graph side answers through the
// installed implementation. The base class answers null, false or nothing for every request;
// the graph's implementation, installed by default, overrides what the graph answers so far.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CConnectorIn;
class CConnectorOut;
class CInst;
class CInstCustom;
class CInstMidiVstInput;
class CInstPresetManager;
class CInstStreamVstInput;
class CInstStreamVstOutput;
class CMidiMessage;
class IAudioOutputProcessing;
class CInstVoicesToPoly;
class CInstWirelessOut;
class CSynth;
class CTimedEventBase;
class IExternalDllComponent;
class IScriptComponent;
class IStagedBuild;

// Type ids the engine looks for.
constexpr int32_t kTypeIdBackgroundColour = 1055;
constexpr int32_t kTypeIdExternalDll = 1070;
constexpr int32_t kTypeIdRubyEdit = 1110;

// The connector data type whose outputs carry script values.
constexpr int32_t kConnectorTypeValue = 51;

// Where a component (a module too) lies in the window that shows it: its position inside its
// parent, and the parent's zoom and scroll origin.
struct ModuleViewPlacement
{
    platform::PointF position;
    float parentZoom = 1.0f;
    platform::PointF parentOrigin;
};

class IEngineGraphSeam
{
public:
    virtual ~IEngineGraphSeam() = default;

    // Components.
    virtual CSynth* GetEngine(CInst* component);
    virtual int32_t GetTypeId(CInst* component);
    // CInst::NewPassId.
    virtual int32_t NewPassId(CInst* component);
    // CInst::T_Event.
    virtual void DeliverEvent(CInst* component, CTimedEventBase* event, uint16_t tag);
    // The script component behind a component of type id 1110; null for any other.
    virtual IScriptComponent* AsScriptComponent(CInst* component);
    // The external-DLL component behind a component of type id 1070; null for any other.
    virtual IExternalDllComponent* AsExternalDll(CInst* component);

    // Output connectors.
    virtual CInst* GetOwner(CConnectorOut* output);
    virtual int32_t GetType(CConnectorOut* output);
    virtual int32_t GetIndex(CConnectorOut* output);
    // CConnectorOut::T_Event: along every link of the output.
    virtual void DeliverEvent(CConnectorOut* output, CTimedEventBase* event);
    virtual void Trigger(CConnectorOut* output, int32_t passId);

    // Input connectors.
    // The component's input at the index, looked up under the connector lists' lock, as the
    // editor may have removed or moved inputs since the index was taken; null for none.
    virtual CConnectorIn* GetInput(CInst* component, int32_t index);
    virtual CInst* GetOwner(CConnectorIn* input);
    virtual void Trigger(CConnectorIn* input, int32_t passId);
    // CConnectorIn::R2L_GetView: the component hosting the view on the input.
    virtual CInst* GetView(CConnectorIn* input, int32_t connectorIndex);

    // Module panels (CInstModuleGui). GetPanelArea is false for any other component.
    virtual bool GetPanelArea(CInst* panel, platform::RectF& area);
    virtual void SetPanelArea(CInst* panel, const platform::RectF& area);
    virtual void SetShowInParent(CInst* panel, int32_t show);
    // R2L_InvalidateView through the panel's first input.
    virtual void InvalidatePanelView(CInst* panel, int32_t connectorIndex);
    // A full redraw of the engine that shows the panel's parent module, when there is one.
    virtual void RedrawPanelParent(CInst* panel);

    // Modules.
    // The engine's top-level container: type id 0, no parent, at (10, 10).
    virtual CInstCustom* CreateRootContainer(CSynth* engine);
    // Deletes the container with the whole schematic below it.
    virtual void DeleteRootContainer(CInstCustom* root);
    // True when the module or a module of its tree, other than excluded, carries the id.
    virtual bool IsModuleSyncIdUsed(int16_t id, CInstCustom* module, CInstCustom* excluded);
    // Every module below the root drops its sync id and releases its count.
    virtual void ClearSharedIds(CInstCustom* root);
    // Appends the components of the type id in the module and its sub-modules, depth first.
    virtual void CollectComponentsOfType(CInstCustom* module, int32_t typeId,
                                         std::vector<CInst*>& result);
    // The colour of the first background-colour component in the tree; false when none.
    virtual bool FindBackgroundColour(CInstCustom* root, uint32_t& colour);

    // Wireless outputs and voices.
    virtual void UnlinkAll(CInstWirelessOut* wirelessOut);
    virtual void FreeVoices(CInstVoicesToPoly* voicesToPoly);
    virtual void RetireFinishedVoices(CInstVoicesToPoly* voicesToPoly);

    // Host audio and MIDI components.
    // The output processing of the host audio output; null when none.
    virtual IAudioOutputProcessing* GetOutputProcessing(CInstStreamVstOutput* output);
    // One channel per input of the component.
    virtual int32_t GetChannelCount(CInstStreamVstOutput* output);
    virtual void SetHostOutputBuffers(CInstStreamVstOutput* output, float** outputs, bool replace);
    // L2R_ReLink with the pass id.
    virtual void RelinkOutput(CInstStreamVstOutput* output, int32_t passId);
    // The host audio input copies count samples of the host's buffers from offset on.
    virtual void CopyHostInput(CInstStreamVstInput* input, float** inputs, int32_t offset,
                               int32_t count);
    virtual void DeliverHostMidi(CInstMidiVstInput* input, const CMidiMessage& message);
    // The most channels the host audio input copies; -1 for no limit.
    virtual void SetHostInputChannelLimit(CInstStreamVstInput* input, int32_t limit);

    // Poly processes of a voices-to-poly component.
    virtual void RebuildPolyProcesses(CInstVoicesToPoly* voicesToPoly, int32_t passId);
    // The same rebuild in steps (IStagedBuild), staged now under the audio mutex that the
    // caller holds; null when nothing is left to do. By default the whole rebuild at once.
    virtual std::unique_ptr<IStagedBuild> StagePolyProcesses(CInstVoicesToPoly* voicesToPoly,
                                                             int32_t passId);
    virtual void RelinkPolyProcesses(CInstVoicesToPoly* voicesToPoly, int32_t passId);

    // Views and redraws.
    // The module as a component (null by default).
    virtual CInst* AsInst(CInstCustom* module);
    // Where a component (a module too) of the module shown stands in that module's view. False
    // when it is not in that module itself.
    virtual bool GetViewPlacement(CInst* component, CInstCustom* shown,
                                  ModuleViewPlacement& placement);
    // The first input relays R2L_ClearView with a new pass id.
    virtual void ClearView(CInst* component);
    // The module panel's module's parent; null when none.
    virtual CInstCustom* GetPanelParentModule(CInst* moduleGui);

    // Schematic refreshes.
    // The module brings its own connectors up to date.
    virtual void UpdateModuleConnectors(CInstCustom* module);
    // The wireless output searches its inputs again.
    virtual void RelinkWireless(CInstWirelessOut* wirelessOut);
    // After a load: the wireless output links the inputs its saved paths name.
    virtual void ResolveSavedLinks(CInstWirelessOut* wirelessOut);
    // Every component of the module that is not a module reparses its tree.
    virtual void ReparseModuleComponents(CInstCustom* module);
    // The preset manager re-applies its programs (ReapplyPrograms with its flag set).
    virtual void ReapplyPrograms(CInstPresetManager* manager);
};

// The installed implementation; by default the component graph's.
IEngineGraphSeam& GetEngineGraphSeam();
// Installs an implementation (null restores the default); returns the one before.
IEngineGraphSeam* SetEngineGraphSeam(IEngineGraphSeam* seam);
// The component graph's implementation, defined by the graph.
IEngineGraphSeam& GetComponentGraphSeam();
