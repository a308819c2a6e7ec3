/*
 * Answers requests that arrive at the in's output by passing them on to input 0 of the outs in
 * m_outs, so that values cross the schematic without a cord. Numbers, points and arrays from
 * several outs are combined, strings are joined and booleans are ORed, while requests whose
 * answers cannot be combined go to the first out. Streams take three steps in this order: offsets
 * are allocated, code is compiled per stage that sums the outs into a slot of the in, and data is
 * initialised. Pass ids keep that work from being done twice when several links lead here. m_flags
 * tells an explicitly chosen output type from one adopted through a link, and decides which later
 * type changes are accepted.
 */
#include "graph/InstWirelessIn.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessOut.h"
#include "graph/SchematicControlArea.h"
#include "graph/ValueCombination.h"
#include "graph/WirelessSymbol.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "streams/SoundDataBlock.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <limits>

namespace
{

// Archives before this version hold no order index, so Load must not read one from them or it
// would consume bytes that belong to the data that follows.
constexpr int kFirstOrderIndexVersion = 58;
// Added to the order index of an in loaded into a running schematic (a paste or a module
// file), so that it follows the ins already in place.
constexpr int32_t kPastedOrderOffset = 10000;
// String table ids of the display name and help text.
constexpr unsigned kNameId = 26224;
constexpr unsigned kHelpId = 26223;

using namespace valuecombination;

// Sizes of the in's slots in the data block.
constexpr int32_t kStreamSlotSize = 16;
constexpr int32_t kDoubleStreamSlotSize = 32;
// Used for the scratch slot of a bus as well as for the slot of each named element.
constexpr int32_t kBusSlotSize = 32;

// The inputs of the outs, in list order; outs without input are left out.
std::vector<CConnectorIn*> OutInputs(const std::vector<CInstWirelessOut*>& outs)
{
    // The result is a copy of pointers, so a request that changes m_outs on its way does not
    // disturb a loop over it. The inputs stay owned by their outs. Callers use the size of this
    // list, not that of m_outs, to tell one source from several.
    std::vector<CConnectorIn*> inputs;
    inputs.reserve(outs.size());
    for (CInstWirelessOut* out : outs)
        if (CConnectorIn* input = out->GetInput(0))
            inputs.push_back(input);
    return inputs;
}

} // namespace

// The base class is given kTypeIdWirelessIn whatever the variant. The variant itself is kept in
// m_typeId, which Load needs to recognise the view and preset ins.
CInstWirelessIn::CInstWirelessIn(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(kTypeIdWirelessIn, parent, position), m_typeId(typeId)
{
    AddToModuleAttachList();
}

CInstWirelessIn::~CInstWirelessIn()
{
    // The per-thread records are looked up by this in's address, so they are dropped before the
    // address can be used again by another object.
    valuecombination::ThreadRecords<CWirelessInValueCache>::Instance().Forget(this);
    CSynth* synth = GetSynth();
    // While the synth or the whole process is being taken down, the outs and the module's attach
    // list are left alone, so that the destructor does not depend on their still existing.
    bool takingDown =
        (synth != nullptr && synth->m_deleting) || platform::GetProcessState().tearingDown.load();
    if (!takingDown)
    {
        // Detach has already taken the in off its outs, so this is done only for an in that is
        // still attached. The qualified call names the version that runs, since a destructor does
        // not dispatch to overrides in derived classes.
        if (!m_detached)
            CInstWirelessIn::OnDetach();
        RemoveFromModuleAttachList();
    }
}

// Reads the type from the connector each time, so it follows every SetType made there. The result
// is 0 when there is no output.
int CInstWirelessIn::GetOutputType()
{
    CConnectorOut* output = GetOutput(0);
    return output != nullptr ? output->GetType() : 0;
}

// Type and label must both be equal, and the label comparison is exact, including case.
bool CInstWirelessIn::MatchesOut(CInstWirelessOut* out)
{
    return out != nullptr && out->GetInputType() == GetOutputType() && out->m_label == m_label;
}

bool CInstWirelessIn::MatchesTypeAndLabel(int type, const std::string& label)
{
    return GetOutputType() == type && m_label == label;
}

bool CInstWirelessIn::IsFloatStreamKind()
{
    return IsWirelessStreamKind(m_flags, kWirelessFloatStream, GetOutputType());
}

std::string CInstWirelessIn::GetName()
{
    return platform::LoadResourceString(kNameId);
}

std::string CInstWirelessIn::GetHelpText()
{
    return platform::LoadResourceString(kHelpId);
}

// Link list --------------------------------------------------------------------------------------

bool CInstWirelessIn::AddOut(CInstWirelessOut* out)
{
    // The match is not checked while the synth is loading, so an out linked then may differ in
    // type or label. Without a synth the check does apply. Duplicates are not filtered here: an
    // out listed twice would count twice in the sums, so callers add each out once.
    if (out == nullptr)
        return false;
    CSynth* synth = GetSynth();
    if ((synth == nullptr || !synth->m_loading) && !MatchesOut(out))
        return false;
    m_outs.push_back(out);
    return true;
}

// The remaining outs keep their order. That matters because the first one answers the requests
// that cannot be combined, and strings are joined in list order.
void CInstWirelessIn::RemoveOut(CInstWirelessOut* out)
{
    m_outs.erase(std::remove(m_outs.begin(), m_outs.end(), out), m_outs.end());
}

void CInstWirelessIn::AppendLinkedOuts(std::vector<CInstWirelessOut*>& outs)
{
    outs.insert(outs.end(), m_outs.begin(), m_outs.end());
}

// Persistence ------------------------------------------------------------------------------------

void CInstWirelessIn::Load(platform::Archive& archive, int version)
{
    if (m_typeId == kTypeIdWirelessInView || m_typeId == kTypeIdWirelessInPreset)
    {
        CInst::SetOutputType(0, m_typeId == kTypeIdWirelessInView ? kCtView : kCtPreset);
        return;
    }
    // The base version is called on purpose. The override would derive m_flags from the type, try
    // to resolve a template and send notices along links, none of which belongs in loading.
    CInst::SetOutputType(0, MapOldWirelessType(archive.Get<uint8_t>()));
    m_flags = archive.Get<uint8_t>();
    // In archives before kWirelessFlagsBitsVersion a nonzero byte says no more than that the type
    // was explicit, so its bits must not be taken for stream flags. A stored 3, for example,
    // becomes plain kWirelessExplicitType.
    if (version < kWirelessFlagsBitsVersion && m_flags != 0)
        m_flags = kWirelessExplicitType;
    if (version >= kFirstOrderIndexVersion)
        m_orderIndex = archive.Get<int16_t>();
    // For example, order index 3 becomes 10003 when pasted. Copying the pasted in and pasting
    // again gives 20003, then 30003, and after that the index stays at 32767. The sum is made in
    // 32 bits so that it cannot wrap before it is limited.
    CSynth* synth = GetSynth();
    if (synth != nullptr && !synth->m_loading)
    {
        // Kept within the 16-bit field: an index pasted again must still sort last.
        int32_t index = std::min<int32_t>(m_orderIndex + kPastedOrderOffset,
                                          std::numeric_limits<int16_t>::max());
        m_orderIndex = static_cast<int16_t>(index);
    }
}

void CInstWirelessIn::Save(platform::Archive& archive)
{
    // The order and widths have to match the reads in Load. The type is written as one byte, so
    // connector types saved here must fit in it.
    archive << static_cast<uint8_t>(GetOutputType()) << m_flags << m_orderIndex;
}

// Attachment and updates -------------------------------------------------------------------------

void CInstWirelessIn::Detach()
{
    // The outs are unlinked before the base class detaches, and Attach goes the other way round:
    // the base class first, then the outs.
    OnDetach();
    CInst::Detach();
    RemoveFromModuleAttachList();
}

void CInstWirelessIn::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstWirelessIn::OnDetach()
{
    // Works on a copy because RemoveIn may reach back into m_outs. The list itself is not cleared
    // here, since OnAttach goes through it to link the same outs again.
    std::vector<CInstWirelessOut*> outs = m_outs;
    for (CInstWirelessOut* out : outs)
        out->RemoveIn(this);
    m_detached = true;
}

void CInstWirelessIn::OnAttach()
{
    // Outs deleted while this in was detached are no longer registered with the engine and
    // are forgotten rather than touched.
    CSynth* synth = GetSynth();
    // Only addresses are compared with the synth's list, so a pointer to a deleted out is dropped
    // without being followed. An in that was never detached skips this and keeps its list as it
    // is.
    if (m_detached && synth != nullptr)
    {
        const std::vector<CInstWirelessOut*>& live = synth->m_wirelessOuts;
        std::erase_if(m_outs, [&live](CInstWirelessOut* out)
                      { return std::find(live.begin(), live.end(), out) == live.end(); });
    }
    m_detached = false;
    // Copied for the same reason as in OnDetach. Each out receives the order index so that it can
    // place this in among its other ins.
    std::vector<CInstWirelessOut*> outs = m_outs;
    for (CInstWirelessOut* out : outs)
        out->InsertIn(this, m_orderIndex);
}

void CInstWirelessIn::UpdateAll()
{
    CConnectorOut* output = GetOutput(0);
    // With no outs there is no value to announce, and with no links there is nobody to announce it
    // to.
    if (m_outs.empty() || output == nullptr || output->m_links.empty())
        return;
    if (!IsWirelessValueAnnounced(output->GetType()))
        return;
    CSynth* synth = GetSynth();
    // The nesting count stays raised while the trigger runs through the links on the right. It has
    // to be lowered again on every path, so no return may be placed between the two steps.
    if (synth != nullptr)
        ++synth->m_updateNesting;
    output->L2R_TriggerId(NewPassId());
    if (synth != nullptr)
        --synth->m_updateNesting;
}

// Types ------------------------------------------------------------------------------------------

void CInstWirelessIn::OnOutputUnlinked(int index)
{
    // An in that is still a template tries to take its type from the links that remain. An in that
    // merely adopted its type gives it up when the last link goes. For example, one that took
    // kCtStream from its single link returns to kCtTemplate, while one with kWirelessExplicitType
    // stays kCtStream.
    CConnectorOut* output = GetOutput(index);
    if (index != 0 || output == nullptr)
        return;
    bool returnedToTemplate = false;
    if (output->GetType() == kCtTemplate)
    {
        // A result of 0 or kCtTemplate means that no concrete type was found, and the output is
        // then left as it is.
        int resolved = output->ResolveInputType(NewPassId());
        if (resolved != 0 && resolved != kCtTemplate)
            output->SetType(resolved);
    }
    else if (!(m_flags & kWirelessExplicitType) && output->m_links.empty())
    {
        output->SetType(kCtTemplate);
        returnedToTemplate = true;
    }
    ApplyWirelessPropertiesLabel(this, output);
    if (output->GetType() != kCtTemplate && !returnedToTemplate)
        ResetFloatStream();
}

void CInstWirelessIn::ResetFloatStream()
{
    // Puts a float stream back to the general kCtStream so that the connections can settle again
    // whether it is poly or mono.
    if (!IsFloatStreamKind())
        return;
    CConnectorOut* output = GetOutput(0);
    // The right side is told before and after the reset, each time with a new pass id so that the
    // second notice counts as a pass of its own.
    output->L2R_TypeChanged(NewPassId());
    CInst::SetOutputType(0, kCtStream);
    output->L2R_TypeChanged(NewPassId());
    // The notice may have changed the type, so it is read again. Only if it is still kCtStream is
    // the first out told to use kCtStream as well.
    if (output->GetType() == kCtStream)
        if (CConnectorIn* input = FirstOutInput())
            input->R2L_SetInOutType(NewPassId(), kCtStream);
}

void CInstWirelessIn::SetOutputType(int index, int type)
{
    CConnectorOut* output = GetOutput(index);
    // Replaces all flags, so stream bits of an earlier type do not linger. This comes before the
    // notices below, because code they reach may ask IsOutputTemplate or IsOutputStream, which
    // read the flags.
    m_flags = type != kCtTemplate ? kWirelessExplicitType : 0;
    struct Row
    {
        int type;
        uint8_t flags;
    };
    // Stream types also record which kind of stream was chosen. The type may later narrow to poly
    // or mono, and the extra bit lets R2L_SetInOutType still accept changes within that family.
    // Types not in the table keep the flags set above.
    static constexpr Row kStreamFlags[] = {
        {kCtStream, kWirelessExplicitType | kWirelessFloatStream},
        {kCtStreamBoolean, kWirelessExplicitType | kWirelessBooleanStream},
        {kCtStreamDouble, kWirelessExplicitType | kWirelessDoubleStream},
    };
    for (const Row& row : kStreamFlags)
    {
        if (row.type != type)
            continue;
        m_flags = row.flags;
        if (output != nullptr)
            output->L2R_TypeChanged(NewPassId());
    }
    // A template request takes over the type found through the links, if there is one. The flags
    // stay 0, so the type counts as adopted and OnOutputUnlinked can turn it back into a template.
    if (type == kCtTemplate && index == 0 && output != nullptr)
    {
        int resolved = output->ResolveInputType(NewPassId());
        if (resolved != 0 && resolved != kCtTemplate)
            type = resolved;
    }
    CInst::SetOutputType(index, type);
    // Also reached when a template request resolved to kCtStream. As in ResetFloatStream, the
    // first out follows only if the notice leaves the output at kCtStream.
    if (type == kCtStream && index == 0 && output != nullptr)
    {
        output->L2R_TypeChanged(NewPassId());
        if (output->GetType() == kCtStream)
            if (CConnectorIn* input = FirstOutInput())
                input->R2L_SetInOutType(NewPassId(), kCtStream);
    }
}

// An output with an adopted type still counts as a template, even though its connector already has
// a concrete type.
bool CInstWirelessIn::IsOutputTemplate(int index)
{
    return CInst::IsOutputTemplate(index) || (index == 0 && !(m_flags & kWirelessExplicitType));
}

bool CInstWirelessIn::IsOutputStream(int index)
{
    return CInst::IsOutputStream(index) || (index == 0 && IsFloatStreamKind());
}

bool CInstWirelessIn::IsOutputStreamBoolean(int index)
{
    return CInst::IsOutputStreamBoolean(index) ||
           (index == 0 && IsWirelessStreamKind(m_flags, kWirelessBooleanStream, GetOutputType()));
}

bool CInstWirelessIn::IsOutputStreamDouble(int index)
{
    return CInst::IsOutputStreamDouble(index) ||
           (index == 0 && IsWirelessStreamKind(m_flags, kWirelessDoubleStream, GetOutputType()));
}

// Allowed for an explicit type too, so the user's choice is never final.
bool CInstWirelessIn::CanChangeOutputType(int)
{
    return true;
}

void CInstWirelessIn::GetOutputTypes(std::vector<int>& types, int index)
{
    if (index == 0)
        GetAssignableConnectorTypes(types);
}

void CInstWirelessIn::R2L_SetInOutType(int32_t passId, int32_t type, int)
{
    CConnectorOut* output = GetOutput(0);
    if (output == nullptr)
        return;
    // The current type selects the family: float, boolean or double. Within it a change is
    // accepted if the output is a general stream, if the type was adopted, or if the flags name
    // that kind of stream. An output set explicitly to poly, with no stream bit, therefore reaches
    // the last branch and stays poly.
    int current = output->GetType();
    bool open = !(m_flags & kWirelessExplicitType);
    int resolved = 0;
    if (current == kCtStream || ((open || (m_flags & kWirelessFloatStream)) &&
                                 IsConnectorTypeInCategory(current, kCategoryFloatPolyMono)))
    {
        // Type 0 carries no information for a float stream and is ignored. The boolean and double
        // branches turn it into their general stream type instead.
        if (type == 0)
            return;
        resolved = type;
    }
    else if (current == kCtStreamBoolean ||
             ((open || (m_flags & kWirelessBooleanStream)) &&
              IsConnectorTypeInCategory(current, kCategoryBooleanPolyMono)))
    {
        // Plain types are mapped to their boolean counterparts: kCtPoly gives kCtPolyBoolean and
        // kCtMono gives kCtMonoBoolean. Anything else, such as kCtMono4, falls back to
        // kCtStreamBoolean.
        resolved = type == kCtPolyBoolean || type == kCtMonoBoolean ? type
                   : type == kCtPoly                                ? kCtPolyBoolean
                   : type == kCtMono                                ? kCtMonoBoolean
                                                                    : kCtStreamBoolean;
    }
    else if (current == kCtStreamDouble ||
             ((open || (m_flags & kWirelessDoubleStream)) &&
              IsConnectorTypeInCategory(current, kCategoryDoublePolyMono)))
    {
        // Works like the boolean mapping, but there is a four-channel form here, so kCtMono4 gives
        // kCtMono4Double rather than the general stream.
        resolved = type == kCtPolyDouble || type == kCtMonoDouble || type == kCtMono4Double ? type
                   : type == kCtPoly  ? kCtPolyDouble
                   : type == kCtMono  ? kCtMonoDouble
                   : type == kCtMono4 ? kCtMono4Double
                                      : kCtStreamDouble;
    }
    else
    {
        return;
    }
    // Set on the connector directly. SetOutputType would rewrite m_flags and make the narrowed
    // type an explicit one.
    output->SetType(resolved);
    // The outs receive the resolved type, not the requested one, so both ends of the link agree.
    // The copy guards against changes to m_outs during the calls.
    std::vector<CInstWirelessOut*> outs = m_outs;
    for (CInstWirelessOut* out : outs)
        out->R2L_SetInOutType(passId, resolved, 0);
}

// Requests ---------------------------------------------------------------------------------------

CWirelessInValueCache& CInstWirelessIn::ValueCache()
{
    // Created on first use. The stream methods come here only when there are several outs, so an
    // in with a single out does without it.
    if (!m_valueCache)
        m_valueCache = std::make_unique<CWirelessInValueCache>();
    return *m_valueCache;
}

CWirelessInValueCache& CInstWirelessIn::DrawingValueCache()
{
    if (!m_drawingValueCache)
        m_drawingValueCache = std::make_unique<CWirelessInValueCache>();
    return *m_drawingValueCache;
}

CConnectorIn* CInstWirelessIn::FirstOutInput()
{
    // Looks at the first out alone. If that out has no input the result is null and later outs are
    // not tried, whereas OutInputs would skip it and go on.
    return m_outs.empty() ? nullptr : m_outs.front()->GetInput(0);
}

// The member pointer selects one array of the cache record, and the callbacks fetch and combine
// the outs' arrays. Plain and bus requests for the same element type share that storage, so a
// later request may overwrite an earlier result. Callers must not delete the returned array.
template <typename Element, typename Ask, typename Combine>
std::vector<Element>*
CInstWirelessIn::CombineArrays(std::unique_ptr<std::vector<Element>> CWirelessInValueCache::*cache,
                               Ask ask, Combine combine)
{
    return valuecombination::CombineArrays(
        OutInputs(m_outs), this,
        [&](bool drawing) -> auto&
        {
            // Drawing uses a cache held by the in, and other requests use a record of the calling
            // thread. An array being read by one thread is thus not overwritten by a request from
            // another. The lambda returns a reference because the storage itself has to be filled,
            // not a copy.
            return (drawing ? DrawingValueCache()
                            : valuecombination::ThreadRecords<CWirelessInValueCache>::Instance()
                                  .OfThisThread(this)).*
                   cache;
        },
        ask, combine);
}

bool CInstWirelessIn::R2L_GetBoolean(int32_t passId, int)
{
    // Stops at the first true, so the outs after it are not asked in that pass. Without outs the
    // answer is false.
    for (CConnectorIn* input : OutInputs(m_outs))
        if (input->GetBoolean(passId))
            return true;
    return false;
}

int32_t CInstWirelessIn::R2L_GetInt(int32_t passId, int)
{
    int32_t sum = 0;
    for (CConnectorIn* input : OutInputs(m_outs))
        AddInt(sum, input->GetInt(passId));
    return sum;
}

float CInstWirelessIn::R2L_GetFloat(int32_t passId, int)
{
    float sum = 0.0f;
    for (CConnectorIn* input : OutInputs(m_outs))
        sum += input->GetFloat(passId);
    return sum;
}

std::string CInstWirelessIn::R2L_GetString(int32_t passId, int)
{
    // Joined in list order with no separator: outs holding "ab" and "cd" give "abcd".
    std::string text;
    for (CConnectorIn* input : OutInputs(m_outs))
        text += input->GetString(passId);
    return text;
}

platform::PointF CInstWirelessIn::R2L_GetPoint(int32_t passId, int)
{
    platform::PointF sum{0, 0};
    for (CConnectorIn* input : OutInputs(m_outs))
        AddPoint(sum, input->GetPoint(passId));
    return sum;
}

CInst::FloatArray* CInstWirelessIn::R2L_GetFloatArray(int32_t passId, int)
{
    return CombineArrays(
        &CWirelessInValueCache::floatArray,
        [&](CConnectorIn* input) { return input->GetFloatArray(passId); }, AddFloat);
}

CInst::IntArray* CInstWirelessIn::R2L_GetIntArray(int32_t passId, int)
{
    return CombineArrays(
        &CWirelessInValueCache::intArray,
        [&](CConnectorIn* input) { return input->GetIntArray(passId); }, AddInt);
}

CInst::PointArray* CInstWirelessIn::R2L_GetPointArray(int32_t passId, int)
{
    return CombineArrays(
        &CWirelessInValueCache::pointArray,
        [&](CConnectorIn* input) { return input->GetPointArray(passId); }, AddPoint);
}

CInst::StringArray* CInstWirelessIn::R2L_GetStringArray(int32_t passId, int)
{
    return CombineArrays(
        &CWirelessInValueCache::stringArray,
        [&](CConnectorIn* input) { return input->GetStringArray(passId); }, AppendString);
}

// Bus requests take the element's name along unchanged and combine the answers just as the plain
// requests do.
int32_t CInstWirelessIn::R2L_BusGetInt(const std::string& name, int32_t passId, int)
{
    int32_t sum = 0;
    for (CConnectorIn* input : OutInputs(m_outs))
        AddInt(sum, input->R2L_BusGetInt(name, passId));
    return sum;
}

float CInstWirelessIn::R2L_BusGetFloat(const std::string& name, int32_t passId, int)
{
    float sum = 0.0f;
    for (CConnectorIn* input : OutInputs(m_outs))
        sum += input->R2L_BusGetFloat(name, passId);
    return sum;
}

platform::PointF CInstWirelessIn::R2L_BusGetPoint(const std::string& name, int32_t passId, int)
{
    platform::PointF sum{0, 0};
    for (CConnectorIn* input : OutInputs(m_outs))
        AddPoint(sum, input->R2L_BusGetPoint(name, passId));
    return sum;
}

std::string CInstWirelessIn::R2L_BusGetString(const std::string& name, int32_t passId, int)
{
    std::string text;
    for (CConnectorIn* input : OutInputs(m_outs))
        text += input->R2L_BusGetString(name, passId);
    return text;
}

CInst::FloatArray* CInstWirelessIn::R2L_BusGetFloatArray(const std::string& name, int32_t passId,
                                                         int)
{
    return CombineArrays(
        &CWirelessInValueCache::floatArray,
        [&](CConnectorIn* input) { return input->R2L_BusGetFloatArray(name, passId); }, AddFloat);
}

CInst::IntArray* CInstWirelessIn::R2L_BusGetIntArray(const std::string& name, int32_t passId, int)
{
    return CombineArrays(
        &CWirelessInValueCache::intArray,
        [&](CConnectorIn* input) { return input->R2L_BusGetIntArray(name, passId); }, AddInt);
}

CInst::PointArray* CInstWirelessIn::R2L_BusGetPointArray(const std::string& name, int32_t passId,
                                                         int)
{
    return CombineArrays(
        &CWirelessInValueCache::pointArray,
        [&](CConnectorIn* input) { return input->R2L_BusGetPointArray(name, passId); }, AddPoint);
}

CInst::StringArray* CInstWirelessIn::R2L_BusGetStringArray(const std::string& name, int32_t passId,
                                                           int)
{
    return CombineArrays(
        &CWirelessInValueCache::stringArray,
        [&](CConnectorIn* input) { return input->R2L_BusGetStringArray(name, passId); },
        AppendString);
}

CSchematicControlArea* CInstWirelessIn::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                       float scale, int)
{
    // The area owned by the active panel wins wherever its out stands in the list. If the first
    // out gives nothing, the second an area of another owner and the third one of the active
    // panel, the third is returned. With no active panel the second is returned, after all outs
    // have been asked.
    CSynth* synth = GetSynth();
    CInst* active = synth != nullptr ? synth->m_activePanelGui : nullptr;
    CSchematicControlArea* first = nullptr;
    for (CConnectorIn* input : OutInputs(m_outs))
    {
        CSchematicControlArea* area = input->R2L_GetWndArea(passId, rect, scale);
        if (area == nullptr)
            continue;
        if (active != nullptr && area->GetOwner() == active)
            return area;
        if (first == nullptr)
            first = area;
    }
    return first;
}

// Requests answered by the first out.

platform::RectF* CInstWirelessIn::R2L_GetArea(int32_t passId, int)
{
    // These answers are pointers to single objects and have no meaningful sum. The result is null
    // without a first input, so callers have to allow for that.
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->GetArea(passId) : nullptr;
}

platform::StringFormat* CInstWirelessIn::R2L_GetStringFormat(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetStringFormat(passId) : nullptr;
}

platform::Color* CInstWirelessIn::R2L_GetColor(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->GetColor(passId) : nullptr;
}

CPaintTool* CInstWirelessIn::R2L_GetPaintTool(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetPaintTool(passId) : nullptr;
}

platform::Font* CInstWirelessIn::R2L_GetFont(int32_t passId, float zoom, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetFont(passId, zoom) : nullptr;
}

platform::Bitmap* CInstWirelessIn::R2L_GetBitmap(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->GetBitmap(passId) : nullptr;
}

CMemBlock* CInstWirelessIn::R2L_GetMem(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetMem(passId) : nullptr;
}

CInst::BitmapArray* CInstWirelessIn::R2L_GetBitmapArray(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetBitmapArray(passId) : nullptr;
}

CInst::MemArray* CInstWirelessIn::R2L_GetMemArray(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetMemArray(passId) : nullptr;
}

CInstCustom* CInstWirelessIn::R2L_GetInstCustom(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetInstCustom(passId) : nullptr;
}

platform::RectF* CInstWirelessIn::R2L_GetViewArea(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetViewArea(passId) : nullptr;
}

float* CInstWirelessIn::R2L_GetColorMatrix(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetColorMatrix(passId) : nullptr;
}

CInst* CInstWirelessIn::R2L_GetView(int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_GetView(passId) : nullptr;
}

platform::RectF* CInstWirelessIn::R2L_BusGetArea(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_BusGetArea(name, passId) : nullptr;
}

platform::Color* CInstWirelessIn::R2L_BusGetColor(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_BusGetColor(name, passId) : nullptr;
}

CPaintTool* CInstWirelessIn::R2L_BusGetPaintTool(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_BusGetPaintTool(name, passId) : nullptr;
}

float* CInstWirelessIn::R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int)
{
    CConnectorIn* input = FirstOutInput();
    return input != nullptr ? input->R2L_BusGetColorMatrix(name, passId) : nullptr;
}

void CInstWirelessIn::R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int)
{
    // The names are those of the first out. R2L_BusAllocateOffsets needs the names of all outs and
    // therefore asks each input itself.
    if (CConnectorIn* input = FirstOutInput())
        input->R2L_BusGetNames(passId, names);
}

// Requests passed to every out.

void CInstWirelessIn::R2L_SetView(int32_t passId, CLink*, int)
{
    for (CConnectorIn* input : OutInputs(m_outs))
        input->R2L_SetView(passId);
}

void CInstWirelessIn::R2L_ClearView(int32_t passId, int)
{
    for (CConnectorIn* input : OutInputs(m_outs))
        input->R2L_ClearView(passId);
}

void CInstWirelessIn::R2L_InvalidateView(int32_t passId, int)
{
    for (CConnectorIn* input : OutInputs(m_outs))
        input->R2L_InvalidateView(passId);
}

void CInstWirelessIn::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    for (CConnectorIn* input : OutInputs(m_outs))
        input->R2L_InvalidateViewArea(passId, rect);
}

void CInstWirelessIn::R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int)
{
    for (CConnectorIn* input : OutInputs(m_outs))
        input->R2L_PresetFloatAutomation(parameterIndex, value);
}

void CInstWirelessIn::R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                                         int)
{
    for (CConnectorIn* input : OutInputs(m_outs))
        input->R2L_PresetFloatAutomationRecording(parameterIndex, recording);
}

void CInstWirelessIn::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                                          int)
{
    for (CConnectorIn* input : OutInputs(m_outs))
        input->R2L_BusSetInOutType(name, passId, type);
}

void CInstWirelessIn::R2L_BusInitSound(const std::string& name, int32_t passId,
                                       CSoundInitCollector* collector, int)
{
    for (CConnectorIn* input : OutInputs(m_outs))
        input->R2L_BusInitSound(name, passId, collector);
}

void CInstWirelessIn::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                    EndPointSet& endPoints, int)
{
    // Goes to the first out alone, unlike the requests around it.
    if (CConnectorIn* input = FirstOutInput())
        input->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

// Stream code ------------------------------------------------------------------------------------

CWirelessInBusCache& CInstWirelessIn::BusCache()
{
    if (!m_busCache)
        m_busCache = std::make_unique<CWirelessInBusCache>();
    return *m_busCache;
}

bool CInstWirelessIn::TakesPartInStreams()
{
    CConnectorOut* output = GetOutput(0);
    if (output == nullptr)
        return false;
    // Template and untyped outputs are let through as well, so an in whose type is not settled
    // still passes the stream requests on. Other types allocate no offsets and compile no code.
    int type = output->GetType();
    return IsConnectorTypeInCategory(type, kCategoryStream) || type == kCtTemplate ||
           type == kCtNone;
}

void CInstWirelessIn::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    if (!TakesPartInStreams())
        return;
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    // A single out needs no slot here, since R2L_GetOffset hands on that out's own offset. Several
    // outs need one place to hold their sum.
    if (inputs.size() > 1)
    {
        CWirelessInValueCache& cache = ValueCache();
        // When a second link reaches this in during the same pass, the outs are not asked again
        // either, so the slot and everything to the left of it are laid out once.
        if (!IsNewPass(passId, cache.allocatePassId))
            return;
        // The offset is noted before the layout moves on, so the slot starts at the old position.
        // With runningOffset at 64 the slot is at 64, and the layout is then advanced by 16 bytes,
        // or by 32 for a double stream.
        cache.offset = runningOffset;
        // The store code of a double stream writes four doubles.
        AdvanceDataLayout(runningOffset, GetStreamValueKind(GetOutputType()) == kStreamDouble
                                             ? kDoubleStreamSlotSize
                                             : kStreamSlotSize);
    }
    for (CConnectorIn* input : inputs)
        input->R2L_AllocateOffsets(passId, runningOffset);
}

int32_t CInstWirelessIn::R2L_GetOffset(int32_t passId, int)
{
    if (!TakesPartInStreams())
        return 0;
    // The cases must agree with those in R2L_AllocateOffsets. If the number of outs changes after
    // allocation, a new allocation pass is needed before the offset is used.
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    if (inputs.empty())
        return 0;
    if (inputs.size() == 1)
        return inputs.front()->GetOffset(passId);
    return ValueCache().offset;
}

void CInstWirelessIn::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                  int32_t& codePosition, int)
{
    // The stage is used as an index into compilePassIds, so it has to be checked before that.
    if (!TakesPartInStreams() || stage < 0 || stage > 3)
        return;
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    if (inputs.size() == 1)
    {
        inputs.front()->R2L_Compile(passId, stage, codeBuffer, codePosition);
        return;
    }
    if (inputs.empty())
        return;
    CWirelessInValueCache& cache = ValueCache();
    // Each stage keeps a pass id of its own. With one shared id, the first stage of a pass would
    // block the other three.
    if (!IsNewPass(passId, cache.compilePassIds[stage]))
        return;
    // The outs' code has to come first, because the summing code below reads the results it leaves
    // at their offsets.
    for (CConnectorIn* input : inputs)
        input->R2L_Compile(passId, stage, codeBuffer, codePosition);
    // The slot ends up holding the sum of the outs' streams.
    int type = GetOutputType();
    // The first stream is loaded and the later ones are merged into it, with a store after each.
    // For streams holding 1, 2 and 3 the slot holds 1, then 3, then 6.
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        int32_t offset = inputs[i]->GetOffset(passId);
        AppendCodeStage(i == 0 ? GetConversionLoadCode(type, type, offset, -1)
                               : GetConversionMergeCode(type, type, offset, -1),
                        stage, codeBuffer, codePosition);
        AppendCodeStage(GetConversionStoreCode(type, cache.offset), stage, codeBuffer,
                        codePosition);
    }
}

void CInstWirelessIn::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    // Remembered before the stream check, so it is set for outputs of other types too.
    m_boundObject = soundProcess;
    if (!TakesPartInStreams())
        return;
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    // R2L_InitSound tests the same initPassId, so the two requests need different pass ids or the
    // later one would be skipped. With a single out nothing is recorded, and repeats are left to
    // the out to handle.
    if (inputs.size() > 1 && !IsNewPass(passId, ValueCache().initPassId))
        return;
    for (CConnectorIn* input : inputs)
        input->R2L_InitData(passId, soundProcess);
}

void CInstWirelessIn::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int)
{
    if (!TakesPartInStreams())
        return;
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    if (inputs.size() > 1 && !IsNewPass(passId, ValueCache().initPassId))
        return;
    for (CConnectorIn* input : inputs)
        input->R2L_InitSound(passId, collector);
}

void CInstWirelessIn::R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                             int32_t& runningOffset, int)
{
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    // With one out or none there is nothing to sum, and R2L_BusGetOffset takes the offsets from
    // that out.
    if (inputs.size() <= 1)
    {
        for (CConnectorIn* input : inputs)
            input->R2L_BusAllocateOffsets(name, passId, runningOffset);
        return;
    }
    CWirelessInBusCache& cache = BusCache();
    if (!IsNewPass(passId, cache.allocatePassId))
        return;
    std::vector<std::string> names;
    // The outs lay out their own elements first. The names are collected in the same loop and may
    // contain repeats.
    for (CConnectorIn* input : inputs)
    {
        input->R2L_BusAllocateOffsets(name, passId, runningOffset);
        input->R2L_BusGetNames(passId, names);
    }
    // One scratch slot serves all elements of the bus, as R2L_BusCompile handles one name at a
    // time.
    cache.scratchOffset = runningOffset;
    AdvanceDataLayout(runningOffset, kBusSlotSize);
    // Elements of an earlier pass may no longer exist, so their offsets must not survive into this
    // one.
    cache.elementOffsets.clear();
    for (const std::string& element : names)
    {
        // Elements with the same name share a slot, in which they are summed. Outs with elements
        // {a, b} and {b, c} get slots for a, b and c, which with the scratch slot makes four slots
        // of 32 bytes, or 128 bytes.
        if (cache.elementOffsets.count(element) != 0)
            continue;
        cache.elementOffsets[element] = runningOffset;
        AdvanceDataLayout(runningOffset, kBusSlotSize);
    }
}

int32_t CInstWirelessIn::R2L_BusGetOffset(const std::string& name, int32_t passId, int)
{
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    if (inputs.empty())
        return 0;
    // Tests the pointer instead of calling BusCache, so merely asking for an offset does not
    // create a cache. A name with no slot falls through to the first out's answer.
    if (inputs.size() > 1 && m_busCache)
    {
        auto found = m_busCache->elementOffsets.find(name);
        if (found != m_busCache->elementOffsets.end())
            return found->second;
    }
    return inputs.front()->R2L_BusGetOffset(name, passId);
}

void CInstWirelessIn::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                     unsigned char* codeBuffer, int32_t& codePosition, int)
{
    if (stage < 0 || stage > 3)
        return;
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    // Done for each call, including the case of a single out, which needs no more than this.
    for (CConnectorIn* input : inputs)
        input->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition);
    if (inputs.size() <= 1)
        return;
    CConnectorOut* output = GetOutput(0);
    // The type comes from the right side by name, because elements of one bus can differ in type.
    // It is 0 if there is no output.
    int type = output != nullptr ? output->L2R_BusGetInputType(name, passId) : 0;
    CWirelessInBusCache& cache = BusCache();
    // Unlike R2L_Compile, the sum is not stored after each step. The load and merge code is given
    // the scratch slot, and the result goes to the element's slot once, after the last out.
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        int32_t offset = inputs[i]->R2L_BusGetOffset(name, passId);
        AppendCodeStage(i == 0 ? GetConversionLoadCode(type, type, offset, cache.scratchOffset)
                               : GetConversionMergeCode(type, type, offset, cache.scratchOffset),
                        stage, codeBuffer, codePosition);
    }
    // Looked up with find, since the index operator would add an unknown name with offset 0 and
    // the store would then write there.
    auto slot = cache.elementOffsets.find(name);
    if (slot != cache.elementOffsets.end())
        AppendCodeStage(GetConversionStoreCode(type, slot->second), stage, codeBuffer,
                        codePosition);
}

void CInstWirelessIn::R2L_BusInitData(const std::string& name, int32_t passId,
                                      CMonoSoundProcess* soundProcess, int)
{
    std::vector<CConnectorIn*> inputs = OutInputs(m_outs);
    if (inputs.size() > 1)
    {
        CWirelessInBusCache& cache = BusCache();
        // One pass initialises the elements in turn, so the pass id alone would stop after the
        // first name. Only the last pair is remembered: in the order a, a, b the second a is
        // skipped, but in a, b, a the third request is passed on again.
        if (passId == cache.initPassId && name == cache.initName)
            return;
        cache.initPassId = passId;
        cache.initName = name;
    }
    for (CConnectorIn* input : inputs)
        input->R2L_BusInitData(name, passId, soundProcess);
}

// Face -------------------------------------------------------------------------------------------

void CInstWirelessIn::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                               const platform::RectF*, uint32_t)
{
    if (graphics == nullptr)
        return;
    // The colour shows whether the in is currently linked to an out.
    const int32_t colourId =
        m_outs.empty() ? kStyleWirelessPrimitiveSymbol : kStyleWirelessPrimitiveSymbolActive;
    // The box is 1 unit wide and 1.5 high, starting half a unit left of the position and a quarter
    // below it, all scaled by the zoom. Position (10, 4) at zoom 8 gives a box at (76, 34), 8 wide
    // and 12 high.
    const platform::RectF box{(position.X - 0.5f) * zoom, (position.Y + 0.25f) * zoom, zoom,
                              1.5f * zoom};
    // The dot keeps 0.55 of the inner arc's width from its open side.
    DrawWirelessSymbol(*graphics, box, true, GetSchematicColour(colourId), 0.2f * zoom,
                       0.55f * box.Width * 0.5f);
}

platform::RectF CInstWirelessIn::GetLabelRect(platform::PointF point)
{
    // The rectangle is in schematic units, without zoom. A symbol 6 wide at point (10, 4) gives a
    // label at (9, 2.5), 5 wide and 2 high.
    const float width = m_symbol != nullptr ? m_symbol->GetWidth() : 0.0f;
    return {point.X - 1.0f, point.Y - 1.5f, width - 1.0f, 2.0f};
}
