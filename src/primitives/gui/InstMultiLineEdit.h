#pragma once
// A text box on the schematic: its body shows a block of text that the user edits in place in
// a multi-line editor opened over the body; a String input or a MIDI message replaces the text,
// and output 0 hands it on. Readers may read the text as any of a dozen value types, parsed
// from comma- and line-separated parts. The retired type id 25 makes the same component; only
// its stored data (the text alone) differs.
//
// The text changes under the audio mutex, on any thread that triggers the component or edits
// it; a request reads it under the same mutex and builds its answer into one of the requesting
// thread's own, kept until that thread asks again. A paint only tries the mutex to take a new
// text into the body's editor, and takes it at a later paint when the mutex is busy.

#include "editor/code/MultiLineEditorOwner.h"
#include "editor/code/MultiLineStateData.h"
#include "graph/Inst.h"
#include "platform/draw/Color.h"
#include "primitives/gui/TextAnswers.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CMultiLineEditor;
class CPaintTool;

class CInstMultiLineEdit final : public CInst, public IMultiLineEditorOwner
{
public:
    static constexpr int16_t kTypeId = 236;
    static constexpr int16_t kRetiredTypeId = 25;
    // The in-place editor's child id in the schematic window.
    static constexpr uint32_t kEditorControlId = 3;

    CInstMultiLineEdit(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstMultiLineEdit() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // The whole body: width = round(max(w - 4, 1)), height = round(max(h - 2, 2)).
    bool Resize(platform::PointF size) override;
    bool HasBodyControl() override;
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    // A left press edits, the wheel scrolls.
    void OnMouse(CMouseEventInfo& event) override;
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    // Takes a CMultiLineStateData and fires output 0.
    void SetData(CStateData* stateData) override;
    CStateData* GetData() override;
    bool IsMidiDeferred() override;

    bool R2L_GetBoolean(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    platform::StringFormat* R2L_GetStringFormat(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    CPaintTool* R2L_GetPaintTool(int32_t passId, int index) override;
    platform::Font* R2L_GetFont(int32_t passId, float zoom, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    // Input 0 replaces the text.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The message's description replaces the text.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    // IMultiLineEditorOwner.
    float GetFontHeight() override;
    void OnEditChanged() override;
    void OnEditFinished(const CMultiLineStateData& oldState,
                        const CMultiLineStateData& newState) override;
    uint32_t GetColor(int index) override;

    const CMultiLineStateData& GetState() const { return m_state; }
    const std::string& GetText() const { return m_state.text; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    int16_t GetCreatedTypeId() const { return m_createdTypeId; }
    // The body's editor and the in-place one, made on first use.
    CMultiLineEditor& GetBodyEditor();
    CMultiLineEditor& GetEditingEditor();
    // Opens the in-place editor over the edit area; point is where the press landed (grid
    // units of the module).
    void BeginEditing(platform::PointF point);

private:
    // Replaces the text unless the in-place editor is open or the text is the same.
    void SetText(const std::string& text, int32_t passId);
    // Under the audio mutex: the text changed.
    void MarkStale();
    // Whether the in-place editor is open: on the GUI thread (or under the GUI lock) its
    // window says; another thread reads what the GUI thread last found.
    bool IsEditing() const;
    bool IsEditorShown() const;
    // The calling thread's array, built again when the text changed since it was built.
    template <typename A, typename Build>
    A* ArrayAnswer(CThreadAnswers<CVersionedAnswer<A>>& answers, const Build& build);
    // The state, and its text, copied under the audio mutex (a paint's text as CPaintKept
    // reads it).
    CMultiLineStateData CopyState();
    std::string Text();

    float m_width = 10;
    float m_height = 14;
    // Its text changes under the audio mutex.
    CMultiLineStateData m_state;
    // Counts the text's changes; under the audio mutex.
    uint64_t m_textVersion = 1;
    // The body's editor waits for the new text.
    std::atomic<bool> m_reload{false};
    int16_t m_createdTypeId;
    CTextAnswers m_answers;
    CPaintKept<std::string> m_paintedText;
    std::unique_ptr<CMultiLineEditor> m_editingEditor;
    // The GUI thread's last look at the in-place editor, for triggers of other threads.
    mutable std::atomic<bool> m_editing{false};
    std::unique_ptr<CMultiLineEditor> m_bodyEditor;
    CMouseTarget m_target;
};
