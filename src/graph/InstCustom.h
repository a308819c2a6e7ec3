#pragma once
// The module: a component that holds a sub-schematic (its content of components and links)
// and keeps the engine pointer for everything below it. The error flag marks every module on
// the path to a faulty component; the attach list holds the components inside that hear of the
// module's OnDetach and OnAttach; the shared id counts several modules together in the engine.

#include "graph/Inst.h"

#include <string>
#include <vector>

class CAutoModuleGui;
class CAutoPropertiesGui;
class CInstAllIn;
class CInstAllOut;
class CInstModuleGui;
class CInstPresetManager;
class CInstWirelessIn;
class CInstWirelessOut;
class CContainerWriter;
class CModuleContent;
class CSynth;
struct CExportExeSettings;
struct CExportVstSettings;
struct CExportVst3Settings;

namespace platform
{
class Archive;
}

// The module's type id: a module makes its own connectors.
constexpr int16_t kModuleTypeCode = 1;

class CInstCustom : public CInst
{
public:
    // The engine argument wins; without one the parent's engine is taken. Type codes 542 and
    // 543 make a module of type code 1. A module makes no connectors of its own here. The
    // module joins its parent's attach list.
    CInstCustom(int16_t typeCode, CInstCustom* parent, platform::PointF position, CSynth* synth);
    // Drops the engine's export settings of the module, detaches (unless the engine is going
    // away) and deletes the content with everything inside.
    ~CInstCustom() override;

    CSynth* GetSynth() override { return m_synth; }
    bool IsCustom() override { return true; }
    bool IsModule() override { return true; }
    bool HasBodyControl() override { return true; }
    bool HasError() override { return m_errorFlag; }

    // Engine and tree.
    // A link owned by the module from the output to the input, appended to the content.
    CLink* AddLink(CConnectorOut* output, CConnectorIn* input);
    // AddLink(outputs[i], inputs[j]) when both indexes lie in their vectors.
    void AddLinkByIndex(std::vector<CConnectorOut*>& outputs, std::vector<CConnectorIn*>& inputs,
                        size_t i, size_t j);
    void ReparseTree() override;
    void NotifyTree() override;
    void UpdateAll() override;
    void UpdateOutputs() override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;

    // Size and geometry (grid units): the body with a two-unit margin on the left.
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF origin) override;
    // Width from the size less the margin, at least 2; height from the size with a current GUI,
    // else 3, at least what the pins need. True when either changed.
    bool Resize(platform::PointF size) override;
    // The current GUI's body size truncated when there is one, else the module's own.
    int32_t GetGridWidth() const;
    int32_t GetGridHeight() const;

    // Shared id.
    void SetSharedId(int16_t id);
    // Drops the id of this module and of every sub-module, depth first.
    void ClearSharedId();
    int32_t GetSharedIdCount();
    // With a root: another module of the root's tree carries the id. Without: the engine
    // counts it more than once.
    bool IsSharedIdInUse(CInstCustom* root);
    // The module or one of its sub-modules, other than the excluded one (whose subtree is not
    // searched either), carries the id.
    static bool ContainsSharedId(int16_t id, CInst* module, CInstCustom* excluded);

    void AddToAttachList(CInst* component);
    void RemoveFromAttachList(CInst* component);
    // Marks the module and its ancestors up to the first one already marked.
    void SetErrorFlag();
    // Clears the flag unless a link inside carries a loop mark or a component inside reports
    // an error; with propagation the parent checks again.
    void UpdateErrorFlag(bool propagate);

    // Searches, depth first in content order.
    CInst* FindComponentByType(int16_t typeCode);
    // Appends the matches (a matching sub-module is not searched); stops once the list holds
    // the maximum (0: no limit).
    void CollectComponentsOfType(std::vector<CInst*>& result, int16_t typeCode, size_t maximum);
    CInstPresetManager* FindPresetManager();
    // The first module help component of the content; null when none.
    CInst* FindHelpComponent();
    // The help text of that component; empty when there is none.
    std::string GetModuleHelpText();

    void UpdatePropertyControlsRecursive();
    // Every component of the tree that shows in a property panel creates its control;
    // sub-modules with a property panel of their own are left to it.
    void RefreshPropertiesRecursive();

    // Export (src/editor/support/export/) ------------------------------------------------------
    // The commands: the dialog, the driver warnings, the overwrite questions, one file per
    // chosen architecture, then the program or a test host started with the plug-in.
    void ExportAsExecutable();
    void ExportAsPlugin();
    // One file each; false when it was not written (cancelled, or the writer failed, which
    // is reported).
    bool WriteExecutableFile(const std::string& path, const CExportExeSettings& settings,
                             bool is64Bit);
    bool WriteVst2PluginFile(const std::string& path, const CExportVstSettings& settings,
                             bool is64Bit);
    bool WriteVst3PluginFile(const std::string& path, const CExportVst3Settings& settings,
                             bool is64Bit);
    // The module streams that the container entry "mod.vqx" holds.
    void SaveExecutableStream(platform::Archive& archive, const CExportExeSettings& settings,
                              bool is64Bit);
    void SaveVst2Stream(platform::Archive& archive, const CExportVstSettings& settings,
                        bool is64Bit);
    void SaveVst3Stream(platform::Archive& archive, const CExportVst3Settings& settings,
                        bool is64Bit);
    // The companion files of the SDK modules in the tree, for a 32-bit or 64-bit file.
    void AddCompanionFiles(CContainerWriter& writer, bool is64Bit);

    // Drawing -----------------------------------------------------------------------------------
    // The body, the front panel's preview, the state symbols, the error badge or purgeable
    // outline and the connectors; outside run mode 0 only the front panel.
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // The content (components and links) moved by minus the offset (pixels), under the
    // engine's drawing mutex. The lists and the skipped link are those of CModuleContent::Draw.
    void DrawContent(platform::Graphics* graphics, platform::PointF offset, float scale,
                     const platform::RectF* clip, uint32_t flags,
                     const std::vector<CInst*>& only = {}, const std::vector<CInst*>& except = {},
                     const CLink* skipped = nullptr);
    // View switches of the editor: property panel on or off, front panel on or off. Nothing
    // without an engine. With "Animate modules" the size changes in steps, each redrawn at once.
    void TogglePropertiesView();
    void TogglePanelView();

    // Module GUIs ---------------------------------------------------------------------------------
    // A module GUI joins (null clears the current and the panel GUI): a panel-kind GUI becomes
    // the current and the panel GUI; an enabled hook-up of its kind is displaced.
    void AddModuleGui(CInstModuleGui* gui);
    // A module GUI leaves; a displaced hook-up of its kind comes back. Returns the panel GUI.
    CInstModuleGui* RemoveModuleGui(CInstModuleGui* gui);
    CInstModuleGui* FindPanelGui();
    CInstModuleGui* FindPropertiesGui();
    bool HasPanelGui() { return FindPanelGui() != nullptr; }
    bool HasPropertiesGui() { return FindPropertiesGui() != nullptr; }
    int32_t CountPanelGuis();
    bool IsGuiPropertiesKind();
    // The current GUI's view rectangle; all zero without one.
    platform::RectF GetGuiArea();
    void SetGuiArea(const platform::RectF& rect);
    // The items shown by the first panel-kind GUI (use panel), else the first properties-kind
    // GUI (use properties), else the current GUI; false when that GUI does not exist.
    bool GetGuiItems(std::vector<CGuiItemHandle>& items, bool usePanel, bool useProperties);
    bool GetGuiWirelessIns(std::vector<CInstWirelessIn*>& ins, CInstWirelessOut*& out,
                           bool usePanel, bool useProperties);
    bool IsPanelVisible();
    void SetPanelVisible(bool visible);
    // True without a current GUI.
    bool HasGuiBackground();
    bool TestGuiFitEdges(uint8_t mask);
    bool HitTestPanel(platform::PointF point, float zoom) override;
    void OnMouse(CMouseEventInfo& event) override;
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    // The current GUI updates its layout, then the pins are arranged.
    void RelayoutAfterGuiChange();
    void DestroyPropertyControlsRecursive();
    // Automatic hook-ups: enabled (made first when missing) while no GUI of their kind is in the
    // list; switched off (with a relayout) by the disable operations.
    void UpdateAutoModuleGui();
    void UpdateAutoPropertiesGui();
    void DisableAutoModuleGui();
    void DisableAutoPropertiesGui();
    // An enabled hook-up, or no GUI of the kind.
    bool UsesAutoGui();
    bool UsesAutoProperties();
    // The "Properties" wireless outs of the content, then the enabled hook-up's, search again.
    void RelinkPropertiesWirelessOuts();
    // Every module GUI of both kinds, in the order they joined; not owned.
    std::vector<CInstModuleGui*> m_guiList;
    // Automatic hook-ups: whether each exists and is enabled; its parts (an existing but
    // disabled hook-up still answers; null without hook-up); whether a component is that part.
    bool IsAutoGuiEnabled();
    bool IsAutoPropertiesEnabled();
    CInst* GetAutoGui();
    CInstWirelessIn* GetAutoGuiWirelessIn();
    CInstWirelessOut* GetAutoGuiWirelessOut();
    CInst* GetAutoPropertiesGui();
    CInstWirelessOut* GetAutoPropertiesWirelessOut();
    bool IsAutoGui(CInst* component);
    bool IsAutoGuiWirelessIn(CInst* component);
    bool IsAutoGuiWirelessOut(CInst* component);
    bool IsAutoPropertiesGui(CInst* component);
    bool IsAutoPropertiesWirelessOut(CInst* component);

    // Wireless searches (the module walks, the wireless components decide the matches).
    // Tries the matching wireless ins of this module and below for the out; true when this
    // module is the out's own home module.
    bool CollectWirelessInsFor(CInstWirelessOut* out);
    // The outs that compete with the out for the same ins, from this module up through its
    // ancestors until a level finds some. A type below 0 switches the type-and-label test off.
    void FindMatchingWirelessOuts(CInstWirelessOut* out, std::vector<CInstWirelessOut*>& result,
                                  int type, const std::string& label);
    // The outs that can feed the in, from this module up to the root.
    void FindWirelessOutsForIn(CInstWirelessIn* in, std::vector<CInstWirelessOut*>& result,
                               int type, const std::string& label);
    // The wireless ins of this module tree that no out feeds.
    void CollectUnlinkedWirelessIns(std::vector<CInstWirelessIn*>& result);
    // The type 419 outs held directly by this module.
    void CollectGrandparentWirelessOuts(std::vector<CInstWirelessOut*>& result);
    bool HasGrandparentWirelessOut();
    // The module directly holds an out other than type 419 that matches, or an enabled
    // hook-up's out matches.
    bool HasMatchingWirelessOut(CInstWirelessOut* out);
    // The module directly holds a type 419 out that matches.
    bool HasMatchingGrandparentOut(CInstWirelessOut* out);
    // A sub-module of this module directly holds a type 419 out that matches.
    bool HasSubModuleWithMatchingGrandparentOut(CInstWirelessOut* out);
    // Every out of this module tree (and of the enabled hook-ups) searches its ins again.
    void RefreshAllWirelessLinks();
    // Relinks what a component added to or changed in this module affects.
    void RelinkWireless(CInst* component, int type, const std::string& label);
    // Persistence: the module record (zoom, view origin, label, position, content, size,
    // flags, shared id, GUI kind, hook-ups, view shifts, update after load). The type code
    // written is always 1.
    void SaveCommon(platform::Archive& archive) override;
    void LoadCommon(platform::Archive& archive, int version) override;
    // Fills the module from a built-in "MODULE" resource (ModuleResources.h) as if it were
    // added to a running schematic; the module keeps no shared id. Throws std::runtime_error
    // when the id has no resource.
    void LoadFromResource(int resourceId);

    // Pins and connectors -----------------------------------------------------------------------
    // Restores connector order from the pins' places (top to bottom, then left to right),
    // renumbers pins and connectors and raises the height to what the pins need.
    virtual void ArrangePins();
    // The module connector at the pin's place in the pin vector; null when the pin is not there.
    CConnectorIn* GetInputForPin(CInstAllIn* pin);
    CConnectorOut* GetOutputForPin(CInstAllOut* pin);
    // Settle the data types of the module's connectors and their pins' inner connectors.
    void ResolveInputPinTypes();
    void ResolveOutputPinTypes();
    // Arranges the pins and resolves both sides with the finishing-load flag set, so that
    // typed Template pins whose links are not in place yet keep their type.
    void FinishLoadingPins();
    // Set while a module finishes loading (process-wide).
    static bool IsFinishingLoad();
    static void SetFinishingLoad(bool finishing);
    // At least one input and one output, every one of type Mono, Stream or Midi.
    bool HasOnlyAudioMidiPins();
    // One Midi input and two outputs of type Mono or Stream.
    bool HasMidiInStereoOut();
    // The pin at the index; null out of range.
    CInstAllIn* GetInputPin(int index);
    CInstAllOut* GetOutputPin(int index);

    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;
    bool IsInputStream(int index) override;
    bool IsOutputStream(int index) override;
    bool IsInputTemplate(int index) override;
    bool IsOutputTemplate(int index) override;
    void GetInputTypes(std::vector<int>& types, int index) override;
    void GetOutputTypes(std::vector<int>& types, int index) override;
    bool IsInputBoundTo(void* object, int index) override;
    bool IsOutputBoundTo(void* object, int index) override;
    void SetInputType(int index, int type) override;
    void SetOutputType(int index, int type) override;

    // Boundary handlers: requests on output i go to output pin i's input connector, messages
    // on input i to input pin i's output connector; out of range or without pin they answer
    // their empty value.
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_BusAllocateOffsets(const std::string& name, int32_t passId, int32_t& runningOffset,
                                int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                        unsigned char* codeBuffer, int32_t& codePosition, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    void R2L_BusInitData(const std::string& name, int32_t passId, CMonoSoundProcess* soundProcess,
                         int index) override;
    void R2L_BusInitSound(const std::string& name, int32_t passId, CSoundInitCollector* collector,
                          int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    int32_t R2L_BusGetOffset(const std::string& name, int32_t passId, int index) override;
    void R2L_SetView(int32_t passId, CLink* link, int index) override;
    void R2L_ClearView(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index) override;
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;
    CMemBlock* R2L_GetMem(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    BitmapArray* R2L_GetBitmapArray(int32_t passId, int index) override;
    MemArray* R2L_GetMemArray(int32_t passId, int index) override;
    float R2L_BusGetFloat(const std::string& name, int32_t passId, int index) override;
    int32_t R2L_BusGetInt(const std::string& name, int32_t passId, int index) override;
    std::string R2L_BusGetString(const std::string& name, int32_t passId, int index) override;
    platform::PointF R2L_BusGetPoint(const std::string& name, int32_t passId, int index) override;
    platform::RectF* R2L_BusGetArea(const std::string& name, int32_t passId, int index) override;
    platform::Color* R2L_BusGetColor(const std::string& name, int32_t passId, int index) override;
    CPaintTool* R2L_BusGetPaintTool(const std::string& name, int32_t passId, int index) override;
    IntArray* R2L_BusGetIntArray(const std::string& name, int32_t passId, int index) override;
    FloatArray* R2L_BusGetFloatArray(const std::string& name, int32_t passId, int index) override;
    StringArray* R2L_BusGetStringArray(const std::string& name, int32_t passId, int index) override;
    PointArray* R2L_BusGetPointArray(const std::string& name, int32_t passId, int index) override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;
    CInstCustom* R2L_GetInstCustom(int32_t passId, int index) override;
    void R2L_InvalidateView(int32_t passId, int index) override;
    void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index) override;
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int index) override;
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                            int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_BusTriggerId(const std::string& name, int32_t passId, int index) override;
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;
    void L2R_MidiAllNotesOff(int32_t passId, int index) override;
    void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index) override;
    void L2R_GetPresetInsts(std::vector<CInst*>& presets, int index) override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin, float zoom,
                  const platform::RectF& clip, uint32_t flags, int index) override;
    void L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value,
                             int index) override;
    void L2R_SetNProgs(int32_t count, int index, bool clear) override;
    void L2R_SetCurrentProg(int32_t program, int index, bool force) override;
    void L2R_ClearCurrentProg(int index, bool trigger) override;
    void L2R_SaveCurrentProg(int index) override;
    void L2R_SetLock(bool locked, int index) override;
    void* L2R_GetRule(int32_t passId, int index) override;
    void L2R_ReLink(int32_t passId, int index) override;
    void L2R_OffsetChange(int32_t passId, CInst* component, int index) override;
    // A change entering a pin with a fixed stream type is turned back upstream.
    void L2R_TypeChanged(int32_t passId, int index) override;
    void L2R_BusReLink(const std::string& name, int32_t passId, int index) override;
    void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                             int index) override;
    // Output pin i itself takes the request, with index i.
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;
    void L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                             int index) override;
    CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect, float scale,
                                          int index) override;
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    void L2R_ViewAreaChanged(int32_t passId, int index) override;
    void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                             int index) override;
    float* R2L_GetColorMatrix(int32_t passId, int index) override;
    float* R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int index) override;
    void L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                      IVoices* voiceOwner, int index) override;
    void L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                          int32_t tag, int index) override;
    void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int index) override;
    int32_t L2R_BusGetInputType(const std::string& name, int32_t passId, int index) override;
    CInst* R2L_GetView(int32_t passId, int index) override;
    void T_Event(CTimedEventBase* event, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;
    void R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                       EndPointSet& endPoints, int index) override;

    // The engine of the schematic; not owned.
    CSynth* m_synth;
    std::vector<CInst*> m_attachList;
    CModuleContent* m_content;
    // Body size when the module has no current GUI.
    int32_t m_gridWidth = 6;
    int32_t m_gridHeight = 3;
    // Scroll offset (pixels) and zoom of the editor view while this module is shown.
    float m_viewOriginX = 0;
    float m_viewOriginY = 0;
    // From the preference "Default Zoom".
    float m_zoom;
    CInstPresetManager* m_presetManager = nullptr;
    // The module GUI that gives the module its size; null when it shows none.
    CInstModuleGui* m_currentGui = nullptr;
    CInstModuleGui* m_panelGui = nullptr;
    uint16_t m_formatVersion = 170;
    uint8_t m_xShift = 0;
    uint8_t m_yShift = 0;
    int16_t m_sharedId = 0;
    bool m_propertyViewPinned = false;
    // Left out (written as an empty slot, without its links) while the engine exports.
    bool m_purgeable = false;
    bool m_syncMarkerSuppressed = false;
    // The editor edits the module's front panel in place (not saved).
    bool m_panelEditing = false;
    // Set while the module's content record is read: the pins it makes resolve their types
    // once, when the module finishes loading, not each time a pin joins.
    bool m_readingContent = false;
    bool m_errorFlag = false;
    // Owned; null until needed.
    CAutoModuleGui* m_autoModuleGui = nullptr;
    CAutoPropertiesGui* m_autoPropertiesGui = nullptr;
    // Entry i mirrors connector i; not owned (the pins are components of the content).
    std::vector<CInstAllOut*> m_outputPins;
    std::vector<CInstAllIn*> m_inputPins;

private:
    void DrawModuleBody(platform::Graphics& graphics, platform::PointF position, float scale);
    void DrawPinLabels(platform::Graphics& graphics, platform::PointF position, float scale);
    void DrawPropertiesSymbol(platform::Graphics& graphics, const platform::RectF& square,
                              float scale);
    void DrawSharedIdMarker(platform::Graphics& graphics, platform::PointF position, float scale);
    // Makes the target GUI (null: none) the current one, in animation steps or at once.
    void ChangeView(CInstModuleGui* target);
    // Writes an animation step's size into the target GUI, or into the module without one.
    void ApplyAnimationSize(CInstModuleGui* target, int32_t width, int32_t height);
    // Calls the operation on every property component of the tree, as the two recursive
    // property-control walks do.
    void ForEachPropertyComponent(void (CInst::*operation)());

    // A joining GUI displaces the enabled hook-up of its kind; a leaving one brings back a
    // displaced hook-up of its kind.
    void DisplaceAutoHookUp(CInstModuleGui* gui);
    void RestoreAutoHookUp(CInstModuleGui* gui);
    // Stores the body size in the current GUI when there is one, else in the module.
    void StoreGridSize(int32_t width, int32_t height);
    // The hook-up part of the module record: a presence flag for each hook-up, each followed by
    // the hook-up's own record.
    void SaveAutoHookUps(platform::Archive& archive);
    void LoadAutoHookUps(platform::Archive& archive, int version);

    // Whether the record asks for UpdateOutputs once the schematic has loaded.
    bool WantsUpdateAfterLoad();
    void ReleaseSharedId();
    void CountSharedId();
    // A repaint of the whole module when it lies in the module shown.
    void RepaintInShownModule();
    // The inner connector of input pin i (its output 0) and of output pin i (its input 0);
    // null out of range or without pin.
    CConnectorOut* InputPinConnector(int index);
    CConnectorIn* OutputPinConnector(int index);
    // The pin follow-test round of UpdateAll and UpdateOutputs.
    void PushFixedInputPinTypes();

    // True while this module holds one count of its shared id in the engine, so that a module
    // detached twice (removed, then deleted) releases it once.
    bool m_sharedIdCounted = false;
};
