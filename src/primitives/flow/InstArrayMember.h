#pragma once
// The base of the array components with a fixed set of connectors. Their element type
// (Float, Int, String, Point or Template) follows the first link made to one of their typed
// connectors and then stays until the user chooses another; element-typed connectors carry it
// and array-typed ones its array type. A type change frees what the component keeps.
//
// CInstStoredArray adds the stored array that the store, fixed size, section and rotate give
// at output 0, its text form and its saved form.

#include "graph/Inst.h"
#include "primitives/flow/ArrayValue.h"
#include "registry/FactoryTable.h"

#include <span>

class CInstArrayMember : public CInst
{
public:
    // A connector whose type follows the element type: an input or an output, carrying the
    // element type or its array type. A member lists them in the order in which they are asked
    // for a type.
    struct TypedConnector
    {
        bool output;
        int index;
        bool array;
    };
    // An older type id and the type it gives the first typed connector.
    struct LegacyType
    {
        int16_t typeId;
        int32_t type;
    };

    // Always made under its own id; an older id presets the element type.
    CInstArrayMember(int16_t ownId, int16_t createdAs, CInstCustom* parent,
                     platform::PointF position, std::span<const TypedConnector> typed,
                     std::span<const LegacyType> legacy);

    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;
    // The user's choice: a code outside the connector's list is ignored; another element type
    // frees what is kept; Template derives the type from the links again. Nothing is triggered.
    void SetInputType(int index, int type) override;
    void SetOutputType(int index, int type) override;
    bool CanChangeInputType(int index) override;
    bool CanChangeOutputType(int index) override;
    // The element or array list of a typed connector; empty for the others.
    void GetInputTypes(std::vector<int>& types, int index) override;
    void GetOutputTypes(std::vector<int>& types, int index) override;

    // While the type is Template, takes the first concrete allowed type of the typed
    // connectors' links; then gives every typed connector the element type or its array type.
    void UpdateElementType();
    int GetElementType() const { return m_elementType; }

protected:
    // Frees the array or element kept for the old element type.
    virtual void FreeArray() = 0;
    // Gives the typed connectors the element type, without asking the links.
    void ApplyElementType();
    // The element type word of a saved stream; a code that is no element type is corrupt.
    void LoadElementType(platform::Archive& archive);

    int m_elementType = kCtTemplate;

private:
    const TypedConnector* FindTyped(bool output, int index) const;
    // The element type that a code of the connector stands for.
    static int ElementTypeOf(const TypedConnector& connector, int type);
    void ChooseType(bool output, int index, int type);

    std::span<const TypedConnector> m_typed;
};

// Its triggers change the stored array under the audio mutex, and its requests read it under
// the same mutex: the audio thread (which holds it for its block) reads while another thread's
// trigger changes it, and another thread's request while a trigger of the audio thread does.
// Any thread but the audio thread is answered copies of its own (RequestLock.h): a paint's are
// taken only while the mutex is free, and a paint never computes (a rotate's first request).
class CInstStoredArray : public CInstArrayMember
{
public:
    using CInstArrayMember::CInstArrayMember;

    // Each answers for the array output only, with the stored array while it has the element
    // type.
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    // The text form of the stored array: for the array output, or for every output when
    // m_textOnEveryOutput is set.
    std::string R2L_GetString(int32_t passId, int index) override;
    // The saved array.
    void Save(platform::Archive& archive) override;

    CArrayValue m_array;

protected:
    void FreeArray() override;
    // Frees the array, reads the element type (streams from version 168 on carry it), then the
    // array's count and elements.
    void LoadTypedArray(platform::Archive& archive, int version);
    // The output that gives the array.
    virtual int ArrayOutput() const { return 0; }
    // Whether a request answers at the output, under the audio mutex; a rotate loaded from an
    // old stream computes here on its first request. Paints do not ask.
    virtual bool AnswersAt(int32_t passId, int index);
    // A paint's request, which computes nothing: nothing by default; a rotate loaded from an old
    // stream hands its first computation to the GUI thread here.
    virtual void OnPaintRequest() {}
    // The calling thread's answer of the array that live() gives (ThreadArrayAnswer).
    template <typename A, typename Live> A* ArrayAnswer(const Live& live)
    {
        return ThreadArrayAnswer<A>(GetSynth(), m_answers, live);
    }

    bool m_textOnEveryOutput = false;
    CPaintKept<std::string> m_paintedText;

private:
    template <typename A> A* StoredAnswer(int32_t passId, int index);

    CThreadAnswers<CArrayValue> m_answers;
};

// Registers the member class for its own id and each of its older ids.
template <typename T> void RegisterArrayMember(CFactoryTable& table)
{
    table.Register<T>(T::kTypeId);
    for (const CInstArrayMember::LegacyType& legacy : T::kLegacyTypes)
        table.Register<T>(legacy.typeId);
}
