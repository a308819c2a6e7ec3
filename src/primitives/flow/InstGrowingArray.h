#pragma once
// The array builder and split: components whose element connectors follow the links made to
// them. The builder gathers the values of its inputs into one array at output 0; the split
// hands the elements of the array at input 0 out on its outputs. One free connector always
// follows the last linked one; connectors trimmed from the end wait in a spare list and come
// back with their old indices (and links) when a link returns to one of them, as an undo does.
// Each connector but the free one shows its index beside it.

#include "graph/Inst.h"
#include "primitives/flow/ArrayValue.h"

#include <memory>
#include <span>
#include <vector>

class CGOStdPrimitiveLabel;

class CInstGrowingArray : public CInst
{
public:
    // The most element connectors a loaded stream makes; a larger saved count is cut to it.
    static constexpr int32_t kMaxLoadedCount = 1024;

    ~CInstGrowingArray() override;

    // Every connector may change its type, among the element types on the growing side and the
    // array types on the other.
    bool CanChangeInputType(int index) override;
    bool CanChangeOutputType(int index) override;
    void GetInputTypes(std::vector<int>& types, int index) override;
    void GetOutputTypes(std::vector<int>& types, int index) override;
    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;
    // The fixed-type flag, the element type and the element connector count less one.
    void Save(platform::Archive& archive) override;
    void Load(platform::Archive& archive, int version) override;

    // The body grows with the connectors: 2 units a row, one row more than the connectors.
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    // Lays the descriptor's body and title to the connector count before the common drawing.
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // The index labels of every connector but the free one.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    // The index labels of one drawing, measured with the graphics and laid out: no labels with
    // a single element connector.
    std::vector<std::unique_ptr<CGOStdPrimitiveLabel>>
    MakeIndexLabels(platform::Graphics* measuring);

    // Without a fixed type: the type of the opposite connector's link, unless the linked
    // element connectors agree on another; conflicting types change nothing.
    void UpdateElementType();
    int GetElementType() const { return m_elementType; }
    bool IsTypeFixed() const { return m_fixedType; }
    size_t GetSpareCount() const
    {
        return m_growsOutputs ? m_spareOutputs.size() : m_spareInputs.size();
    }

protected:
    CInstGrowingArray(int16_t typeId, CInstCustom* parent, platform::PointF position,
                      bool growsOutputs);

    // The user's choice of the element type on an element connector: a concrete type fixes it,
    // Template derives it from the links again. Indexes past the connectors and codes outside
    // the element types are ignored.
    void ChooseElementType(int index, int type);
    // Frees what the component keeps for the element type.
    virtual void FreeArray() {}
    size_t GetGrowingCount() const;

    bool m_fixedType = false;
    int m_elementType = kCtTemplate;
    int32_t m_triggerPassId = -1;

private:
    // Brings back spares a link returned to, then unless forced adds a connector only when the
    // last one has links.
    void EnsureFreeConnector(bool force);
    // Parks unlinked connectors from the end while the one before the last has no links.
    void TrimFreeConnectors();
    void OnGrowingLinksChanged();
    void ApplyElementType();
    CConnectorBase* GetGrowing(size_t index) const;
    CConnectorBase* GetOpposite() const;

    bool m_growsOutputs;
    std::vector<std::unique_ptr<CConnectorIn>> m_spareInputs;
    std::vector<std::unique_ptr<CConnectorOut>> m_spareOutputs;
};

class CInstAllArrayBuilder final : public CInstGrowingArray
{
public:
    static constexpr int16_t kTypeId = 1059;
    // Older ids that preset and fix the element type: String, Int, Float.
    static const std::span<const int16_t> kLegacyIds;

    CInstAllArrayBuilder(int16_t createdAs, CInstCustom* parent, platform::PointF position);
    ~CInstAllArrayBuilder() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void SetInputType(int index, int type) override;
    // Output 0 takes an array type as the element type of the inputs.
    void SetOutputType(int index, int type) override;
    // Once per pass id: fires output 0 with it.
    void L2R_TriggerId(int32_t passId, int index) override;
    // Output 0 while it has the type: the array of every input's value but the free one's,
    // built once per pass id.
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;

protected:
    void FreeArray() override;

private:
    // The pass's array, built once per pass id under the request's lock and answered to each
    // thread as ThreadArrayAnswer answers; a paint's is gathered at each of its requests.
    template <typename A> A* Build(int32_t passId, int index, int arrayType);

    CArrayValue m_array;
    int32_t m_buildPassId = -1;
    CThreadAnswers<CArrayValue> m_answers;
    // Only the holder of the engine's drawing mutex touches it.
    CArrayValue m_painted;
};

class CInstAllArraySplit final : public CInstGrowingArray
{
public:
    static constexpr int16_t kTypeId = 1063;

    CInstAllArraySplit(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    void SetOutputType(int index, int type) override;
    // Input 0 takes an array type as the element type of the outputs.
    void SetInputType(int index, int type) override;
    // Once per pass id: fires every output but the free one, in order.
    void L2R_TriggerId(int32_t passId, int index) override;
    // Element i of the array read afresh from input 0; zero or empty past its end.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;

private:
    template <typename E> E Element(int32_t passId, int index);
};
