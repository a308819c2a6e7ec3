#pragma once
// The component graph's side of the engine's seam: the engine's requests answered by the real
// components, connectors and modules. It answers every request of the seam: the seam's own
// answers (null, false, nothing) are for test doubles only.

#include "engine/GraphSeam.h"

class GraphEngineSeam : public IEngineGraphSeam
{
public:
    CSynth* GetEngine(CInst* component) override;
    int32_t GetTypeId(CInst* component) override;
    int32_t NewPassId(CInst* component) override;
    void DeliverEvent(CInst* component, CTimedEventBase* event, uint16_t tag) override;
    // The component's own script or external-DLL side, when its class has one.
    IScriptComponent* AsScriptComponent(CInst* component) override;
    IExternalDllComponent* AsExternalDll(CInst* component) override;

    CInst* GetOwner(CConnectorOut* output) override;
    int32_t GetType(CConnectorOut* output) override;
    int32_t GetIndex(CConnectorOut* output) override;
    void DeliverEvent(CConnectorOut* output, CTimedEventBase* event) override;
    void Trigger(CConnectorOut* output, int32_t passId) override;

    CInst* GetOwner(CConnectorIn* input) override;
    CConnectorIn* GetInput(CInst* component, int32_t index) override;
    void Trigger(CConnectorIn* input, int32_t passId) override;
    // The view component on the input, asked with a fresh pass id.
    CInst* GetView(CConnectorIn* input, int32_t connectorIndex) override;

    // Module panels: the area of a module GUI (false for any other component), its new area
    // (the engine is told of the change), whether it is shown in its parent module's panel,
    // the repaint of its view and of its parent module.
    bool GetPanelArea(CInst* panel, platform::RectF& area) override;
    void SetPanelArea(CInst* panel, const platform::RectF& area) override;
    void SetShowInParent(CInst* panel, int32_t show) override;
    void InvalidatePanelView(CInst* panel, int32_t connectorIndex) override;
    void RedrawPanelParent(CInst* panel) override;
    CInstCustom* GetPanelParentModule(CInst* moduleGui) override;

    // The engine's top-level container: a module of type id 0 without parent at (10, 10).
    CInstCustom* CreateRootContainer(CSynth* engine) override;
    void DeleteRootContainer(CInstCustom* root) override;
    bool IsModuleSyncIdUsed(int16_t id, CInstCustom* module, CInstCustom* excluded) override;
    void ClearSharedIds(CInstCustom* root) override;
    void CollectComponentsOfType(CInstCustom* module, int32_t typeId,
                                 std::vector<CInst*>& result) override;
    // The first background-colour component of the root and its sub-modules, depth first.
    bool FindBackgroundColour(CInstCustom* root, uint32_t& colour) override;

    void UnlinkAll(CInstWirelessOut* wirelessOut) override;
    // Voices-to-poly components: the processes are cleared; ended voices are freed after each
    // render pass; the section is built anew or compiled again.
    void FreeVoices(CInstVoicesToPoly* voicesToPoly) override;
    void RetireFinishedVoices(CInstVoicesToPoly* voicesToPoly) override;
    void RebuildPolyProcesses(CInstVoicesToPoly* voicesToPoly, int32_t passId) override;
    std::unique_ptr<IStagedBuild> StagePolyProcesses(CInstVoicesToPoly* voicesToPoly,
                                                     int32_t passId) override;
    void RelinkPolyProcesses(CInstVoicesToPoly* voicesToPoly, int32_t passId) override;
    // The module's connectors follow its pin components again.
    void UpdateModuleConnectors(CInstCustom* module) override;
    void RelinkWireless(CInstWirelessOut* wirelessOut) override;
    void ResolveSavedLinks(CInstWirelessOut* wirelessOut) override;
    void ReapplyPrograms(CInstPresetManager* manager) override;

    // Views: a module is a component; where a component stands in its module's view.
    CInst* AsInst(CInstCustom* module) override;
    bool GetViewPlacement(CInst* component, CInstCustom* shown,
                          ModuleViewPlacement& placement) override;
    void ClearView(CInst* component) override;
    void ReparseModuleComponents(CInstCustom* module) override;

    // Host audio and MIDI components.
    IAudioOutputProcessing* GetOutputProcessing(CInstStreamVstOutput* output) override;
    int32_t GetChannelCount(CInstStreamVstOutput* output) override;
    void SetHostOutputBuffers(CInstStreamVstOutput* output, float** outputs, bool replace) override;
    void RelinkOutput(CInstStreamVstOutput* output, int32_t passId) override;
    void CopyHostInput(CInstStreamVstInput* input, float** inputs, int32_t offset,
                       int32_t count) override;
    void DeliverHostMidi(CInstMidiVstInput* input, const CMidiMessage& message) override;
    void SetHostInputChannelLimit(CInstStreamVstInput* input, int32_t limit) override;
};
