#pragma once
// The value edit: one input and one output of the same type (Float, Int, String or Boolean),
// one value shown as text in a box on the body. The user types a new value (an in-place edit),
// drags it (Float and Int) or clicks it (Boolean); a trigger takes the input's value; every
// change triggers the output. A String edit is also a constant of the drawing types: areas,
// points, colours, paint tools, fonts, string formats and arrays are parsed from its text.
//
// The value and its text change under the audio mutex, on any thread that triggers the edit,
// pulls its value or edits it; a request reads them under the same mutex and builds what it
// parses into an answer of the requesting thread's own, kept until that thread asks again. A
// paint only tries the mutex for the text, and shows a new one at a later paint when it is busy.

#include "editor/schematic/widgets/EditorOwner.h"
#include "graph/InstProperty.h"
#include "platform/draw/Color.h"
#include "primitives/gui/TextAnswers.h"
#include "primitives/gui/draw/MouseTarget.h"

#include <cstdint>
#include <memory>
#include <string>

class CEditAutoClose;
class CPaintTool;

class CInstAllEdit : public CInstProperty, public IEditorOwner
{
public:
    // Type ids by value type.
    static constexpr int16_t kFloatTypeId = 11;
    static constexpr int16_t kIntTypeId = 29;
    static constexpr int16_t kStringTypeId = 88;
    static constexpr int16_t kBooleanTypeId = 406;

    // 11 gives a Float edit, 29 Int, 406 Boolean, any other id String.
    CInstAllEdit(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstAllEdit() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Body width, the property part, then the value of the type the id gave.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Width of the text box: the size's width minus 4, at least 1; outputs follow the right
    // edge. True when the width changed.
    bool Resize(platform::PointF size) override;
    bool HasBodyControl() override { return true; }
    bool IsAllEdit() override { return true; }
    bool IsProperty() override { return true; }
    bool IsMidiDeferred() override { return true; }
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    void SetInputType(int index, int type) override;
    void SetOutputType(int index, int type) override;
    bool CanChangeOutputType(int) override { return true; }
    bool CanChangeInputType(int) override { return true; }
    // Float, Int, String, Boolean for index 0; none otherwise.
    void GetInputTypes(std::vector<int>& types, int index) override;
    void GetOutputTypes(std::vector<int>& types, int index) override;
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    void OnMouse(CMouseEventInfo& event) override;
    CMouseTarget* GetMouseTarget(platform::PointF point) override;
    // Takes a CEditStateData's text as the display text.
    void SetData(CStateData* stateData) override;
    // A new CEditStateData of the display text; the caller owns it.
    CStateData* GetData() override;
    void OnPropertyValue(int32_t passId, int index) override;
    void CreatePropertyControl() override;
    void ApplyPropertyEdit() override { OpenInPlaceEdit(); }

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
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // String edits show the message as text; the others ignore MIDI.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    // The in-place edit's reports.
    void OnEditChanged(const std::string& text) override;
    void OnEditFinished(const std::string& startText, const std::string& finalText, bool moveNext,
                        bool second) override;

    // Switches to value type 1, 2, 3 or 15 with its descriptor; the text is kept and read
    // again without triggering.
    void SetValueType(int32_t type);
    // The display text changed: the value is read from it, the text normalised, and (unless
    // suppressed) the output triggered.
    void ApplyText();
    // The value read from the display text, and the text normalised, under the audio mutex.
    void ApplyTextToValue();
    // The value to the display text.
    void UpdateText();
    void ReadInput(int32_t passId);
    void ReadEmbeddedControl(int32_t passId);
    // In grid units relative to the component; all zero when the descriptor has no such area.
    platform::RectF GetEditAreaRect();
    platform::RectF GetDragAreaRect();
    void ApplyDrag(const CMouseEventInfo& event);
    void OpenInPlaceEdit();

    int32_t GetValueType() const { return m_valueType; }
    const std::string& GetDisplayText() const { return m_displayText; }
    // The text as the user gave it, then ApplyText.
    void SetDisplayText(std::string text);
    float GetFloatValue() const { return m_floatValue; }
    int32_t GetIntValue() const { return m_intValue; }
    bool GetBoolValue() const { return m_boolValue; }
    const std::string& GetStringValue() const { return m_stringValue; }
    float GetBodyWidth() const { return m_bodyWidth; }
    bool IsDragging() const { return m_dragging; }
    CEditAutoClose* GetInPlaceEdit() const { return m_inPlaceEdit.get(); }

private:
    // The String value, after the pull a String request takes.
    std::string StringValue(int32_t passId);
    // Under the audio mutex: the String value changed.
    void SetArraysDirty();
    // The String value, put in place under the audio mutex; the arrays read from it are parsed
    // again at their next request.
    void SetStringValue(std::string value);
    // The display text, copied under the audio mutex.
    std::string CopyDisplayText();
    // Puts the value that the call of the value type asks in place under the audio mutex.
    template <typename Float, typename Int, typename Boolean, typename Text>
    void PutValue(const Float& askFloat, const Int& askInt, const Boolean& askBoolean,
                  const Text& askText);
    // The calling thread's array of the String value's parts, each read by element.
    template <typename A, typename Element>
    A* ArrayAnswer(CThreadAnswers<CVersionedAnswer<A>>& answers, const Element& element);
    // A fresh pass id becomes the last trigger pass id and goes to the output and the
    // property control.
    void TriggerChange();
    void TriggerPropertyControl(int32_t passId);
    void InvalidateEditArea();
    // The edit-finished record of a change to the schematic window.
    void RecordChange(const std::string& before, const std::string& after, uint8_t moveNext,
                      uint8_t rePress);
    // Whether the pull must re-read the input (the pull pass-id rule).
    bool TakesPull(int32_t passId);
    // The value, pulled first by pull(input 0) when a pull is due (TakesPull), and the text
    // updated; read and pulled under the audio mutex (a paint's as CPaintKept reads it).
    template <typename T, typename Pull>
    T PulledValue(CPaintKept<T>& painted, int32_t passId, const T& value, const Pull& pull);

    std::unique_ptr<CEditAutoClose> m_inPlaceEdit;
    bool m_suppress = false;
    int32_t m_lastTriggerPassId = -1;
    int32_t m_lastPullPassId = -1;
    std::string m_displayText;
    int32_t m_valueType = 20;
    float m_floatValue = 0;
    bool m_boolValue = false;
    int32_t m_intValue = 0;
    std::string m_stringValue;
    // Counts the String value's changes; under the audio mutex.
    uint64_t m_stringVersion = 1;
    // The text the last paint showed; the painting thread's alone.
    std::string m_paintedText;
    CTextAnswers m_answers;
    // A paint's values, by kind (RequestLock.h).
    CPaintKept<float> m_paintedFloat;
    CPaintKept<int32_t> m_paintedInt;
    CPaintKept<bool> m_paintedBoolean;
    CPaintKept<std::string> m_paintedString;
    bool m_dragging = false;
    float m_dragStep = 0;
    float m_dragStartValue = 0;
    platform::PointF m_dragStartPoint;
    CMouseTarget m_mouseTarget;
    float m_bodyWidth = 10;
};
