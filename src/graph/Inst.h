#pragma once
// The base of every component of a schematic, modules included: its parent module, grid
// position, label, descriptor and its input and output connectors, and the table of virtual
// operations through which the editor, the engine, the links and other components talk to it.
//
// Requests that travel upstream (R2L_) receive the index of the output they are asked through
// as their last argument; messages that travel downstream (L2R_) and timed events receive the
// index of the input they arrive at, last, except the program messages L2R_SetNProgs,
// L2R_SetCurrentProg (index second) and L2R_ClearCurrentProg (index first).

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CConnectorIn;
class CConnectorOut;
class CEmbeddedModule;
class CGuiItemHandle;
class CInstCustom;
class CInstModuleGui;
class CInstWirelessOut;
class CLink;
class CMemBlock;
class CMidiMessage;
class CMonoSoundProcess;
class CMouseEventInfo;
class CMouseTarget;
class CPaintTool;
class CPrimitiveSymbol;
class CSchematicControlArea;
class CSoundInitCollector;
class CStateData;
class CSynth;
class CTimedEventBase;
class IVoices;

namespace platform
{
class Archive;
class Bitmap;
class Color;
class Font;
class GraphicsPath;
class StringFormat;
} // namespace platform

// The pass-id guard used throughout the graph: false for a repeat of the stored pass id;
// otherwise stores the new one and answers true.
bool IsNewPass(int32_t passId, int32_t& storedPassId);

// How a component shows the label its descriptor gives one of its connectors.
enum class ConnectorLabelLook
{
    kShown,  // as the descriptor has it
    kDimmed, // in the disabled label colours
    kHidden, // not drawn
};

class CInst
{
public:
    using IntArray = std::vector<int32_t>;
    using FloatArray = std::vector<float>;
    using StringArray = std::vector<std::string>;
    using PointArray = std::vector<platform::PointF>;
    using BitmapArray = std::vector<platform::Bitmap*>;
    using MemArray = std::vector<CMemBlock*>;
    // The poly stream end points that a search collects.
    using EndPointSet = std::set<CInst*>;

    // Type code: the component type id; the position is truncated to whole grid units.
    CInst(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    CInst(const CInst&) = delete;
    CInst& operator=(const CInst&) = delete;

    // Non-virtual operations ---------------------------------------------------------------

    // Deletes the inputs, then the outputs (each connector deletes its links), and empties
    // both lists.
    void DeleteConnectors();
    // A fresh pass id: the engine's counter raised by one, or without engine the process-wide
    // fallback counter's value before it is raised (0 first).
    int32_t NewPassId();
    // Stores a fresh pass id from the engine in the variable unless there is no engine or its
    // trigger-limit mode is the high one; returns the variable.
    int32_t RenewPassId(int32_t& passId);
    // True when the engine's destruction has begun; false without engine.
    bool IsEngineClosing();
    // True unless the trigger-limit mode (the engine's, or the default without one) is 1.
    bool IsNormalTriggerLimit();
    // True without engine or while the engine fans out a trigger.
    bool IsInTrigger();
    // While the engine loads a schematic: appends the component (duplicates included) to the
    // engine's list of components that get UpdateOutputs after the load.
    void RegisterForUpdateAfterLoad();
    // Outside run modes 1 to 3 and with an engine: joins or leaves the parent module's attach
    // list, whose members hear of the module's OnDetach and OnAttach.
    void AddToModuleAttachList();
    void RemoveFromModuleAttachList();
    // True when the module is the parent or an ancestor of it.
    bool IsInsideModule(CInstCustom* module);
    // The input at the index; null outside the vector.
    CConnectorIn* GetInput(int index);
    CConnectorOut* GetOutput(int index);
    // Applies a copy of a dialog's chosen state as one undoable change through the engine's
    // schematic window; nothing without one.
    void ShowDialog(CStateData* stateData);
    // Draws the component scaled into a target rectangle (toolbox and library previews).
    void DrawFitted(platform::Graphics* graphics, const platform::RectF& target, uint32_t flags);
    // Front-panel items reached through output 0, each asked with a fresh pass id: their panel
    // areas in list order, the smallest rectangle around them (all zero for none), and whether
    // one of them is the module GUI. A component without outputs has no items.
    void GetGuiItemAreas(std::vector<platform::RectF>& areas);
    void GetGuiItemBounds(platform::RectF& bounds);
    bool HasGuiItem(CInstModuleGui* moduleGui);

    CInstCustom* GetParent() const { return m_parent; }
    void SetParent(CInstCustom* parent) { m_parent = parent; }
    int16_t GetIndex() const { return m_index; }
    void SetIndex(int16_t index) { m_index = index; }
    const std::string& GetLabel() const { return m_label; }
    CPrimitiveSymbol* GetSymbol() const { return m_symbol; }
    // The descriptor's type id; 0 without descriptor.
    int16_t GetTypeId() const;
    std::vector<CConnectorIn*>& GetInputs() { return m_inputs; }
    std::vector<CConnectorOut*>& GetOutputs() { return m_outputs; }

    // Virtual operations, in table order ------------------------------------------------------

    // Identity, persistence and attachment.
    // Deletes the inputs, then the outputs; each connector deletes its remaining links.
    virtual ~CInst();
    // The display name of the class.
    virtual std::string GetName();
    // The description shown for the component.
    virtual std::string GetHelpText();
    // Reads the common record (position, label), then the component's own data.
    virtual void LoadCommon(platform::Archive& archive, int version);
    // Writes the common record (type id, position, label), then the component's own data.
    virtual void SaveCommon(platform::Archive& archive);
    // Reads the component's own data.
    virtual void Load(platform::Archive& archive, int version);
    // Writes the component's own data.
    virtual void Save(platform::Archive& archive);
    // Takes the links of every input, then of every output, out of the running graph.
    virtual void Detach();
    // Puts them back.
    virtual void Attach();
    // The module around the component was detached; drops pending redraws.
    virtual void OnDetach();
    // The module around the component was attached.
    virtual void OnAttach();
    // Spreads the concrete stream types on the inputs through the component.
    virtual void UpdateOutputs();
    // UpdateOutputs with the engine's update-nesting count raised.
    virtual void UpdateAll();

    // Position and geometry.
    // Moves by the delta rounded to whole units, clamped to 0..65535; true when moved.
    virtual bool MoveBy(platform::PointF delta);
    // Sets the body size of a resizable body; true when it changed.
    virtual bool Resize(platform::PointF size);
    // True for components whose body can be resized (those that override Resize).
    virtual bool HasBodyControl();
    virtual uint16_t GetX();
    virtual uint16_t GetY();
    // The descriptor's body moved to the position, times the zoom; -999 everywhere without one.
    virtual platform::RectF GetRect(float zoom);
    // The label's box for a position, in grid units.
    virtual platform::RectF GetLabelRect(platform::PointF point);
    // The engine of the schematic, asked of the parent; a module answers its own.
    virtual CSynth* GetSynth();
    // Stores the label (and shows it in the property item of a component in the panel).
    virtual void SetLabel(const std::string& label);

    // Kind queries.
    // True when the parent is the module that the engine shows.
    virtual bool IsInRootModule();
    // True when the component has an engine and its parent's content lists it.
    virtual bool IsInSchematic();
    // True when the descriptor marks the type as superseded.
    virtual bool IsSuperseded();
    virtual bool IsCustom();
    virtual bool IsModule();
    virtual bool IsInPropertyPanel();
    virtual bool IsWirelessIn();
    virtual bool IsWirelessOut();
    virtual bool IsComPort();
    virtual bool IsIOComponent();
    virtual bool IsAllEdit();
    virtual bool IsSpareKind();
    virtual bool IsProperty();
    // True when the component (for a module: something inside it) carries an error mark.
    virtual bool HasError();
    // Bit mask of the driver library groups the component needs.
    virtual uint32_t GetRequiredDllGroups();

    // Connector indexes, types and editing.
    // A module pin stores its pin index.
    virtual void SetOutIndex(int index);
    virtual void SetInIndex(int index);
    // A link of the input was added or removed.
    virtual void OnInputUnlinked(int index);
    // A link of the output was added or removed; returns generic streams to their types.
    virtual void OnOutputUnlinked(int index);
    // True when the descriptor or a connector's allowed types use the type code.
    virtual bool UsesType(int type);
    // Sets a connector's data type; nothing outside the vector.
    virtual void SetInputType(int index, int type);
    virtual void SetOutputType(int index, int type);
    // Whether a connector's type is Template, Stream, StreamBoolean or StreamDouble.
    virtual bool IsInputTemplate(int index);
    virtual bool IsOutputTemplate(int index);
    virtual bool IsInputStream(int index);
    virtual bool IsOutputStream(int index);
    virtual bool IsInputStreamBoolean(int index);
    virtual bool IsOutputStreamBoolean(int index);
    virtual bool IsInputStreamDouble(int index);
    virtual bool IsOutputStreamDouble(int index);
    // Whether the input counts as linked (a new link triggers it only then).
    virtual bool IsInputLinked(int index);
    // Whether the connector editor may change the connector.
    virtual bool CanEditInput(int index);
    virtual bool CanEditOutput(int index);
    // The first editable connector; -1 for none.
    virtual int GetFirstEditableInput();
    virtual int GetFirstEditableOutput();
    // Whether the editor may change the connector's data type.
    virtual bool CanChangeOutputType(int index);
    virtual bool CanChangeInputType(int index);
    // The data types the connector may take.
    virtual void GetInputTypes(std::vector<int>& types, int index);
    virtual void GetOutputTypes(std::vector<int>& types, int index);
    // Told before the connector editor removes, inserts or moves a connector.
    virtual void OnRemoveInput(int index);
    virtual void OnInsertInput(int index);
    virtual void OnMoveInput(int from, int to);
    virtual void OnRemoveOutput(int index);
    virtual void OnInsertOutput(int index);
    virtual void OnMoveOutput(int from, int to);

    // Drawing and mouse: positions in grid units, zoom in pixels per grid unit.
    // Adds the body outline to a path.
    virtual void AddOutlineToPath(platform::GraphicsPath* path, platform::PointF position,
                                  float zoom);
    // Culls against the clip rectangle (none: no culling), then draws at the position.
    virtual void Draw(platform::Graphics* graphics, float zoom, const platform::RectF* clip,
                      uint32_t flags);
    // The same culling, then only the connectors.
    virtual void DrawConnectors(platform::Graphics* graphics, float zoom,
                                const platform::RectF* clip, uint32_t flags);
    // Shadow, descriptor graphics, body, mark, connectors and label, in that order.
    virtual void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                        const platform::RectF* clip, uint32_t flags);
    // The component's own face.
    virtual void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                          const platform::RectF* clip, uint32_t flags);
    // Asked at each drawing for every connector that has a label in the descriptor (index on
    // its side); the descriptor is shared by every component of the type, so a component whose
    // labels follow its own state answers here. Shown by default.
    virtual ConnectorLabelLook GetConnectorLabelLook(bool input, int index);
    // Outputs, then inputs; phase 1 draws their shadows.
    virtual void DrawConnectorsAt(platform::Graphics* graphics, platform::PointF position,
                                  float zoom, int phase, const platform::RectF* clip,
                                  uint32_t flags);
    virtual void DrawLabel(platform::Graphics* graphics, platform::PointF position, float zoom,
                           const platform::RectF* clip, uint32_t flags);
    virtual void DrawSupersededMark(platform::Graphics* graphics, platform::PointF position,
                                    float zoom, const platform::RectF* clip, uint32_t flags);
    virtual void DrawErrorMark(platform::Graphics* graphics, platform::PointF position, float zoom,
                               const platform::RectF* clip, uint32_t flags);
    // Asks the engine to redraw a rectangle of the component (grid units, relative to it).
    virtual void Invalidate(const platform::RectF& rect);
    // A mouse or drag-and-drop event; a component that takes it sets the handled flag.
    virtual void OnMouse(CMouseEventInfo& event);
    // The cursor and tool-tip record for a point relative to the component; null for none.
    virtual CMouseTarget* GetMouseTarget(platform::PointF point);
    // Unused slots, kept so that the table keeps its order.
    virtual void ReservedHook1(intptr_t, intptr_t, intptr_t);
    virtual void ReservedHook2(intptr_t, intptr_t, intptr_t, intptr_t);
    virtual void ReservedHook3(intptr_t, intptr_t, intptr_t, intptr_t);
    // True when the point (relative to the component) lies on its panel.
    virtual bool HitTestPanel(platform::PointF point, float zoom);

    // GUI state and property panel.
    // Takes the state of an in-place edit or dialog; the caller keeps the object.
    virtual void SetData(CStateData* stateData);
    // A new copy of the component's state, owned by the caller; null by default.
    virtual CStateData* GetData();
    // True when the bound sound process is set and is the object.
    virtual bool IsInputBoundTo(void* object, int index);
    virtual bool IsOutputBoundTo(void* object, int index);
    // The property item of a property component.
    virtual CEmbeddedModule* GetPropertyItem();
    // Puts the component into its module's property panel, or takes it out.
    virtual void RefreshPropertyItem();
    // The property control reports a new value.
    virtual void OnPropertyValue(int32_t passId, int index);
    virtual void CreatePropertyControl();
    virtual void UpdatePropertyControl();
    virtual void DestroyPropertyControl();
    virtual void ApplyPropertyEdit();
    virtual void ReparseTree();
    virtual void NotifyTree();

    // MIDI.
    // True for components that handle MIDI on the GUI thread.
    virtual bool IsMidiDeferred();
    // Defers the message to the GUI queue, or hands it to L2R_MidiEvent at once.
    virtual void OnMidiMessage(const CMidiMessage& message, int32_t code);

    // Stream compilation.
    // Reserves the component's data-block rows; the counter advances by their size.
    virtual void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index);
    virtual void R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                        int32_t& runningOffset, int index);
    // Appends the code of a stage (0 to 3) at the position, which advances.
    virtual void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                             int32_t& codePosition, int index);
    virtual void R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                unsigned char* codeBuffer, int32_t& codePosition, int index);
    // A poly section's sound is initialised.
    virtual void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index);
    // A sound process's data block is initialised.
    virtual void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index);
    virtual void R2L_BusInitData(const std::string& name, int32_t passId,
                                 CMonoSoundProcess* soundProcess, int index);
    virtual void R2L_BusInitSound(const std::string& name, int32_t passId,
                                  CSoundInitCollector* collector, int index);
    // The data-block offset of the output's value; 0 by default.
    virtual int32_t R2L_GetOffset(int32_t passId, int index);
    virtual int32_t R2L_BusGetOffset(const std::string& name, int32_t passId, int index);

    // Mouse capture.
    // A component downstream takes the mouse capture through the link.
    virtual void R2L_SetView(int32_t passId, CLink* link, int index);
    // It releases the capture.
    virtual void R2L_ClearView(int32_t passId, int index);

    // Value requests.
    virtual bool R2L_GetBoolean(int32_t passId, int index);
    virtual int32_t R2L_GetInt(int32_t passId, int index);
    virtual float R2L_GetFloat(int32_t passId, int index);
    virtual std::string R2L_GetString(int32_t passId, int index);
    virtual platform::RectF* R2L_GetArea(int32_t passId, int index);
    virtual platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index);
    virtual platform::PointF R2L_GetPoint(int32_t passId, int index);
    virtual PointArray* R2L_GetPointArray(int32_t passId, int index);
    virtual platform::Color* R2L_GetColor(int32_t passId, int index);
    virtual CPaintTool* R2L_GetPaintTool(int32_t passId, int index);
    // A font scaled by the zoom.
    virtual platform::Font* R2L_GetFont(int32_t passId, float zoom, int index);
    virtual platform::Bitmap* R2L_GetBitmap(int32_t passId, int index);
    // An image owned by the answering component.
    virtual void* R2L_GetImage(int32_t passId, int index);
    virtual CMemBlock* R2L_GetMem(int32_t passId, int index);
    virtual IntArray* R2L_GetIntArray(int32_t passId, int index);
    virtual FloatArray* R2L_GetFloatArray(int32_t passId, int index);
    virtual StringArray* R2L_GetStringArray(int32_t passId, int index);
    virtual BitmapArray* R2L_GetBitmapArray(int32_t passId, int index);
    virtual MemArray* R2L_GetMemArray(int32_t passId, int index);

    // Bus value requests: the element's value by its name.
    virtual float R2L_BusGetFloat(const std::string& name, int32_t passId, int index);
    virtual int32_t R2L_BusGetInt(const std::string& name, int32_t passId, int index);
    virtual std::string R2L_BusGetString(const std::string& name, int32_t passId, int index);
    virtual platform::PointF R2L_BusGetPoint(const std::string& name, int32_t passId, int index);
    virtual platform::RectF* R2L_BusGetArea(const std::string& name, int32_t passId, int index);
    virtual platform::Color* R2L_BusGetColor(const std::string& name, int32_t passId, int index);
    virtual CPaintTool* R2L_BusGetPaintTool(const std::string& name, int32_t passId, int index);
    virtual IntArray* R2L_BusGetIntArray(const std::string& name, int32_t passId, int index);
    virtual FloatArray* R2L_BusGetFloatArray(const std::string& name, int32_t passId, int index);
    virtual StringArray* R2L_BusGetStringArray(const std::string& name, int32_t passId, int index);
    virtual PointArray* R2L_BusGetPointArray(const std::string& name, int32_t passId, int index);

    // Further requests and messages.
    // Where the mouse is, for cursors and tool tips; null for no answer.
    virtual CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                   int index);
    // The module behind the output.
    virtual CInstCustom* R2L_GetInstCustom(int32_t passId, int index);
    // Repaint the whole view, or a rectangle of it (grid units).
    virtual void R2L_InvalidateView(int32_t passId, int index);
    virtual void R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index);
    // Unused slot, kept so that the table keeps its order.
    virtual void ReservedRequest1(int32_t passId, int index);
    // A preset reports a parameter value, or the start and end of its recording, to the host.
    virtual void R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int index);
    virtual void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                                    int index);
    // A trigger arrives at the input.
    virtual void L2R_TriggerId(int32_t passId, int index);
    // A trigger of a bus element arrives.
    virtual void L2R_BusTriggerId(const std::string& name, int32_t passId, int index);
    virtual void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index);
    virtual void L2R_MidiAllNotesOff(int32_t passId, int index);
    // Appends a handle for each panel view reached downstream.
    virtual void L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index);
    // Appends the preset components reached downstream.
    virtual void L2R_GetPresetInsts(std::vector<CInst*>& presets, int index);
    // A mouse event of a panel; the receiver that takes it sets its handled flag.
    virtual void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index);
    // Draws the view downstream at an origin (pixels) and zoom within the clip rectangle.
    virtual void L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                          float zoom, const platform::RectF& clip, uint32_t flags, int index);
    // The concrete type that the input asks for; 0 when it asks for none.
    virtual int32_t ResolveInputType(int32_t passId, int index);
    // The host changed a parameter.
    virtual void L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value, int index);
    // Program messages of the preset manager.
    virtual void L2R_SetNProgs(int32_t count, int index, bool clear);
    virtual void L2R_SetCurrentProg(int32_t program, int index, bool force);
    virtual void L2R_ClearCurrentProg(int index, bool trigger);
    virtual void L2R_SaveCurrentProg(int index);
    virtual void L2R_SetLock(bool locked, int index);
    // The address of the component's grammar rule object; null for none.
    virtual void* L2R_GetRule(int32_t passId, int index);
    // The stream graph changed: relink and recompile.
    virtual void L2R_ReLink(int32_t passId, int index);
    // A component upstream moved its data offsets.
    virtual void L2R_OffsetChange(int32_t passId, CInst* component, int index);
    // The type on the input changed; spreads through Template and generic stream inputs.
    virtual void L2R_TypeChanged(int32_t passId, int index);
    virtual void L2R_BusReLink(const std::string& name, int32_t passId, int index);
    virtual void L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                                     int index);
    // A concrete stream type reached the component: generic stream connectors take it.
    virtual void R2L_SetInOutType(int32_t passId, int32_t type, int index);
    // Appends the wireless outputs reached downstream.
    virtual void L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                                     int index);
    // Where a native control for a rectangle of the panel goes; null for no answer.
    virtual CSchematicControlArea* R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                  float scale, int index);
    // The view area (grid units) behind the output; null for none.
    virtual platform::RectF* R2L_GetViewArea(int32_t passId, int index);
    // The view area upstream changed size.
    virtual void L2R_ViewAreaChanged(int32_t passId, int index);
    // Unused slot, kept so that the table keeps its order.
    virtual void ReservedRequest2(int32_t passId, int index);
    virtual void R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                                     int index);
    // The address of a 5 x 5 colour matrix; null for none.
    virtual float* R2L_GetColorMatrix(int32_t passId, int index);
    virtual float* R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int index);
    // Voice messages of a Voices link.
    virtual void L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                              int32_t tag, IVoices* voiceOwner, int index);
    virtual void L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                 int32_t tag, int index);
    virtual void L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                 int32_t tag, int index);
    virtual void L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                  int32_t tag, int index);
    // Appends the element names of the bus behind the output.
    virtual void R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int index);
    // The data type of a bus element; 0 when unknown.
    virtual int32_t L2R_BusGetInputType(const std::string& name, int32_t passId, int index);
    // The component that hosts the view; null for none.
    virtual CInst* R2L_GetView(int32_t passId, int index);
    // A timed event delivered at the input; code 99 marks deferred MIDI.
    virtual void T_Event(CTimedEventBase* event, int index);
    // True when a stream downstream is running.
    virtual bool L2R_StreamIsActive(int32_t passId, int index);
    // The search for the end points of a poly stream, downstream and upstream.
    virtual void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index);
    virtual void L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                               EndPointSet& endPoints, int index);
    virtual void R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index);
    virtual void R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                               EndPointSet& endPoints, int index);

    // Members ----------------------------------------------------------------------------------

    // The module whose content holds the component; null for the top-level module.
    CInstCustom* m_parent;
    // Last pass id accepted by the guarded default handlers and by subclasses.
    int32_t m_lastPassId = -1;
    // Position in the parent's component list; -1 until placed.
    int16_t m_index = -1;
    uint16_t m_x = 0;
    uint16_t m_y = 0;
    std::string m_label;
    // The descriptor of the type code; not owned, null when the code has none.
    CPrimitiveSymbol* m_symbol = nullptr;
    std::vector<CConnectorIn*> m_inputs;
    std::vector<CConnectorOut*> m_outputs;
    // The sound process the component drives (an audio output's main process).
    void* m_boundObject = nullptr;

private:
    void CreateConnectors();
};

// For tests: the fallback pass-id counter of components without engine starts at the value.
void ResetFallbackPassId(int32_t value = 0);
