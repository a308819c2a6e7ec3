/*
 * Takes elements out of a bus by name and gives them out through outputs built at run time. The
 * list of names drives the layout: parsing comes first, then arranging adds outputs until there
 * are enough, an optional trim drops surplus ones, and refreshing sets names and types last,
 * because it indexes both lists. Requests from an output turn its index into a name and go up
 * through input 1, while bus events turn a name back into output indexes. Stream outputs also own
 * slots in a data area whose layout follows from the current output types, so allocation, offsets
 * and compiled code must see the same types.
 */
#include "primitives/flow/InstBusExtract.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "registry/ConnectorTypes.h"
#include "streams/SoundInitCollector.h"

// The type id argument is ignored; the base class gets kTypeId.
CInstBusExtract::CInstBusExtract(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstBusBase(kTypeId, parent, position)
{
}

CInstBusExtract::~CInstBusExtract() = default;

std::string CInstBusExtract::GetName()
{
    return ComponentText(21847, "Bus Extract");
}

std::string CInstBusExtract::GetHelpText()
{
    return ComponentText(
        21848, "Takes named elements out of a bus: the names input lists the element names, "
               "separated by commas or line breaks, and each name gets an output.");
}

// Element outputs
// --------------------------------------------------------------------------------------

void CInstBusExtract::ParseNames()
{
    CInstBusBase::ParseNames();
    // One entry per name, where -1 stands for no pass seen yet. Each parse clears the entries, so
    // L2R_BusTriggerId starts afresh for the new names.
    m_elementPassIds.assign(m_names.size(), -1);
}

CConnectorBase* CInstBusExtract::GetElement(size_t element) const
{
    // Not range checked: element must be below GetElementCount().
    return m_outputs[element];
}

size_t CInstBusExtract::GetElementCount() const
{
    return m_outputs.size();
}

void CInstBusExtract::Place(CConnectorOut* output, size_t index)
{
    // Index and position go together, so an output taken from the spares gets both anew. Outputs
    // sit two rows apart from row 3: index 0 at row 3, index 1 at row 5, index 2 at row 7.
    output->SetIndex(int(index));
    output->m_xOffset = static_cast<int16_t>(m_bodyWidth);
    output->m_yOffset = static_cast<int16_t>(2 * index + 3);
}

void CInstBusExtract::AppendElement()
{
    // A spare is used before a new connector is made, which keeps the number of connectors down
    // when names come and go.
    CConnectorOut* output = Elements().TakeSpare();
    if (output == nullptr)
        output = new CConnectorOut(this, 0, 0, 0);
    // Must come before the push_back, while the size of the list is still the index of the new
    // output.
    Place(output, m_outputs.size());
    output->SetType(kCtTemplate);
    m_outputs.push_back(output);
}

void CInstBusExtract::ArrangeElements()
{
    // Only lets the list grow; surplus outputs stay until TrimElements. If the last linked spare
    // is number 2, the loop takes three spares back, and AppendElement then fills up to the target
    // count if that is still short.
    BusElementList<CConnectorOut> elements = Elements();
    // Spares that still have links come back first, each typed by what its links want.
    for (int n = elements.LastLinkedSpare() + 1; n > 0; --n)
    {
        CConnectorOut* output = elements.TakeSpare();
        Place(output, m_outputs.size());
        int type = output->ResolveInputType(NewPassId());
        output->SetType(type != kCtNone ? type : kCtTemplate);
        m_outputs.push_back(output);
    }
    while (elements.Count() < GetTargetCount())
        AppendElement();
}

void CInstBusExtract::TrimElements()
{
    // Not part of UpdateOutputs or R2L_SetInOutType, so there surplus outputs remain and
    // RefreshElements marks them as not applicable.
    BusElementList<CConnectorOut> elements = Elements();
    while (elements.TrimOne(GetTargetCount()))
    {
    }
}

int CInstBusExtract::ResolveElementType(size_t index)
{
    // Starts a new pass for the question, so an id already used elsewhere can't cut the search
    // through the links short.
    CConnectorOut* output = m_outputs[index];
    int type = output->ResolveInputType(NewPassId());
    if (type == kCtNone)
    {
        // Looks at the type the output had until now, so callers must assign the result only after
        // this call. The name check leaves out surplus outputs, which have no element to announce.
        if (!output->HasLinks() && index < m_names.size() &&
            IsConnectorTypeInCategory(output->GetType(), kCategoryFloatStream))
            m_inputs[1]->R2L_BusSetInOutType(m_names[index], NewPassId(), kCtStream);
        return kCtTemplate;
    }
    if (IsConnectorTypeInCategory(type, kCategoryStream) && index < m_names.size())
        m_inputs[1]->R2L_BusSetInOutType(m_names[index], NewPassId(), type);
    return type;
}

void CInstBusExtract::RefreshElements()
{
    // Outputs below the target count take the name at the same position; the ones beyond it lose
    // their type and show a placeholder name.
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        CConnectorOut* output = m_outputs[i];
        if (i < GetTargetCount())
        {
            output->SetName(m_names[i]);
            output->SetType(ResolveElementType(i));
        }
        else
        {
            output->SetType(kCtTemplate);
            output->SetName(kNotApplicable);
        }
    }
}

const std::string* CInstBusExtract::ElementName(int index)
{
    // With two names and three outputs, index 2 gives null, and so it does with three names and
    // two outputs. The result points into the list of names, so it must not be kept across a new
    // parse.
    const std::vector<std::string>& names = GetNames();
    if (index < 0 || size_t(index) >= names.size() || size_t(index) >= m_outputs.size())
        return nullptr;
    return &names[size_t(index)];
}

// Events
// ------------------------------------------------------------------------------------------------

void CInstBusExtract::UpdateOutputs()
{
    ParseNames();
    ArrangeElements();
    RefreshElements();
}

void CInstBusExtract::OnOutputUnlinked(int index)
{
    GetNames();
    // Done before the list is arranged and trimmed, while index still means the output that lost
    // its link and its old type is still there for ResolveElementType.
    if (index >= 0 && size_t(index) < m_outputs.size())
        m_outputs[size_t(index)]->SetType(ResolveElementType(size_t(index)));
    ArrangeElements();
    TrimElements();
    RefreshElements();
}

void CInstBusExtract::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0 && index != 1)
        return;
    if (index == 0)
    {
        // When the names change is deferred, nothing below may run, as the outputs would be
        // triggered with the old names.
        if (m_namesHandOver.Defer(*this, index))
            return;
        ParseNames();
        ArrangeElements();
        TrimElements();
        RefreshElements();
    }
    // Surplus outputs have no element, so they aren't triggered: two names and three outputs
    // trigger outputs 0 and 1. A trigger of the bus input ends after this step, since the layout
    // is unchanged.
    size_t count = std::min(GetNames().size(), m_outputs.size());
    for (size_t i = 0; i < count; ++i)
        m_outputs[i]->L2R_TriggerId(passId);
    if (index != 0)
        return;
    // Compiled stream code was built for the former names, so it has to be built again. Value
    // outputs look their name up at each request and need no rebuild.
    for (CConnectorOut* output : m_outputs)
        if (IsConnectorTypeInCategory(output->GetType(), kCategoryStream) ||
            output->GetType() == kCtTemplate)
            RebuildAudio();
}

void CInstBusExtract::L2R_BusTriggerId(const std::string& name, int32_t passId, int)
{
    // A name may be listed more than once: with a, b, a an event for a reaches outputs 0 and 2.
    for (size_t i : Matching(name))
    {
        if (i >= m_elementPassIds.size() || i >= m_outputs.size() || m_elementPassIds[i] == passId)
            continue;
        // Stored before the trigger goes out, so a path that leads back here in the same pass ends
        // instead of looping, and two paths to one element trigger it once.
        m_elementPassIds[i] = passId;
        m_outputs[i]->L2R_TriggerId(passId);
    }
}

void CInstBusExtract::L2R_BusReLink(const std::string&, int32_t passId, int)
{
    // The name is ignored; the float-stream outputs are told whichever element was relinked.
    for (CConnectorOut* output : m_outputs)
        if (IsConnectorTypeInCategory(output->GetType(), kCategoryFloatStream))
            output->L2R_ReLink(passId);
}

void CInstBusExtract::L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                                          int)
{
    for (size_t i : Matching(name))
        if (i < m_outputs.size())
            m_outputs[i]->L2R_OffsetChange(passId, component);
}

int32_t CInstBusExtract::L2R_BusGetInputType(const std::string& name, int32_t passId, int)
{
    // With duplicate names the first one alone decides the type. The caller's pass id is passed
    // on, so the question remains part of the same pass.
    int element = FirstMatching(name);
    if (element < 0 || size_t(element) >= m_outputs.size())
        return kCtNone;
    return m_outputs[size_t(element)]->ResolveInputType(passId);
}

bool CInstBusExtract::L2R_StreamIsActive(int32_t passId, int)
{
    if (passId == m_streamActivePassId)
        return m_streamActive;
    // The id and the answer false are stored before the outputs are asked. A loop in the links
    // that comes back here in this pass then reads false instead of recursing without end.
    m_streamActivePassId = passId;
    m_streamActive = false;
    for (CConnectorOut* output : m_outputs)
    {
        int type = output->GetType();
        if ((IsConnectorTypeInCategory(type, kCategoryFloatStream) || type == kCtTemplate) &&
            output->L2R_StreamIsActive(passId))
        {
            m_streamActive = true;
            break;
        }
    }
    return m_streamActive;
}

void CInstBusExtract::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                    EndPointSet& endPoints, int)
{
    for (size_t i : Matching(name, true))
        if (i < m_outputs.size())
            m_outputs[i]->L2R_GetPolyStreamEndPoints(passId, endPoints);
}

// Values through the bus
// ------------------------------------------------------------------------------------------

#define BUS_EXTRACT_VALUE(request, none)                                                           \
    const std::string* name = ElementName(index);                                                  \
    return name != nullptr ? m_inputs[1]->request(*name, passId) : none

bool CInstBusExtract::R2L_GetBoolean(int32_t passId, int index)
{
    const std::string* name = ElementName(index);
    // Booleans travel the bus as integers, so 2 counts as true and an output without a name gives
    // false.
    return name != nullptr && m_inputs[1]->R2L_BusGetInt(*name, passId) != 0;
}

int32_t CInstBusExtract::R2L_GetInt(int32_t passId, int index)
{
    // The macro expands to a declaration and a return, so it has to be the whole body of a method
    // with parameters called passId and index. Its second argument is the answer for an output
    // without a name.
    BUS_EXTRACT_VALUE(R2L_BusGetInt, 0);
}

float CInstBusExtract::R2L_GetFloat(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetFloat, 0.0f);
}

std::string CInstBusExtract::R2L_GetString(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetString, std::string());
}

platform::RectF* CInstBusExtract::R2L_GetArea(int32_t passId, int index)
{
    // Null without a name, as in the other pointer requests below; otherwise the pointer is passed
    // on as the bus returns it, with no copy made here.
    BUS_EXTRACT_VALUE(R2L_BusGetArea, nullptr);
}

platform::PointF CInstBusExtract::R2L_GetPoint(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetPoint, platform::PointF());
}

CInst::PointArray* CInstBusExtract::R2L_GetPointArray(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetPointArray, nullptr);
}

platform::Color* CInstBusExtract::R2L_GetColor(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetColor, nullptr);
}

CPaintTool* CInstBusExtract::R2L_GetPaintTool(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetPaintTool, nullptr);
}

CInst::IntArray* CInstBusExtract::R2L_GetIntArray(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetIntArray, nullptr);
}

CInst::FloatArray* CInstBusExtract::R2L_GetFloatArray(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetFloatArray, nullptr);
}

CInst::StringArray* CInstBusExtract::R2L_GetStringArray(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetStringArray, nullptr);
}

float* CInstBusExtract::R2L_GetColorMatrix(int32_t passId, int index)
{
    BUS_EXTRACT_VALUE(R2L_BusGetColorMatrix, nullptr);
}

#undef BUS_EXTRACT_VALUE

void CInstBusExtract::R2L_SetInOutType(int32_t passId, int32_t type, int index)
{
    // One id serves the whole component, so a pass is handled once, for the output it reaches
    // first.
    if (passId == m_setTypePassId)
        return;
    m_setTypePassId = passId;
    if (index >= 0 && size_t(index) < m_outputs.size())
        m_outputs[size_t(index)]->SetType(type);
    // The names may not have been parsed when a type hint arrives. The outputs are built first, so
    // that the hint can go up under the right name.
    if (m_names.empty() && m_inputs[0]->HasLinks())
    {
        ParseNames();
        ArrangeElements();
        RefreshElements();
    }
    if (const std::string* name = ElementName(index))
        m_inputs[1]->R2L_BusSetInOutType(*name, passId, type);
}

// Streams through the bus
// ----------------------------------------------------------------------------------------

int32_t CInstBusExtract::CountStreamOutputsBelow(size_t index) const
{
    // Counts the outputs before index, without index itself. For the types stream, integer,
    // stream, index 2 gives 1 and index 3 gives 2.
    int32_t count = 0;
    for (size_t i = 0; i < index && i < m_outputs.size(); ++i)
        if (IsConnectorTypeInCategory(m_outputs[i]->GetType(), kCategoryStream))
            ++count;
    return count;
}

void CInstBusExtract::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index)
{
    // The area belongs to the whole component, so the first named output in a pass reserves it for
    // the others too. An output without a name leaves the id untouched and doesn't block them.
    if (ElementName(index) == nullptr || passId == m_allocatePassId)
        return;
    m_allocatePassId = passId;
    // From a running offset of 64 with two stream outputs, scratch takes 64 to 95, the slots start
    // at 96 and 128, and the bus goes on at 160.
    m_baseOffset = runningOffset;
    // The scratch area, then one slot per stream output.
    runningOffset =
        m_baseOffset + kSlotSize + kSlotSize * CountStreamOutputsBelow(m_outputs.size());
    m_inputs[1]->R2L_BusAllocateOffsets(std::string(), passId, runningOffset);
}

int32_t CInstBusExtract::R2L_GetOffset(int32_t, int index)
{
    // Meaningful only for a stream output, and after R2L_AllocateOffsets. With a base of 64 and
    // one stream output before it, the slot is at 64 + 32 + 32 = 128; a negative index counts as
    // 0.
    return m_baseOffset + kSlotSize +
           kSlotSize * CountStreamOutputsBelow(size_t(std::max(index, 0)));
}

void CInstBusExtract::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                  int32_t& codePosition, int index)
{
    const std::string* name = ElementName(index);
    if (name == nullptr)
        return;
    // The code that produces the element must come before the copy, or the copy would read a value
    // not yet computed for this run.
    m_inputs[1]->R2L_BusCompile(*name, passId, stage, codeBuffer, codePosition);
    // Copies the element's value of the kind of this output into its own slot; an output that
    // is no stream has no slot to write.
    int type = m_outputs[size_t(index)]->GetType();
    if (!IsConnectorTypeInCategory(type, kCategoryStream))
        return;
    int32_t source = m_inputs[1]->R2L_BusGetOffset(*name, passId);
    // The load must be emitted before the store that uses its result. Both types are the output's
    // own, so the value is copied without conversion, with the start of the area as scratch.
    AppendCodeStage(GetConversionLoadCode(type, type, source, m_baseOffset), stage, codeBuffer,
                    codePosition);
    AppendCodeStage(GetConversionStoreCode(type, R2L_GetOffset(passId, index)), stage, codeBuffer,
                    codePosition);
}

void CInstBusExtract::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index)
{
    if (const std::string* name = ElementName(index))
        m_inputs[1]->R2L_BusInitData(*name, passId, soundProcess);
}

void CInstBusExtract::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index)
{
    if (const std::string* name = ElementName(index))
        m_inputs[1]->R2L_BusInitSound(collector->IsFirstPass() ? *name : std::string(), passId,
                                      collector);
}

void CInstBusExtract::R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index)
{
    // Goes up for this output's element only, whereas L2R_BusGetPolyStreamEndPoints spreads over
    // the outputs that match a name.
    if (const std::string* name = ElementName(index))
        m_inputs[1]->R2L_BusGetPolyStreamEndPoints(*name, passId, endPoints);
}
