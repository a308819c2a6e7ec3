#pragma once
// The code component: a stream component whose code the user writes, in assembly (type id 22)
// or in DSP code (type id 154). DSP text is translated to assembly text once, when first
// needed; the assembly text is assembled into the component's code object. Inputs and outputs
// follow the declarations of the code: output 0 (a String output with the compiled text) is
// fixed, outputs 1..n and inputs 0..m-1 carry the declared names and types. Connectors that no
// declaration needs any more are taken off when unlinked and kept for reuse; linked ones stay.
//
// The component saves its text with the assembled code object, so that a plug-in loads ready
// code; a stored object is used only when it was assembled for this processor (target 2) by
// the current format version, otherwise the text is assembled anew.

#include "dsp/InstStreamBase.h"
#include "editor/code/MultiLineEditorOwner.h"
#include "editor/code/MultiLineStateData.h"
#include "platform/ui/WindowTypes.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCodeParser;
class CConnectorIn;
class CConnectorOut;
class CMultiLineEditor;

inline constexpr int16_t kTypeIdAsmCode = 22;
inline constexpr int16_t kTypeIdDspCode = 154;

// Languages of the code component.
inline constexpr int kCodeLanguageAssembly = 0;
inline constexpr int kCodeLanguageDsp = 1;

class CInstStreamCode : public CInstStreamBase, public IMultiLineEditorOwner
{
public:
    CInstStreamCode(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstStreamCode() override;

    // The assembly text: DSP text still pending is translated first (once per text).
    std::string GetAssemblyText();
    // The text as the user wrote it (DSP or assembly).
    const std::string& GetSourceText() const;
    // With an engine, under the audio mutex: assembles the text anew, then the connectors
    // follow the declarations and the non-stream inputs are bound to their variables.
    void Recompile();
    // Connectors follow the declarations of the code object; surplus unlinked ones are taken
    // off unless keepSurplus is set.
    void UpdateConnectors(bool keepSurplus);
    CConnectorIn* AddInputConnector(int type, bool draw);
    CConnectorOut* AddOutputConnector(int type, bool draw);
    // Binds every variable named like a non-stream input to that input.
    void BindInputVariables(CCompiledCode* code);
    // A non-stream input changed: its variable writes the new value into every running process.
    void SetInputValue(int32_t passId, int index);
    // Generic stream connectors take the kind of the type.
    void SetStreamKind(int type, int32_t passId);
    // Rewrites the source text saved by older versions.
    void ApplyCompatibility(int version);
    // The editing window: without a window layer it only takes the state and checks it. A point
    // (grid units of the parent module) with positive x and y puts the caret where it lies.
    void OpenEditor(platform::PointF point);
    // The editor's rectangle in window pixels for the component at a position (grid units),
    // a zoom and the view's scroll offset (pixels).
    platform::WindowRect GetEditorRect(platform::PointF position, float zoom,
                                       platform::PointF viewOffset);

    int GetLanguage() const { return m_language; }
    const CMultiLineStateData& GetState() const { return m_state; }
    bool IsTranslationPending() const { return m_pending; }
    bool IsAnnouncing() const { return m_announce; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    int GetStreamKind() const { return m_streamKind; }
    size_t GetSpareInputCount() const { return m_spareInputs.size(); }
    size_t GetSpareOutputCount() const { return m_spareOutputs.size(); }
    // The editor that draws the text into the body, and the one the user edits in; each is
    // made on first use with the component's state, since a schematic that only runs never
    // asks for them.
    CMultiLineEditor& GetDisplayEditor();
    CMultiLineEditor& GetEditingEditor();

    // IMultiLineEditorOwner.
    CMultiLineEditorParser* GetParser() override;
    float GetFontHeight() override;
    void OnEditChanged() override;
    void OnEditFinished(const CMultiLineStateData& oldState,
                        const CMultiLineStateData& newState) override;
    uint32_t GetColor(int index) override;
    uint32_t GetFormatColor(int style, bool background) override;

    // CInst.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void UpdateOutputs() override;
    bool Resize(platform::PointF size) override;
    // The body takes its size from the corner the user drags.
    bool HasBodyControl() override { return true; }
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;
    bool IsOutputStream(int index) override;
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    void OnMouse(CMouseEventInfo& event) override;
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    // Takes a CMultiLineStateData (what the editors and an undoable text edit hand over): the
    // source text is compiled anew. Other states are ignored.
    void SetData(CStateData* stateData) override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_TypeChanged(int32_t passId, int index) override;
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;

    // CInstStreamBase.
    bool IsOutputName(const std::string& name) override;
    bool IsInputName(const std::string& name) override;

private:
    // Sets the source text and the assembly text as a new text to compile.
    void TakeSourceText();
    bool IsDeclaredGenericOutput(size_t declared) const;
    void LoadMarkers(platform::Archive& archive, int version);
    // Reads code objects; the last usable one becomes the code object.
    void LoadCodeObjects(platform::Archive& archive, int version, int count);
    bool IsReadingSchematic();
    // The mouse wheel scrolls the body's text by three lines a notch.
    void OnMouseWheel(CMouseEventInfo& event);
    // With an engine, output 0 announces a new text.
    void AnnounceText();

    int m_language;
    std::string m_assemblyText;
    bool m_pending = false;
    // The last translation of the DSP text failed (a syntax error, or an array no data block
    // holds): the assembly text holds no code, and the component shows an error.
    bool m_translationFailed = false;
    CMultiLineStateData m_state;
    bool m_announce = true;
    float m_width = 20;
    float m_height = 18;
    std::vector<CConnectorIn*> m_spareInputs;
    std::vector<CConnectorOut*> m_spareOutputs;
    int m_streamKind = 39;
    int32_t m_typeChangedPassId = -1;
    int32_t m_setInOutTypePassId = -1;
    std::unique_ptr<CCodeParser> m_parser;             // null until the editors first ask for it
    std::unique_ptr<CMultiLineEditor> m_displayEditor; // null until first used
    std::unique_ptr<CMultiLineEditor> m_editingEditor; // null until first used
    bool m_firstDrawn = false;
    CMouseTarget m_mouseTarget;
};
