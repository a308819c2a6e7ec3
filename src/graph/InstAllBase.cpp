/*
 * Settles the connector types of a component on one row of its class's type table. A changed link
 * or a user's choice leads to UpdateConnectorTypes, which collects one wanted code per position,
 * and from there to ChooseTypeRow, which scores the rows and writes the winner to the connectors.
 * The two fixed lists keep a connector from following its links; they hold indices within their
 * own side, not positions. Load applies the saved codes first and then settles them the same way,
 * without asking the links.
 */
#include "graph/InstAllBase.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

namespace
{

// The first version whose streams hold the codes of every connector and both fixed lists,
// and the first that holds one code with a fix flag.
constexpr int16_t kTypeListsVersion = 148;
constexpr int16_t kSingleTypeVersion = 128;

// Weights of a position when the rows are scored.
constexpr int kWeightUndecided = 1;
// One match here beats four fixed ones (50 against 40); five fixed ones draw level, and then the
// earlier row wins.
constexpr int kWeightFocus = 50;
// Beats three following positions (10 against 9), but not four.
constexpr int kWeightFixed = 10;
constexpr int kWeightFollowing = 3;

bool Contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Takes out every occurrence, because Load appends saved indices without looking for duplicates.
void RemoveAll(std::vector<int32_t>& list, int32_t value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

CInstAllBase::CInstAllBase(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
    RegisterForUpdateAfterLoad();
}

CInstAllBase::~CInstAllBase() = default;

// The first entry with the id wins. The inputs must exist already, since the loop stops at
// m_inputs.size(). Codes {A, 0} set and fix input 0 and leave input 1 as it is; no table check
// happens here, the later settling does that.
void CInstAllBase::ApplyLegacyTypeId(int16_t createdAs, std::span<const LegacyTypeId> legacyIds)
{
    for (const LegacyTypeId& legacy : legacyIds)
    {
        if (legacy.typeId != createdAs)
            continue;
        for (size_t index = 0; index < legacy.inputs.size() && index < m_inputs.size(); ++index)
        {
            if (legacy.inputs[index] == 0)
                continue;
            m_inputs[index]->SetType(legacy.inputs[index]);
            if (!Contains(m_fixedInputs, static_cast<int32_t>(index)))
                m_fixedInputs.push_back(static_cast<int32_t>(index));
        }
        // When this stays true, a Load from a recent enough stream clears the fixing made above
        // and replaces it with the saved lists.
        m_loadOwnData = legacy.loadsSavedTypes;
        return;
    }
}

// Positions --------------------------------------------------------------------------------------

CConnectorBase* CInstAllBase::GetConnectorAt(int32_t position)
{
    const int32_t inputs = static_cast<int32_t>(m_inputs.size());
    if (position < 0)
        return nullptr;
    if (position < inputs)
        return m_inputs[position];
    // With 2 inputs and 1 output, position 2 is output 0 and position 3 is null.
    if (position - inputs < static_cast<int32_t>(m_outputs.size()))
        return m_outputs[position - inputs];
    return nullptr;
}

// Turns the position into the index its list holds: with 2 inputs, position 3 looks up 1 in
// m_fixedOutputs.
bool CInstAllBase::IsFixedAt(int32_t position) const
{
    const int32_t inputs = static_cast<int32_t>(m_inputs.size());
    return position < inputs ? Contains(m_fixedInputs, position)
                             : Contains(m_fixedOutputs, position - inputs);
}

void CInstAllBase::ColumnTypes(std::vector<int>& types, int32_t position)
{
    types.clear();
    for (const TypeRow& row : BuildTypeTable())
    {
        // Rows may be shorter than the component has connectors; such a row adds nothing to this
        // column.
        if (position < 0 || position >= static_cast<int32_t>(row.size()))
            continue;
        if (std::find(types.begin(), types.end(), row[position]) == types.end())
            types.push_back(row[position]);
    }
    std::sort(types.begin(), types.end(), ConnectorTypeLess);
}

// The gate for user choices and saved codes. Template is no exception: where no row holds it in
// the column, it is refused too.
bool CInstAllBase::ColumnHolds(int32_t position, int type)
{
    std::vector<int> types;
    ColumnTypes(types, position);
    return std::find(types.begin(), types.end(), type) != types.end();
}

void CInstAllBase::GetInputTypes(std::vector<int>& types, int index)
{
    // Inputs and outputs share one numbering, so an index past the inputs would name an output's
    // column.
    if (index < 0 || index >= static_cast<int>(m_inputs.size()))
    {
        types.clear();
        return;
    }
    ColumnTypes(types, index);
}

void CInstAllBase::GetOutputTypes(std::vector<int>& types, int index)
{
    // Index -1 would otherwise land on the last input's column.
    if (index < 0 || index >= static_cast<int>(m_outputs.size()))
    {
        types.clear();
        return;
    }
    ColumnTypes(types, static_cast<int32_t>(m_inputs.size()) + index);
}

// Type rule --------------------------------------------------------------------------------------

bool CInstAllBase::ChooseTypeRow(const std::vector<int32_t>& desired, int32_t focus)
{
    const int32_t positions = static_cast<int32_t>(m_inputs.size() + m_outputs.size());
    std::vector<int> weights(desired.size());
    for (size_t k = 0; k < desired.size(); ++k)
    {
        const int32_t position = static_cast<int32_t>(k);
        // Tested before the focus, so a focused connector set to Template weighs 1 and lets the
        // other positions decide the row.
        if (desired[k] == kCtTemplate)
            weights[k] = kWeightUndecided;
        else if (position == focus)
            weights[k] = kWeightFocus;
        else if (position < positions && IsFixedAt(position))
            weights[k] = kWeightFixed;
        else
            weights[k] = kWeightFollowing;
    }

    // Points into the table and is used after the loop, which works only because BuildTypeTable
    // returns a reference to a lasting object.
    const TypeRow* chosen = nullptr;
    // Starting below 0 makes the first row win even when nothing matches; null is left only for an
    // empty table.
    int best = -1;
    for (const TypeRow& row : BuildTypeTable())
    {
        int score = 0;
        // With desired {A, B, Template} and focus 0, row {A, A, A} scores 50 and row {B, B, B}
        // scores 3, so position 1 turns from B to A.
        for (size_t k = 0; k < row.size() && k < desired.size(); ++k)
            if (row[k] == desired[k])
                score += weights[k];
        if (score > best)
        {
            best = score;
            chosen = &row;
        }
    }

    bool changed = false;
    const int32_t inputs = static_cast<int32_t>(m_inputs.size());
    for (int32_t position = 0; position < positions; ++position)
    {
        CConnectorBase* connector = GetConnectorAt(position);
        // Positions that the row does not cover become Template.
        int code = chosen != nullptr && position < static_cast<int32_t>(chosen->size())
                       ? (*chosen)[position]
                       : static_cast<int>(kCtTemplate);
        int current = connector->GetType();
        // The row overruled the fixed code. Staying in the list would pin a type that the user
        // never chose.
        if (code != current && IsFixedAt(position))
        {
            if (position < inputs)
                RemoveAll(m_fixedInputs, position);
            else
                RemoveAll(m_fixedOutputs, position - inputs);
        }
        // Also for an unchanged code: the connector records it as its previous type.
        connector->SetType(code);
        changed = changed || code != current;
    }
    return changed;
}

bool CInstAllBase::UpdateConnectorTypes(bool followLinks, int32_t focus)
{
    const int32_t inputs = static_cast<int32_t>(m_inputs.size());
    const int32_t outputs = static_cast<int32_t>(m_outputs.size());
    std::vector<int32_t> desired(inputs + outputs);
    bool changed = false;
    std::vector<int> allowed;
    for (int32_t position = 0; position < inputs + outputs; ++position)
    {
        CConnectorBase* connector = GetConnectorAt(position);
        int current = connector->GetType();
        // A fixed connector goes into the scoring with its present code, and so does each
        // connector when the links are not to be asked.
        if (IsFixedAt(position) || !followLinks)
        {
            desired[position] = current;
            continue;
        }
        int linked = position < inputs
                         ? m_inputs[position]->GetSourceType()
                         : m_outputs[position - inputs]->ResolveInputType(NewPassId());
        ColumnTypes(allowed, position);
        // A linked type that the column lacks counts as undecided, so it cannot pull the choice
        // towards a row.
        int code = std::find(allowed.begin(), allowed.end(), linked) != allowed.end()
                       ? linked
                       : static_cast<int>(kCtTemplate);
        connector->SetType(code);
        changed = changed || code != current;
        desired[position] = code;
    }
    if (ChooseTypeRow(desired, focus))
        changed = true;
    return changed;
}

void CInstAllBase::OnLinksChanged(int32_t position)
{
    CConnectorBase* connector = GetConnectorAt(position);
    if (connector == nullptr || IsFixedAt(position))
        return;
    int old = connector->GetType();
    connector->SetType(kCtTemplate);
    bool changed = UpdateConnectorTypes(true, -1);
    // The update started from Template, so it sees no change when a connector of type A ends as
    // Template; the comparison with the old type catches that.
    if (changed || connector->GetType() != old)
        OnTypesChanged(NewPassId());
}

void CInstAllBase::OnInputUnlinked(int index)
{
    if (index >= 0 && index < static_cast<int>(m_inputs.size()))
        OnLinksChanged(index);
}

void CInstAllBase::OnOutputUnlinked(int index)
{
    if (index >= 0 && index < static_cast<int>(m_outputs.size()))
        OnLinksChanged(static_cast<int32_t>(m_inputs.size()) + index);
}

void CInstAllBase::ChooseType(int32_t position, int type)
{
    CConnectorBase* connector = GetConnectorAt(position);
    const int32_t inputs = static_cast<int32_t>(m_inputs.size());
    const bool isInput = position < inputs;
    const int index = isInput ? position : position - inputs;
    // The null test must come first: the index means nothing for a position outside the
    // connectors.
    if (connector == nullptr ||
        !(isInput ? CanChangeInputType(index) : CanChangeOutputType(index)) ||
        !ColumnHolds(position, type))
        return;
    int old = connector->GetType();
    connector->SetType(type);
    // The list must be brought up to date before the update below, which would overwrite the
    // choice with the linked type if the connector were not yet fixed.
    std::vector<int32_t>& fixed = isInput ? m_fixedInputs : m_fixedOutputs;
    if (type == kCtTemplate)
        RemoveAll(fixed, index);
    else if (!Contains(fixed, index))
        fixed.push_back(index);
    bool changed = UpdateConnectorTypes(true, position);
    // The new type was set before the update, which may therefore report no change; the old type
    // is compared as well.
    if (changed || connector->GetType() != old)
    {
        // The refresh and the trigger share one pass id. OnLinksChanged, by contrast, refreshes
        // without triggering.
        int32_t passId = NewPassId();
        OnTypesChanged(passId);
        TriggerFirstOutput(passId);
    }
}

void CInstAllBase::SetInputType(int index, int type)
{
    if (index >= 0 && index < static_cast<int>(m_inputs.size()))
        ChooseType(index, type);
}

void CInstAllBase::SetOutputType(int index, int type)
{
    if (index >= 0 && index < static_cast<int>(m_outputs.size()))
        ChooseType(static_cast<int32_t>(m_inputs.size()) + index, type);
}

void CInstAllBase::UpdateOutputs() {}

void CInstAllBase::OnTypesChanged(int32_t) {}

bool CInstAllBase::Serves(int index, int type)
{
    CConnectorOut* output = GetOutput(index);
    return output != nullptr && output->GetType() == type;
}

void CInstAllBase::TriggerFirstOutput(int32_t passId)
{
    if (!m_outputs.empty())
        m_outputs.front()->L2R_TriggerId(passId);
}

// Saved data -------------------------------------------------------------------------------------

void CInstAllBase::Save(platform::Archive& archive)
{
    // Load's newest branch reads in this same order, each list after its count. Two inputs and one
    // output with input 1 fixed give eight values: 2, a, b, 1, c, 1, 1, 0.
    archive << static_cast<int32_t>(m_inputs.size());
    for (CConnectorIn* input : m_inputs)
        archive << static_cast<int32_t>(input->GetType());
    archive << static_cast<int32_t>(m_outputs.size());
    for (CConnectorOut* output : m_outputs)
        archive << static_cast<int32_t>(output->GetType());
    archive << static_cast<int32_t>(m_fixedInputs.size());
    for (int32_t index : m_fixedInputs)
        archive << index;
    archive << static_cast<int32_t>(m_fixedOutputs.size());
    for (int32_t index : m_fixedOutputs)
        archive << index;
}

void CInstAllBase::Load(platform::Archive& archive, int version)
{
    if (!m_loadOwnData || version < m_firstOwnDataVersion)
    {
        // The stream holds no types: the preset ones (and their fixing) stay.
        UpdateConnectorTypes(false, -1);
        return;
    }
    // The saved lists replace any fixing that ApplyLegacyTypeId preset.
    m_fixedInputs.clear();
    m_fixedOutputs.clear();
    const int32_t inputs = static_cast<int32_t>(m_inputs.size());
    const int32_t outputs = static_cast<int32_t>(m_outputs.size());
    const int16_t streamVersion = static_cast<int16_t>(version);
    // Every entry is read, also those past the connectors; a read past the end of the stream
    // raises the archive's error, with the codes applied so far kept.
    if (streamVersion >= kTypeListsVersion)
    {
        const int32_t inputCodes = archive.Get<int32_t>();
        for (int32_t k = 0; k < inputCodes; ++k)
        {
            const int32_t code = archive.Get<int32_t>();
            // A code that the table no longer offers is read but dropped, and the connector keeps
            // the type it had.
            if (k < inputs && ColumnHolds(k, code))
                m_inputs[k]->SetType(code);
        }
        const int32_t outputCodes = archive.Get<int32_t>();
        for (int32_t k = 0; k < outputCodes; ++k)
        {
            const int32_t code = archive.Get<int32_t>();
            if (k < outputs && ColumnHolds(inputs + k, code))
                m_outputs[k]->SetType(code);
        }
        const int32_t fixedInputs = archive.Get<int32_t>();
        for (int32_t k = 0; k < fixedInputs; ++k)
        {
            const int32_t index = archive.Get<int32_t>();
            // Indices of missing connectors, or of ones whose type may not be changed, are
            // dropped, so the lists name only existing connectors.
            if (index >= 0 && index < inputs && CanChangeInputType(index))
                m_fixedInputs.push_back(index);
        }
        const int32_t fixedOutputs = archive.Get<int32_t>();
        for (int32_t k = 0; k < fixedOutputs; ++k)
        {
            const int32_t index = archive.Get<int32_t>();
            if (index >= 0 && index < outputs && CanChangeOutputType(index))
                m_fixedOutputs.push_back(index);
        }
    }
    else if (streamVersion >= kSingleTypeVersion)
    {
        // The flag takes one byte and comes before the four-byte code; swapping the two reads
        // would garble both.
        const bool fix = archive.Get<uint8_t>() != 0;
        const int32_t code = archive.Get<int32_t>();
        for (int32_t k = 0; k < inputs; ++k)
        {
            if (!ColumnHolds(k, code))
                continue;
            m_inputs[k]->SetType(code);
            if (fix && CanChangeInputType(k))
                m_fixedInputs.push_back(k);
        }
        // Outputs take the code but are never fixed by this form.
        for (int32_t k = 0; k < outputs; ++k)
            if (ColumnHolds(inputs + k, code))
                m_outputs[k]->SetType(code);
    }
    // The codes were applied one by one and may match no row together. This puts them on the best
    // row and releases fixed connectors that lose their code. Streams older than 128 arrive here
    // with the types unchanged and the fixed lists empty.
    UpdateConnectorTypes(false, -1);
}
