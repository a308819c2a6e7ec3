/*
 * Implements a component with a row of element connectors on one side and a single array connector
 * on the other, and two uses of it: gathering values into an array and handing an array's elements
 * out. A link change on the element side first restores or adds connectors, then trims surplus
 * ones, then derives the element type from what is linked. The type is then set on every listed
 * connector and, as its array type, on the opposite one. Triggers only pass on to the outputs;
 * values are fetched when an output is asked for them.
 */
#include "primitives/flow/InstGrowingArray.h"

#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "primitives/system/InstSelector.h"
#include "registry/PrimitiveSymbol.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace
{

constexpr int16_t kBuilderLegacyIds[] = {1007, 1008, 1009};
// Paired by position with the ids above, so 1008 gives kCtInt. The constructor's loop runs over
// the ids, so an id added there needs its type at the same place here.
constexpr int kBuilderLegacyTypes[] = {kCtString, kCtInt, kCtFloat};

// The saved layouts: fixed, type, count from this version; before it an unused word joins them.
constexpr int kGrowingArrayLayoutVersion = 148;
// Versions 128 to 147 begin with the fixed-type byte; older streams have none.
constexpr int kGrowingArrayFlagVersion = 128;

// The x of a new output connector, and the width used to lay out the index labels while there is
// no symbol.
constexpr int16_t kGrowingBodyWidth = 6;

bool HoldsType(const std::vector<int>& list, int type)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}

// Tells whether a linked type may decide the element type. None and Template are ruled out by
// name, because a link that carries them says nothing about the elements.
bool IsConcrete(int type)
{
    return type != kCtNone && type != kCtTemplate && HoldsType(ElementTypeList(), type);
}

// Moves spares from the end of the list back to the connectors, the most recently parked
// first, until the first spare a link returned to has moved; each takes the next index.
template <typename Connector>
void RestoreLinkedSpares(std::vector<Connector*>& connectors,
                         std::vector<std::unique_ptr<Connector>>& spares, int type)
{
    // Spares lie in the order they were parked, so the highest old index comes first. If 4 and
    // then 3 were parked, a link returning to 4 brings back both, 3 first, and each lands on its
    // old index; a link returning to 3 brings back 3 alone. With no linked spare, keep equals the
    // size and nothing moves.
    auto linked = std::find_if(spares.begin(), spares.end(),
                               [](const std::unique_ptr<Connector>& c) { return c->HasLinks(); });
    for (size_t keep = size_t(linked - spares.begin()); spares.size() > keep;)
    {
        // The spare list owns its connectors while the connector list holds plain pointers.
        // Ownership must be released before pop_back, which would otherwise delete the connector.
        Connector* connector = spares.back().release();
        spares.pop_back();
        connector->SetIndex(int(connectors.size()));
        connector->SetType(type);
        connectors.push_back(connector);
    }
}

// Appends the last spare, or a new connector made by make, with the type.
template <typename Connector, typename Make>
void AppendFreeConnector(std::vector<Connector*>& connectors,
                         std::vector<std::unique_ptr<Connector>>& spares, int type, Make make)
{
    const int index = int(connectors.size());
    Connector* connector = nullptr;
    if (!spares.empty())
    {
        connector = spares.back().release();
        spares.pop_back();
        connector->SetIndex(index);
    }
    else
        connector = make(index);
    // Needed for a reused spare too: the element type may have changed while it was parked, and
    // ApplyElementType reaches only listed connectors.
    connector->SetType(type);
    connectors.push_back(connector);
}

// Leaves one free connector after the last linked one and never goes below one connector. With
// five connectors and links on 0 and 1, it parks 4 and then 3 and stops at 2, because 1 is linked.
// Unlinked connectors between linked ones stay, so the indices of the linked ones do not shift.
template <typename Connector>
void TrimConnectors(std::vector<Connector*>& connectors,
                    std::vector<std::unique_ptr<Connector>>& spares)
{
    while (connectors.size() >= 2 && !connectors.back()->HasLinks() &&
           !connectors[connectors.size() - 2]->HasLinks())
    {
        // The spare list takes ownership here, and the connector object lives on so that a
        // returning link can still find it.
        spares.emplace_back(connectors.back());
        connectors.pop_back();
    }
}

// Rows are 2 units apart and start at 3, so index 0 sits at 3 and index 4 at 11.
int16_t RowY(int index)
{
    return static_cast<int16_t>(2 * index + 3);
}

} // namespace

// CInstGrowingArray ------------------------------------------------------------------------------

CInstGrowingArray::CInstGrowingArray(int16_t typeId, CInstCustom* parent, platform::PointF position,
                                     bool growsOutputs)
    : CInst(typeId, parent, position), m_growsOutputs(growsOutputs)
{
}

// Defined here, where the connector headers are included, because destroying the spare lists
// deletes connectors and needs their complete types.
CInstGrowingArray::~CInstGrowingArray() = default;

size_t CInstGrowingArray::GetGrowingCount() const
{
    return m_growsOutputs ? m_outputs.size() : m_inputs.size();
}

// Answers null past the end. Callers pass GetGrowingCount() - 1 for the last connector; with none,
// that wraps to the largest size_t and gives null as well.
CConnectorBase* CInstGrowingArray::GetGrowing(size_t index) const
{
    if (index >= GetGrowingCount())
        return nullptr;
    return m_growsOutputs ? static_cast<CConnectorBase*>(m_outputs[index]) : m_inputs[index];
}

// The array side has its one connector at index 0: the input of a split, the output of a builder.
CConnectorBase* CInstGrowingArray::GetOpposite() const
{
    if (m_growsOutputs)
        return m_inputs.empty() ? nullptr : m_inputs[0];
    return m_outputs.empty() ? nullptr : m_outputs[0];
}

bool CInstGrowingArray::CanChangeInputType(int)
{
    return true;
}

bool CInstGrowingArray::CanChangeOutputType(int)
{
    return true;
}

void CInstGrowingArray::GetInputTypes(std::vector<int>& types, int)
{
    types = m_growsOutputs ? ArrayTypeList() : ElementTypeList();
}

void CInstGrowingArray::GetOutputTypes(std::vector<int>& types, int)
{
    types = m_growsOutputs ? ElementTypeList() : ArrayTypeList();
}

void CInstGrowingArray::EnsureFreeConnector(bool force)
{
    if (m_growsOutputs)
        RestoreLinkedSpares(m_outputs, m_spareOutputs, m_elementType);
    else
        RestoreLinkedSpares(m_inputs, m_spareInputs, m_elementType);
    // Looked up after the restore, since a returned spare may now be the last and linked, in which
    // case a free one must still follow it. With no connector at all, last is null and one is
    // added.
    const CConnectorBase* last = GetGrowing(GetGrowingCount() - 1);
    if (!force && last != nullptr && !last->HasLinks())
        return;
    if (m_growsOutputs)
        AppendFreeConnector(
            m_outputs, m_spareOutputs, m_elementType,
            [this](int index)
            { return new CConnectorOut(this, index, kGrowingBodyWidth, RowY(index)); });
    else
        AppendFreeConnector(m_inputs, m_spareInputs, m_elementType,
                            [this](int index)
                            { return new CConnectorIn(this, index, 0, RowY(index)); });
}

void CInstGrowingArray::TrimFreeConnectors()
{
    if (m_growsOutputs)
        TrimConnectors(m_outputs, m_spareOutputs);
    else
        TrimConnectors(m_inputs, m_spareInputs);
}

// The order matters. Restoring and adding come first, so that a linked spare is back in the list;
// trimming then removes free connectors beyond one; the type comes last, because it is worked out
// from the listed connectors only.
void CInstGrowingArray::OnGrowingLinksChanged()
{
    EnsureFreeConnector(false);
    TrimFreeConnectors();
    UpdateElementType();
}

// Only the element side changes its number of connectors. A link change on the array side can
// alter just the type.
void CInstGrowingArray::OnInputUnlinked(int)
{
    if (m_growsOutputs)
        UpdateElementType();
    else
        OnGrowingLinksChanged();
}

void CInstGrowingArray::OnOutputUnlinked(int)
{
    if (m_growsOutputs)
        OnGrowingLinksChanged();
    else
        UpdateElementType();
}

void CInstGrowingArray::ApplyElementType()
{
    for (size_t i = 0; i < GetGrowingCount(); ++i)
        GetGrowing(i)->SetType(m_elementType);
    if (CConnectorBase* opposite = GetOpposite())
        opposite->SetType(ArrayTypeOfElement(m_elementType));
}

void CInstGrowingArray::UpdateElementType()
{
    // A type chosen by the user, or loaded as fixed, is not overridden by links.
    if (m_fixedType)
        return;
    const int32_t passId = NewPassId();
    // The array side is asked first, and its answer is the starting type that the element links
    // below are compared with.
    int type = kCtTemplate;
    if (m_growsOutputs)
        type = m_inputs.empty() ? kCtTemplate : ElementTypeOfArray(m_inputs[0]->GetSourceType());
    else if (!m_outputs.empty())
        type = ElementTypeOfArray(m_outputs[0]->ResolveInputType(passId));
    // The first concrete link fills in a type still open, and each later one must match it. With
    // the array side open, links of Int and Int give Int, while Int and Float leave the method
    // early. If nothing linked is concrete, the starting type stands.
    for (size_t i = 0; i < GetGrowingCount(); ++i)
    {
        const CConnectorBase* connector = GetGrowing(i);
        if (!connector->HasLinks())
            continue;
        const int linked =
            m_growsOutputs ? m_outputs[i]->ResolveInputType(passId) : m_inputs[i]->GetSourceType();
        if (!IsConcrete(linked))
            continue;
        if (type == kCtNone || type == kCtTemplate)
            type = linked;
        else if (linked != type)
            return;
    }
    // Reached only without a conflict, so a conflict keeps both the old type and the stored array.
    // The array is freed before the type changes because it was built for the old one.
    FreeArray();
    m_elementType = type;
    ApplyElementType();
}

// The index only has to name an existing connector: the chosen type applies to all of them.
void CInstGrowingArray::ChooseElementType(int index, int type)
{
    if (index < 0 || size_t(index) >= GetGrowingCount() || !HoldsType(ElementTypeList(), type))
        return;
    // Cleared before the Template branch runs, since UpdateElementType does nothing while the type
    // is fixed.
    m_fixedType = type != kCtTemplate;
    if (type == kCtTemplate)
    {
        OnGrowingLinksChanged();
        return;
    }
    FreeArray();
    m_elementType = type;
    ApplyElementType();
}

// The count is saved less one because Load adds that many to the connector already there: four
// connectors are saved as 3, and a component that holds one gets three more.
void CInstGrowingArray::Save(platform::Archive& archive)
{
    archive << static_cast<uint8_t>(m_fixedType ? 1 : 0) << static_cast<int32_t>(m_elementType)
            << static_cast<int32_t>(GetGrowingCount() - 1);
}

// Reads whichever layout the version calls for into type and count, checks both, and only then
// makes connectors. The order of the reads must match each stream exactly, unused words included,
// or every later value would shift.
void CInstGrowingArray::Load(platform::Archive& archive, int version)
{
    int32_t type = kCtTemplate;
    int32_t count = 0;
    if (version >= kGrowingArrayLayoutVersion)
    {
        m_fixedType = archive.Get<uint8_t>() != 0;
        archive >> type >> count;
    }
    else if (version >= kGrowingArrayFlagVersion)
    {
        m_fixedType = archive.Get<uint8_t>() != 0;
        // In these versions the split has its unused word before count and type, the builder after
        // type and count.
        if (m_growsOutputs)
        {
            archive.Get<int32_t>();
            archive >> count >> type;
        }
        else
        {
            archive >> type >> count;
            archive.Get<int32_t>();
        }
    }
    else if (m_growsOutputs)
        archive >> count >> type;
    else
    {
        // The oldest builder layout: count, an unused word, type, and no flag, so the type is
        // taken as fixed. Its count of 3 becomes 4. Counts of 1024 and more are not raised, which
        // also keeps the addition from overflowing.
        archive >> count;
        archive.Get<int32_t>();
        archive >> type;
        m_fixedType = true;
        // These streams count one element connector fewer.
        count = count < kMaxLoadedCount ? count + 1 : count;
    }
    // An unknown type code is refused before the element type changes or a connector is made.
    if (!HoldsType(ElementTypeList(), type))
        platform::ThrowFileCorrupted();
    // A damaged stream must not make an unbounded number of connectors.
    count = std::clamp(count, 0, kMaxLoadedCount);
    FreeArray();
    m_elementType = type;
    // Gives the type to the connector already there. Those added below take it from m_elementType,
    // which must therefore be set before the loop.
    if (CConnectorBase* last = GetGrowing(GetGrowingCount() - 1))
        last->SetType(type);
    // Forced, because a last connector without links would otherwise stop the growth short of the
    // saved count.
    for (int32_t i = 0; i < count; ++i)
        EnsureFreeConnector(true);
    if (CConnectorBase* opposite = GetOpposite())
        opposite->SetType(ArrayTypeOfElement(type));
}

platform::RectF CInstGrowingArray::GetRect(float zoom)
{
    return GetGrowingBodyRect(*this, zoom, 1);
}

platform::RectF CInstGrowingArray::GetLabelRect(platform::PointF point)
{
    return {point.X, point.Y - 1.5f, 8.0f, 2.0f};
}

void CInstGrowingArray::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                               const platform::RectF* clip, uint32_t flags)
{
    if (m_symbol != nullptr)
        SizeGrowingBody(*this, m_symbol->GetWidth() - 2);
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

std::vector<std::unique_ptr<CGOStdPrimitiveLabel>>
CInstGrowingArray::MakeIndexLabels(platform::Graphics* measuring)
{
    std::vector<std::unique_ptr<CGOStdPrimitiveLabel>> labels;
    const size_t count = GetGrowingCount();
    if (count <= 1)
        return labels;
    const float bodyWidth = m_symbol != nullptr ? m_symbol->GetWidth() : kGrowingBodyWidth;
    // Writing the test as i + 1 < count leaves out the free connector at the end.
    for (size_t i = 0; i + 1 < count; ++i)
    {
        std::unique_ptr<CGOStdPrimitiveLabel> label;
        if (m_growsOutputs)
            label =
                std::make_unique<CGOStdPrimitiveOutputLabel>(unsigned(i), std::to_string(i), 0.0f);
        else
            label =
                std::make_unique<CGOStdPrimitiveInputLabel>(unsigned(i), std::to_string(i), 0.0f);
        platform::RectF rect = label->GetRect();
        // The text may take the body width less 3. With the fallback width of 6, a label is at
        // most 3 wide.
        rect.Width = std::min(label->MeasureSize(measuring).Width, bodyWidth - 3);
        // Output labels are aligned to the right, ending 2 units before the edge: a label 1 wide
        // in a body of 6 starts at 3. Input labels keep the X they were made with.
        if (m_growsOutputs)
            rect.X = bodyWidth - rect.Width - 2;
        label->SetRect(rect);
        labels.push_back(std::move(label));
    }
    return labels;
}

void CInstGrowingArray::DrawBody(platform::Graphics* graphics, platform::PointF position,
                                 float zoom, const platform::RectF*, uint32_t)
{
    for (const auto& label : MakeIndexLabels(graphics))
        if (label->IsVisible())
            label->Draw(graphics, zoom, position);
}

// CInstAllArrayBuilder ---------------------------------------------------------------------------

const std::span<const int16_t> CInstAllArrayBuilder::kLegacyIds = kBuilderLegacyIds;

// The component takes kTypeId whichever id it was created as; an older id only chooses the type.
// For an id outside the list, kTypeId included, the type is left to follow the links.
CInstAllArrayBuilder::CInstAllArrayBuilder(int16_t createdAs, CInstCustom* parent,
                                           platform::PointF position)
    : CInstGrowingArray(kTypeId, parent, position, false)
{
    for (size_t i = 0; i < std::size(kBuilderLegacyIds); ++i)
        if (kBuilderLegacyIds[i] == createdAs)
            SetInputType(0, kBuilderLegacyTypes[i]);
}

CInstAllArrayBuilder::~CInstAllArrayBuilder()
{
    // Called from this destructor because the base destructor can no longer reach this override.
    FreeArray();
}

std::string CInstAllArrayBuilder::GetName()
{
    return ComponentText(20915, "Array Builder");
}

std::string CInstAllArrayBuilder::GetHelpText()
{
    return ComponentText(20914, "Builds an array from the values of its inputs; linking the last "
                                "input adds another.");
}

void CInstAllArrayBuilder::SetInputType(int index, int type)
{
    ChooseElementType(index, type);
}

void CInstAllArrayBuilder::SetOutputType(int index, int type)
{
    // Every connector gets the type, so choosing it through element connector 0 is enough.
    if (index == 0 && HoldsType(ArrayTypeList(), type))
        ChooseElementType(0, ElementTypeOfArray(type));
}

void CInstAllArrayBuilder::FreeArray()
{
    m_array.Free();
}

void CInstAllArrayBuilder::L2R_TriggerId(int32_t passId, int)
{
    if (IsNewPass(passId, m_triggerPassId))
        TriggerOutput(*this, 0, passId);
}

// Gathers the input values into an array of type A. The request must match the output's present
// type; otherwise the answer is null and no input is read.
template <typename A> A* CInstAllArrayBuilder::Build(int32_t passId, int index, int arrayType)
{
    CConnectorOut* output = GetOutput(index);
    if (output == nullptr || output->GetType() != arrayType)
        return nullptr;
    const auto gather = [&](CArrayValue& into)
    {
        A& array = into.MakeEmpty<A>();
        // Leaves out the free connector at the end, so at least one input must exist.
        const size_t count = m_inputs.size() - 1;
        // With 5 inputs, a capacity below 4 is raised to at least 36, so the appends below do not
        // reallocate.
        if (array.capacity() < count)
            array.reserve(m_inputs.size() + 31);
        for (size_t i = 0; i < count; ++i)
            array.push_back(InputElement<typename A::value_type>(m_inputs[i], passId));
        return &array;
    };
    // A paint never takes the audio mutex, which comes before its drawing mutex: it gathers what
    // the inputs answer a paint into an array of its own and leaves the pass's array alone.
    CSynth* engine = GetSynth();
    if (IsPaintingFor(engine))
        return gather(m_painted);
    return ThreadArrayAnswer<A>(engine, m_answers,
                                [&]() -> A*
                                {
                                    // A further request in the same pass gets the array already
                                    // built, without asking the inputs again.
                                    if (passId == m_buildPassId)
                                        return m_array.Get<A>();
                                    // Noted before gathering, so that a request with the same id
                                    // reaching this point meanwhile does not start a second
                                    // gathering.
                                    m_buildPassId = passId;
                                    if (m_elementType != ElementTypeOfArray(arrayType))
                                        FreeArray();
                                    return gather(m_array);
                                });
}

// Each array getter fixes the element type and the matching type code for Build; the two must
// agree, since the code is what is checked against the output.
CInst::IntArray* CInstAllArrayBuilder::R2L_GetIntArray(int32_t passId, int index)
{
    return Build<IntArray>(passId, index, kCtIntArray);
}

CInst::FloatArray* CInstAllArrayBuilder::R2L_GetFloatArray(int32_t passId, int index)
{
    return Build<FloatArray>(passId, index, kCtFloatArray);
}

CInst::StringArray* CInstAllArrayBuilder::R2L_GetStringArray(int32_t passId, int index)
{
    return Build<StringArray>(passId, index, kCtStringArray);
}

CInst::PointArray* CInstAllArrayBuilder::R2L_GetPointArray(int32_t passId, int index)
{
    return Build<PointArray>(passId, index, kCtPointArray);
}

// CInstAllArraySplit -----------------------------------------------------------------------------

CInstAllArraySplit::CInstAllArraySplit(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstGrowingArray(kTypeId, parent, position, true)
{
}

std::string CInstAllArraySplit::GetName()
{
    return ComponentText(20084, "Array Split");
}

std::string CInstAllArraySplit::GetHelpText()
{
    return ComponentText(20083, "Hands the elements of an array out on its outputs; linking the "
                                "last output adds another.");
}

void CInstAllArraySplit::SetOutputType(int index, int type)
{
    ChooseElementType(index, type);
}

void CInstAllArraySplit::SetInputType(int index, int type)
{
    if (index == 0 && HoldsType(ArrayTypeList(), type))
        ChooseElementType(0, ElementTypeOfArray(type));
}

void CInstAllArraySplit::L2R_TriggerId(int32_t passId, int)
{
    if (!IsNewPass(passId, m_triggerPassId))
        return;
    // Each output's trigger returns before the next one fires, so what hangs on output 0 has run
    // before output 1 starts. The last output is the free one and is left out.
    for (size_t i = 0; i + 1 < m_outputs.size(); ++i)
        TriggerOutput(*this, int(i), passId);
}

// Asks input 0 for its array at each call and keeps nothing, so reading four outputs makes four
// requests.
template <typename E> E CInstAllArraySplit::Element(int32_t passId, int index)
{
    const auto* array = InputArray<std::vector<E>>(GetInput(0), passId);
    // The sign is tested before the cast, which would turn a negative index into a huge one. For
    // an array of 3 elements, index 3 gives the default value.
    if (array == nullptr || index < 0 || size_t(index) >= array->size())
        return E();
    // Returned by value, so the caller's element does not depend on how long the array lives.
    return (*array)[size_t(index)];
}

int32_t CInstAllArraySplit::R2L_GetInt(int32_t passId, int index)
{
    return Element<int32_t>(passId, index);
}

float CInstAllArraySplit::R2L_GetFloat(int32_t passId, int index)
{
    return Element<float>(passId, index);
}

std::string CInstAllArraySplit::R2L_GetString(int32_t passId, int index)
{
    return Element<std::string>(passId, index);
}

platform::PointF CInstAllArraySplit::R2L_GetPoint(int32_t passId, int index)
{
    return Element<platform::PointF>(passId, index);
}
