/*
 * Answers requests that come over the bus by looking the name up among the parsed names and
 * passing the request to the matching element inputs. Name i belongs to m_inputs[i + 1], because
 * input 0 carries the names text, and the lookups rely on that shift. When the names or links
 * change, the order is parse, arrange, trim, refresh: each step uses the name list or the
 * connector list that the one before has left. Inputs taken off the end wait in m_spares and are
 * used again before new ones are made. In the other direction, events at an element input leave
 * through output 0 under a name.
 */
#include "primitives/flow/InstBusCreate.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "registry/ConnectorTypes.h"
#include "streams/SoundInitCollector.h"

CInstBusCreate::CInstBusCreate(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstBusBase(kTypeId, parent, position)
{
}

CInstBusCreate::~CInstBusCreate() = default;

std::string CInstBusCreate::GetName()
{
    return ComponentText(21851, "Bus Create");
}

std::string CInstBusCreate::GetHelpText()
{
    return ComponentText(
        21852, "Bundles named values of any type into one bus: the names input lists the element "
               "names, separated by commas or line breaks, and each name gets an input.");
}

// Element inputs
// ---------------------------------------------------------------------------------------

CConnectorBase* CInstBusCreate::GetElement(size_t element) const
{
    return m_inputs[element + 1];
}

size_t CInstBusCreate::GetElementCount() const
{
    // Relies on input 0 being present, as the unsigned subtraction would wrap on an empty list.
    return m_inputs.size() - 1;
}

// The index counts from the names input, so the first element has index 1 and sits at y offset 5,
// the second at 7.
void CInstBusCreate::Place(CConnectorIn* input, size_t index)
{
    input->SetIndex(int(index));
    input->m_xOffset = 0;
    input->m_yOffset = static_cast<int16_t>(2 * index + 3);
}

void CInstBusCreate::AppendElement()
{
    // TakeSpare releases the connector from its unique_ptr, so it is owned by one list at a time.
    CConnectorIn* input = Elements().TakeSpare();
    if (input == nullptr)
        input = new CConnectorIn(this, 0, 0, 0);
    // Placed before it is added, while the list size still equals the index it will have.
    Place(input, m_inputs.size());
    input->SetType(kCtTemplate);
    m_inputs.push_back(input);
}

void CInstBusCreate::ArrangeElements()
{
    BusElementList<CConnectorIn> elements = Elements();
    // Spares that still have links come back first, each typed by its source.
    for (int n = elements.LastLinkedSpare() + 1; n > 0; --n)
    {
        CConnectorIn* input = elements.TakeSpare();
        Place(input, m_inputs.size());
        int source = input->GetSourceType();
        input->SetType(source != kCtNone ? source : kCtTemplate);
        m_inputs.push_back(input);
    }
    // The list helper holds references to m_inputs and m_spares, so its count grows with each
    // append.
    while (elements.Count() < GetTargetCount())
        AppendElement();
}

void CInstBusCreate::TrimElements()
{
    BusElementList<CConnectorIn> elements = Elements();
    // Stops at the first linked input from the end, so no link is lost and no gap arises. With two
    // names and four elements of which the third is linked, only the fourth goes to the spares.
    while (elements.TrimOne(GetTargetCount()))
    {
    }
}

void CInstBusCreate::RefreshElements()
{
    for (size_t j = 1; j < m_inputs.size(); ++j)
    {
        CConnectorIn* input = m_inputs[j];
        if (j - 1 < GetTargetCount())
        {
            input->SetName(m_names[j - 1]);
            // A named element that already has a previous type keeps its current type; only
            // without one is the type taken from the source, or Template when there is no source.
            if (input->GetPreviousType() == kCtNone)
            {
                int source = input->GetSourceType();
                input->SetType(source != kCtNone ? source : kCtTemplate);
            }
        }
        else
        {
            // These elements are still here because a link, or one on a later element, kept them
            // from being trimmed, or because no trim has run yet.
            input->SetType(kCtTemplate);
            input->SetName(kNotApplicable);
        }
    }
}

CConnectorIn* CInstBusCreate::FirstInput(const std::string& name)
{
    int element = FirstMatching(name);
    // The bound matters because the name list can be longer than the arranged inputs, for instance
    // beyond kMaxElements.
    return element >= 0 && size_t(element) + 1 < m_inputs.size() ? m_inputs[size_t(element) + 1]
                                                                 : nullptr;
}

std::vector<CConnectorIn*> CInstBusCreate::Inputs(const std::string& name, bool everyForEmpty)
{
    std::vector<CConnectorIn*> inputs;
    for (size_t element : Matching(name, everyForEmpty))
        if (element + 1 < m_inputs.size())
            inputs.push_back(m_inputs[element + 1]);
    return inputs;
}

// Events
// ------------------------------------------------------------------------------------------------

void CInstBusCreate::UpdateOutputs()
{
    // Does not trim or rebuild the audio, unlike a trigger at input 0, so unlinked inputs beyond
    // the names stay for now.
    ParseNames();
    ArrangeElements();
    RefreshElements();
}

void CInstBusCreate::OnInputUnlinked(int index)
{
    if (index <= 0)
        return;
    // Makes sure the names are parsed before the steps below, which take their target count from
    // m_names without parsing.
    GetNames();
    if (size_t(index) < m_inputs.size())
    {
        int source = m_inputs[size_t(index)]->GetSourceType();
        m_inputs[size_t(index)]->SetType(source != kCtNone ? source : kCtTemplate);
    }
    // Arranging comes before trimming so that linked spares are back in the list when the surplus
    // at its end is judged.
    ArrangeElements();
    TrimElements();
    RefreshElements();
}

void CInstBusCreate::OnOutputUnlinked(int index)
{
    CInst::OnOutputUnlinked(index);
    GetNames();
    RefreshElements();
}

void CInstBusCreate::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 0)
    {
        // On another thread the change is handed over and nothing is touched here, since the names
        // and connectors belong to the GUI thread.
        if (m_namesHandOver.Defer(*this, index))
            return;
        ParseNames();
        ArrangeElements();
        TrimElements();
        RefreshElements();
        // Comes last, so that the rebuild finds the new names and inputs in place.
        RebuildAudio();
    }
    else if (index > 0 && size_t(index) < m_inputs.size())
    {
        // Uses the name that RefreshElements gave the connector, so elements with equal names
        // trigger under the same name.
        m_outputs[0]->L2R_BusTriggerId(m_inputs[size_t(index)]->GetName(), passId);
    }
}

void CInstBusCreate::L2R_ReLink(int32_t passId, int)
{
    // Each call announces all named elements whatever input it came from, so one call per pass is
    // enough. The id is stored before the calls go out, which also stops a call that comes back in
    // the same pass.
    if (passId == m_reLinkPassId)
        return;
    m_reLinkPassId = passId;
    // Leaves out inputs beyond the names: three names and five inputs give 4, so j runs from 1 to
    // 3.
    size_t count = std::min(GetNames().size() + 1, m_inputs.size());
    for (size_t j = 1; j < count; ++j)
        m_outputs[0]->L2R_BusReLink(m_inputs[j]->GetName(), passId);
}

void CInstBusCreate::L2R_OffsetChange(int32_t passId, CInst* component, int)
{
    size_t count = std::min(GetNames().size() + 1, m_inputs.size());
    for (size_t j = 1; j < count; ++j)
        m_outputs[0]->L2R_BusOffsetChange(passId, component, m_inputs[j]->GetName());
}

bool CInstBusCreate::L2R_StreamIsActive(int32_t passId, int)
{
    // The index is not used: each element gets the answer of the whole bus output.
    return m_outputs[0]->L2R_StreamIsActive(passId);
}

void CInstBusCreate::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index)
{
    const std::vector<std::string>& names = GetNames();
    if (index >= 1 && size_t(index) <= names.size())
        m_outputs[0]->L2R_BusGetPolyStreamEndPoints(names[size_t(index) - 1], passId, endPoints);
}

// Values by name: the first element of the name, pulled with a fresh pass id
// ---------------------------------------------------------------------------------------

#define BUS_CREATE_VALUE(getter, none)                                                             \
    CConnectorIn* input = FirstInput(name);                                                        \
    return input != nullptr ? input->getter(NewPassId()) : none

// As in the getters below, the caller's pass id is ignored and an unknown name gives the type's
// empty value: zero, an empty string, a default point or null.
float CInstBusCreate::R2L_BusGetFloat(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetFloat, 0.0f);
}

int32_t CInstBusCreate::R2L_BusGetInt(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetInt, 0);
}

std::string CInstBusCreate::R2L_BusGetString(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetString, std::string());
}

platform::PointF CInstBusCreate::R2L_BusGetPoint(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetPoint, platform::PointF());
}

platform::RectF* CInstBusCreate::R2L_BusGetArea(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetArea, nullptr);
}

platform::Color* CInstBusCreate::R2L_BusGetColor(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetColor, nullptr);
}

CPaintTool* CInstBusCreate::R2L_BusGetPaintTool(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(R2L_GetPaintTool, nullptr);
}

CInst::IntArray* CInstBusCreate::R2L_BusGetIntArray(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetIntArray, nullptr);
}

CInst::FloatArray* CInstBusCreate::R2L_BusGetFloatArray(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetFloatArray, nullptr);
}

CInst::StringArray* CInstBusCreate::R2L_BusGetStringArray(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetStringArray, nullptr);
}

CInst::PointArray* CInstBusCreate::R2L_BusGetPointArray(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(GetPointArray, nullptr);
}

float* CInstBusCreate::R2L_BusGetColorMatrix(const std::string& name, int32_t, int)
{
    BUS_CREATE_VALUE(R2L_GetColorMatrix, nullptr);
}

#undef BUS_CREATE_VALUE

void CInstBusCreate::R2L_BusGetNames(int32_t, std::vector<std::string>& names, int)
{
    const std::vector<std::string>& own = GetNames();
    // Appends without clearing, so names already gathered by the caller stay. Duplicates and empty
    // names are passed on too.
    names.insert(names.end(), own.begin(), own.end());
}

void CInstBusCreate::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type, int)
{
    for (CConnectorIn* input : Inputs(name, false))
    {
        // Sets the input's own type before passing it on along the link, for each element that
        // shares the name.
        input->SetType(type);
        input->R2L_SetInOutType(passId, type);
    }
}

// Streams by name
// -----------------------------------------------------------------------------------------

void CInstBusCreate::R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                            int32_t& runningOffset, int)
{
    // An empty name stands for all elements here. They share one running offset, which is passed
    // by reference from input to input in list order.
    for (CConnectorIn* input : Inputs(name, true))
        input->R2L_AllocateOffsets(passId, runningOffset);
}

int32_t CInstBusCreate::R2L_BusGetOffset(const std::string& name, int32_t passId, int)
{
    // The current list: an offset request never parses.
    for (size_t i = 0; i < m_names.size() && i + 1 < m_inputs.size(); ++i)
        if (m_names[i] == name)
            return m_inputs[i + 1]->GetOffset(passId);
    // An unknown name also gives 0, so the result alone does not tell it from a real offset of 0.
    return 0;
}

void CInstBusCreate::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                    unsigned char* codeBuffer, int32_t& codePosition, int)
{
    // Unlike the offset allocation, an empty name does not address all elements here, only those
    // whose own name is empty.
    for (CConnectorIn* input : Inputs(name, false))
        input->R2L_Compile(passId, stage, codeBuffer, codePosition);
}

void CInstBusCreate::R2L_BusInitData(const std::string& name, int32_t passId,
                                     CMonoSoundProcess* soundProcess, int)
{
    for (CConnectorIn* input : Inputs(name, false))
        input->R2L_InitData(passId, soundProcess);
}

void CInstBusCreate::R2L_BusInitSound(const std::string& name, int32_t passId,
                                      CSoundInitCollector* collector, int)
{
    // The first request of a new first pass starts a fresh set of marks, one for each input, with
    // slot 0 unused so that marks and inputs share their index.
    if (passId != m_fullInitPassId && collector->IsFirstPass())
    {
        m_fullInitPassId = passId;
        m_initMarks.assign(m_inputs.size(), false);
    }
    if (!name.empty())
    {
        // Elements asked for by name during a full initialisation keep envelope collection.
        for (size_t element : Matching(name))
        {
            if (element + 1 >= m_inputs.size())
                continue;
            m_inputs[element + 1]->R2L_InitSound(passId, collector);
            if (element + 1 < m_initMarks.size())
                m_initMarks[element + 1] = true;
        }
        return;
    }
    // Marks left from a different pass say nothing about this one. Once cleared, the loop below
    // treats all elements as not asked for by name.
    if (m_fullInitPassId != collector->GetPassId())
        m_initMarks.clear();
    for (size_t j = 1; j < m_inputs.size() && j <= GetNames().size(); ++j)
    {
        // With the names "a, b, c" and an earlier request for "b" in this pass, only mark 2 is
        // set: a and c are initialised with envelope collection off, b with the collector's
        // setting as it is.
        if (m_initMarks.empty() || (j < m_initMarks.size() && !m_initMarks[j]))
        {
            bool collect = collector->GetCollectEnvelopes();
            collector->SetCollectEnvelopes(false);
            m_inputs[j]->R2L_InitSound(passId, collector);
            // Puts the caller's setting back after each element, so that the next one and the
            // caller do not inherit the switched-off state.
            collector->SetCollectEnvelopes(collect);
        }
        else
        {
            m_inputs[j]->R2L_InitSound(passId, collector);
        }
    }
    // The marks serve one request with an empty name; a second one in the same pass finds none and
    // switches collection off for all elements.
    m_initMarks.clear();
}

void CInstBusCreate::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                   EndPointSet& endPoints, int)
{
    // An empty name gathers the end points of all elements into the one set.
    for (CConnectorIn* input : Inputs(name, true))
        input->R2L_GetPolyStreamEndPoints(passId, endPoints);
}
