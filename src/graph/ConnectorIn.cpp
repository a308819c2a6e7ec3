/*
 * Receiving end of links: reads pull values from the links leftwards, while messages from a link
 * go on to the owner together with this input's index, which tells the owner which input was hit.
 * Numbers, points, texts and arrays from several links are combined in list order; values that
 * cannot be added, such as colours, fonts and views, come from FirstLink alone. Arrays are
 * combined in records kept per thread, or in a separate one for drawing. Changes to the links end
 * in OnLinksChanged, which triggers and informs the owner unless a hold defers it. Without links
 * or owner the answers are zero, false, empty or null.
 */
#include "graph/ConnectorIn.h"

#include "editor/schematic/TriggerOnLink.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/Link.h"
#include "graph/LinksChangedHold.h"
#include "graph/SchematicControlArea.h"
#include "graph/TextBound.h"
#include "graph/ValueCombination.h"
#include "registry/ConnectorTypes.h"

namespace
{

using namespace valuecombination;

} // namespace

CConnectorIn::CConnectorIn(CInst* owner, int index, int16_t x, int16_t y)
    : CConnectorBase(owner, index, x, y)
{
}

CConnectorIn::~CConnectorIn()
{
    // Has to happen in this body: once it ends, the object is a plain CConnectorBase whose
    // RemoveLink is pure virtual, and a link being deleted could no longer take itself out of the
    // list.
    DeleteLinks();
    // The per-thread records are looked up by this connector's address, so they must go with it; a
    // later connector placed at the same address could otherwise meet them. Coming after the
    // links, this also drops a record made while they were being deleted.
    ThreadRecords<CombinationRecord>::Instance().Forget(this);
}

void CConnectorIn::RemoveLink(CLink* link)
{
    // A link carries one order number for each end. Passing m_inOrder renumbers this input's list
    // and leaves the link's place at its output alone; the other list methods here must name the
    // same member.
    RemoveLinkFromList(link, &CLink::m_inOrder);
}

bool CConnectorIn::IsBoundTo(void* object)
{
    // The index goes along because an owner may be bound to different objects through different
    // inputs.
    return m_owner != nullptr && m_owner->IsInputBoundTo(object, m_index);
}

void CConnectorIn::L2R_TriggerId(int32_t passId)
{
    // Counted before the owner hears of it, so a handler that reads the count already sees this
    // trigger. It also counts when there is no owner.
    CConnectorBase::L2R_TriggerId(passId);
    if (m_owner != nullptr)
        m_owner->L2R_TriggerId(passId, m_index);
}

CConnectorIn::CombinationRecord& CConnectorIn::Combination()
{
    if (!m_combination)
        m_combination = std::make_unique<CombinationRecord>();
    return *m_combination;
}

// Made at the first drawing read and returned again afterwards. Drawing gets its own record so
// that its results do not share storage with those of ordinary reads on the same thread.
CConnectorIn::CombinationRecord& CConnectorIn::DrawingCombination()
{
    if (!m_drawingCombination)
        m_drawingCombination = std::make_unique<CombinationRecord>();
    return *m_drawingCombination;
}

// Values -----------------------------------------------------------------------------------------

int32_t CConnectorIn::GetInt(int32_t passId)
{
    int32_t sum = 0;
    // AddInt is also the element operation of GetIntArray, so single values and arrays add by the
    // same rule. Links giving 2 and 3 answer 5; no links leave the starting 0.
    ForEachLink([&](CLink* link) { AddInt(sum, link->GetInt(passId)); });
    return sum;
}

float CConnectorIn::GetFloat(int32_t passId)
{
    float sum = 0.0f;
    // Plain float addition in list order: one link that delivers NaN makes the whole sum NaN.
    ForEachLink([&](CLink* link) { sum += link->GetFloat(passId); });
    return sum;
}

bool CConnectorIn::GetBoolean(int32_t passId)
{
    // Written out because ForEachLink cannot stop early. The first true link decides and the later
    // ones are not asked, so nothing may rely on every link being read. The loop runs over a copy
    // for the same reason as ForEachLink.
    for (CLink* link : std::vector<CLink*>(m_links))
        if (link->GetBoolean(passId))
            return true;
    return false;
}

platform::PointF CConnectorIn::GetPoint(int32_t passId)
{
    platform::PointF sum{0, 0};
    ForEachLink([&](CLink* link) { AddPoint(sum, link->GetPoint(passId)); });
    return sum;
}

// Joins the texts in link order without a separator. Links giving "", "ab" and "c" answer "abc":
// the empty text leaves the variable empty, so "ab" is still taken by assignment, and only "c" is
// appended.
std::string CConnectorIn::GetString(int32_t passId)
{
    // Stays in scope until the return, so it spans the reads of all links and whatever further
    // reads those cause.
    const CTextBoundRead read;
    std::string text;
    // The first link's text is taken as it comes, not copied: an array's text may be long.
    ForEachLink(
        [&](CLink* link)
        {
            if (text.empty())
                text = link->GetString(passId);
            else
                text += link->GetString(passId);
        });
    return text;
}

// The pointer to member picks which array of a record holds the result, so one body serves ints,
// floats, strings and points. Callers supply how a link is asked and how two elements are
// combined. The result is a raw pointer that the caller must not delete.
template <typename Element, typename Ask, typename Combine>
std::vector<Element>*
CConnectorIn::CombineArrays(std::unique_ptr<std::vector<Element>> CombinationRecord::*cache,
                            Ask ask, Combine combine)
{
    // The namespace must be spelled out: inside this member the bare name would find the member
    // itself.
    return valuecombination::CombineArrays(
        m_links, m_owner,
        [&](bool drawing) -> auto& {
            // The lambda's auto& return type matters: it hands out the unique_ptr inside the
            // record, so a newly built array stays there. Deduced by value it would need a copy,
            // which unique_ptr forbids.
            return (drawing ? DrawingCombination()
                            : ThreadRecords<CombinationRecord>::Instance().OfThisThread(this)).*
                   cache;
        },
        ask, combine);
}

CInst::IntArray* CConnectorIn::GetIntArray(int32_t passId)
{
    return CombineArrays(
        &CombinationRecord::intArray, [&](CLink* link) { return link->GetIntArray(passId); },
        AddInt);
}

CInst::FloatArray* CConnectorIn::GetFloatArray(int32_t passId)
{
    return CombineArrays(
        &CombinationRecord::floatArray, [&](CLink* link) { return link->GetFloatArray(passId); },
        AddFloat);
}

CInst::StringArray* CConnectorIn::GetStringArray(int32_t passId)
{
    return CombineArrays(
        &CombinationRecord::stringArray, [&](CLink* link) { return link->GetStringArray(passId); },
        AppendString);
}

CInst::PointArray* CConnectorIn::GetPointArray(int32_t passId)
{
    return CombineArrays(
        &CombinationRecord::pointArray, [&](CLink* link) { return link->GetPointArray(passId); },
        AddPoint);
}

// Colours have no sum, so one link answers and the others are ignored; changing the link order can
// therefore change the result. The caller must expect null when nothing is linked.
platform::Color* CConnectorIn::GetColor(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->GetColor(passId) : nullptr;
}

platform::RectF* CConnectorIn::GetArea(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->GetArea(passId) : nullptr;
}

platform::Bitmap* CConnectorIn::GetBitmap(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->GetBitmap(passId) : nullptr;
}

// Link list --------------------------------------------------------------------------------------

uint8_t CConnectorIn::AddLink(CLink* link, bool keepOrder)
{
    // The order number is 8 bits wide, so it ranges from 0 to 255.
    return AddLinkToList(link, keepOrder, &CLink::m_inOrder);
}

void CConnectorIn::InsertLinkAtOrder(CLink* link)
{
    InsertLinkAtOrderInList(link, &CLink::m_inOrder);
}

void CConnectorIn::OrderStoredLinks(bool keepOrder)
{
    // Meant to follow a run of AppendStoredLink calls, which leave the list in load order. With
    // keep order, links appended with the numbers 2, 0, 0 end up as second, third, first.
    OrderStoredLinksInList(keepOrder, &CLink::m_inOrder);
}

void CConnectorIn::DetachLinks()
{
    // The first callback detaches, the second reports. While the hold is on, OnLinksChanged
    // returns at once for this input, so detaching five links gives the owner one report instead
    // of one for each.
    CLinksChangedHold::TellOnce(
        this, [this] { ForEachLink([](CLink* link) { link->DetachOutput(true); }); },
        [this] { OnLinksChanged(); });
}

void CConnectorIn::AttachLinks()
{
    // Unlike DetachLinks, this opens no hold and makes no closing report of its own.
    ForEachLink([](CLink* link) { link->AttachOutput(true); });
}

void CConnectorIn::OnLinksChanged()
{
    // The hold is tested first because a report made during it would repeat the one that follows.
    // An owner without a synth is left alone too.
    if (CLinksChangedHold::Holds(this) || m_owner == nullptr || m_owner->GetSynth() == nullptr)
        return;
    int type = GetType();
    // Linking counts as a trigger only for inputs that ask for it and whose type is neither a
    // stream nor the still undecided template. The last test keeps the removal of the final link
    // from triggering.
    if (IsTriggerOnLink() && !IsConnectorTypeInCategory(type, kCategoryStream) &&
        type != kCtTemplate && m_owner->IsInputLinked(m_index))
    {
        ++m_triggerCount;
        // The trigger and the type change below each take their own pass id, so neither is
        // mistaken for a continuation of the other.
        m_owner->L2R_TriggerId(m_owner->NewPassId(), m_index);
    }
    // Runs on every report that gets this far, also when a link was added or others remain; the
    // owner has to check the input's state itself.
    m_owner->OnInputUnlinked(m_index);
    m_owner->L2R_TypeChanged(m_owner->NewPassId(), m_index);
}

// The type at the link, not this input's own; the two can differ, for instance while this input is
// a template. 0 means nothing is linked.
int CConnectorIn::GetSourceType()
{
    CLink* link = FirstLink();
    return link != nullptr ? link->GetType() : 0;
}

// Requests relayed to the links ------------------------------------------------------------------

void CConnectorIn::R2L_SetView(int32_t passId)
{
    ForEachLink([&](CLink* link) { link->R2L_SetView(passId); });
}

void CConnectorIn::R2L_ClearView(int32_t passId)
{
    ForEachLink([&](CLink* link) { link->R2L_ClearView(passId); });
}

void CConnectorIn::R2L_InvalidateView(int32_t passId)
{
    ForEachLink([&](CLink* link) { link->R2L_InvalidateView(passId); });
}

void CConnectorIn::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect)
{
    ForEachLink([&](CLink* link) { link->R2L_InvalidateViewArea(passId, rect); });
}

void CConnectorIn::R2L_PresetFloatAutomation(int32_t parameterIndex, float value)
{
    ForEachLink([&](CLink* link) { link->R2L_PresetFloatAutomation(parameterIndex, value); });
}

void CConnectorIn::R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording)
{
    ForEachLink([&](CLink* link)
                { link->R2L_PresetFloatAutomationRecording(parameterIndex, recording); });
}

void CConnectorIn::R2L_SetInOutType(int32_t passId, int32_t type)
{
    // Only passes the type on; this input's own type record is not set here.
    ForEachLink([&](CLink* link) { link->R2L_SetInOutType(passId, type); });
}

void CConnectorIn::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type)
{
    ForEachLink([&](CLink* link) { link->R2L_BusSetInOutType(name, passId, type); });
}

void CConnectorIn::R2L_BusGetNames(int32_t passId, std::vector<std::string>& names)
{
    // All links add to the caller's one list, and nothing here clears it or removes names that
    // occur twice.
    ForEachLink([&](CLink* link) { link->R2L_BusGetNames(passId, names); });
}

void CConnectorIn::R2L_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints)
{
    // Other types carry no stream, so the search ends here and the set stays as it was.
    if (!IsConnectorTypeInCategory(GetType(), kCategoryStream))
        return;
    ForEachLink([&](CLink* link) { link->R2L_GetPolyStreamEndPoints(passId, endPoints); });
}

CInst::BitmapArray* CConnectorIn::R2L_GetBitmapArray(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetBitmapArray(passId) : nullptr;
}

float* CConnectorIn::R2L_GetColorMatrix(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetColorMatrix(passId) : nullptr;
}

platform::Font* CConnectorIn::R2L_GetFont(int32_t passId, float zoom)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetFont(passId, zoom) : nullptr;
}

void* CConnectorIn::R2L_GetImage(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetImage(passId) : nullptr;
}

CMemBlock* CConnectorIn::R2L_GetMem(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetMem(passId) : nullptr;
}

CInst::MemArray* CConnectorIn::R2L_GetMemArray(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetMemArray(passId) : nullptr;
}

CInst* CConnectorIn::R2L_GetView(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetView(passId) : nullptr;
}

CPaintTool* CConnectorIn::R2L_GetPaintTool(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetPaintTool(passId) : nullptr;
}

platform::StringFormat* CConnectorIn::R2L_GetStringFormat(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetStringFormat(passId) : nullptr;
}

platform::RectF* CConnectorIn::R2L_GetViewArea(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetViewArea(passId) : nullptr;
}

CInstCustom* CConnectorIn::R2L_GetInstCustom(int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_GetInstCustom(passId) : nullptr;
}

// Prefers the area whose owner is the active panel and falls back to the first area found. If
// three links answer null, A and B, the result is B when B's owner is active, otherwise A.
CSchematicControlArea* CConnectorIn::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                    float scale)
{
    CSynth* synth = m_owner != nullptr ? m_owner->GetSynth() : nullptr;
    // The panel that last took the mouse hosts the control the user is working with.
    CInst* active = synth != nullptr ? synth->m_activePanelGui : nullptr;
    CSchematicControlArea* first = nullptr;
    // The loop goes on after the fallback is found, since a later link may lead to the active
    // panel; without an active panel every link is still asked.
    for (CLink* link : std::vector<CLink*>(m_links))
    {
        CSchematicControlArea* area = link->R2L_GetWndArea(passId, rect, scale);
        if (area == nullptr)
            continue;
        if (active != nullptr && area->GetOwner() == active)
            return area;
        if (first == nullptr)
            first = area;
    }
    return first;
}

// Bus element values -----------------------------------------------------------------------------

int32_t CConnectorIn::R2L_BusGetInt(const std::string& name, int32_t passId)
{
    int32_t sum = 0;
    // Same rule as GetInt, but each link is asked for the named element of its bus.
    ForEachLink([&](CLink* link) { AddInt(sum, link->R2L_BusGetInt(name, passId)); });
    return sum;
}

float CConnectorIn::R2L_BusGetFloat(const std::string& name, int32_t passId)
{
    float sum = 0.0f;
    ForEachLink([&](CLink* link) { sum += link->R2L_BusGetFloat(name, passId); });
    return sum;
}

platform::PointF CConnectorIn::R2L_BusGetPoint(const std::string& name, int32_t passId)
{
    platform::PointF sum{0, 0};
    ForEachLink([&](CLink* link) { AddPoint(sum, link->R2L_BusGetPoint(name, passId)); });
    return sum;
}

std::string CConnectorIn::R2L_BusGetString(const std::string& name, int32_t passId)
{
    std::string text;
    ForEachLink([&](CLink* link) { text += link->R2L_BusGetString(name, passId); });
    return text;
}

CInst::IntArray* CConnectorIn::R2L_BusGetIntArray(const std::string& name, int32_t passId)
{
    // Uses the same intArray slot as GetIntArray, so a result of one should not be held across a
    // call of the other on the same thread. The other bus arrays pair up with their plain getters
    // likewise.
    return CombineArrays(
        &CombinationRecord::intArray,
        [&](CLink* link) { return link->R2L_BusGetIntArray(name, passId); }, AddInt);
}

CInst::FloatArray* CConnectorIn::R2L_BusGetFloatArray(const std::string& name, int32_t passId)
{
    return CombineArrays(
        &CombinationRecord::floatArray,
        [&](CLink* link) { return link->R2L_BusGetFloatArray(name, passId); }, AddFloat);
}

CInst::PointArray* CConnectorIn::R2L_BusGetPointArray(const std::string& name, int32_t passId)
{
    return CombineArrays(
        &CombinationRecord::pointArray,
        [&](CLink* link) { return link->R2L_BusGetPointArray(name, passId); }, AddPoint);
}

CInst::StringArray* CConnectorIn::R2L_BusGetStringArray(const std::string& name, int32_t passId)
{
    return CombineArrays(
        &CombinationRecord::stringArray,
        [&](CLink* link) { return link->R2L_BusGetStringArray(name, passId); }, AppendString);
}

platform::RectF* CConnectorIn::R2L_BusGetArea(const std::string& name, int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_BusGetArea(name, passId) : nullptr;
}

platform::Color* CConnectorIn::R2L_BusGetColor(const std::string& name, int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_BusGetColor(name, passId) : nullptr;
}

float* CConnectorIn::R2L_BusGetColorMatrix(const std::string& name, int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_BusGetColorMatrix(name, passId) : nullptr;
}

CPaintTool* CConnectorIn::R2L_BusGetPaintTool(const std::string& name, int32_t passId)
{
    CLink* link = FirstLink();
    return link != nullptr ? link->R2L_BusGetPaintTool(name, passId) : nullptr;
}

// Messages from a link ---------------------------------------------------------------------------

void CConnectorIn::L2R_BusTriggerId(const std::string& name, int32_t passId)
{
    // Unlike L2R_TriggerId, a bus trigger does not raise this input's trigger count.
    if (m_owner != nullptr)
        m_owner->L2R_BusTriggerId(name, passId, m_index);
}

void CConnectorIn::L2R_MidiEvent(int32_t passId, const CMidiMessage& message)
{
    if (m_owner != nullptr)
        m_owner->L2R_MidiEvent(passId, message, m_index);
}

void CConnectorIn::L2R_MidiAllNotesOff(int32_t passId)
{
    if (m_owner != nullptr)
        m_owner->L2R_MidiAllNotesOff(passId, m_index);
}

void CConnectorIn::L2R_Mouse(int32_t passId, CMouseEventInfo& event)
{
    // The event is passed by reference, so what the owner changes in it is visible to the sender.
    if (m_owner != nullptr)
        m_owner->L2R_Mouse(passId, event, m_index);
}

CMouseTarget* CConnectorIn::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point)
{
    return m_owner != nullptr ? m_owner->L2R_GetMousePositionInfo(passId, point, m_index) : nullptr;
}

void CConnectorIn::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                            float zoom, const platform::RectF& clip, uint32_t flags)
{
    if (m_owner != nullptr)
        m_owner->L2R_Draw(passId, graphics, origin, zoom, clip, flags, m_index);
}

void CConnectorIn::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items)
{
    if (m_owner != nullptr)
        m_owner->L2R_GetGuiItems(passId, items, m_index);
}

void CConnectorIn::L2R_GetPresetInsts(std::vector<CInst*>& presets)
{
    if (m_owner != nullptr)
        m_owner->L2R_GetPresetInsts(presets, m_index);
}

void CConnectorIn::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs)
{
    if (m_owner != nullptr)
        m_owner->L2R_GetWirelessOuts(passId, outs, m_index);
}

void* CConnectorIn::L2R_GetRule(int32_t passId)
{
    return m_owner != nullptr ? m_owner->L2R_GetRule(passId, m_index) : nullptr;
}

bool CConnectorIn::L2R_StreamIsActive(int32_t passId)
{
    return m_owner != nullptr && m_owner->L2R_StreamIsActive(passId, m_index);
}

// A definite type is its own answer. Only type 0 or a template is left to the owner, which may
// derive one from its other connections; without an owner such an input answers 0.
int32_t CConnectorIn::ResolveInputType(int32_t passId)
{
    int type = GetType();
    if (type != 0 && type != kCtTemplate)
        return type;
    return m_owner != nullptr ? m_owner->ResolveInputType(passId, m_index) : 0;
}

int32_t CConnectorIn::L2R_BusGetInputType(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->L2R_BusGetInputType(name, passId, m_index) : 0;
}

void CConnectorIn::L2R_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints)
{
    if (m_owner == nullptr || !IsConnectorTypeInCategory(GetType(), kCategoryStream))
        return;
    // The owner is asked first, then the search turns back through all links of this input. A
    // stream fed by several links is thus followed to each of its sources, not only to the one the
    // request came from.
    m_owner->L2R_GetPolyStreamEndPoints(passId, endPoints, m_index);
    R2L_GetPolyStreamEndPoints(passId, endPoints);
}

void CConnectorIn::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                 CInst::EndPointSet& endPoints)
{
    // No type test and no turn back to the links here, in contrast to the plain version: the owner
    // does the whole search for the named element.
    if (m_owner != nullptr)
        m_owner->L2R_BusGetPolyStreamEndPoints(name, passId, endPoints, m_index);
}

void CConnectorIn::L2R_ReLink(int32_t passId)
{
    if (m_owner != nullptr)
        m_owner->L2R_ReLink(passId, m_index);
}

void CConnectorIn::L2R_BusReLink(const std::string& name, int32_t passId)
{
    if (m_owner != nullptr)
        m_owner->L2R_BusReLink(name, passId, m_index);
}

void CConnectorIn::L2R_OffsetChange(int32_t passId, CInst* component)
{
    if (m_owner != nullptr)
        m_owner->L2R_OffsetChange(passId, component, m_index);
}

void CConnectorIn::L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name)
{
    if (m_owner != nullptr)
        m_owner->L2R_BusOffsetChange(passId, component, name, m_index);
}

void CConnectorIn::L2R_TypeChanged(int32_t passId)
{
    if (m_owner != nullptr)
        m_owner->L2R_TypeChanged(passId, m_index);
}

void CConnectorIn::L2R_ViewAreaChanged(int32_t passId)
{
    if (m_owner != nullptr)
        m_owner->L2R_ViewAreaChanged(passId, m_index);
}

void CConnectorIn::L2R_SetNProgs(int32_t count, bool clear)
{
    // The index sits between the count and the flag. As int and bool convert silently, swapped
    // arguments would still compile.
    if (m_owner != nullptr)
        m_owner->L2R_SetNProgs(count, m_index, clear);
}

void CConnectorIn::L2R_SetCurrentProg(int32_t program, bool force)
{
    // Program and index are both integers, so the compiler does not notice if they change places.
    if (m_owner != nullptr)
        m_owner->L2R_SetCurrentProg(program, m_index, force);
}

void CConnectorIn::L2R_ClearCurrentProg(bool trigger)
{
    // Here the index comes first, ahead of the flag.
    if (m_owner != nullptr)
        m_owner->L2R_ClearCurrentProg(m_index, trigger);
}

void CConnectorIn::L2R_SaveCurrentProg()
{
    if (m_owner != nullptr)
        m_owner->L2R_SaveCurrentProg(m_index);
}

void CConnectorIn::L2R_SetLock(bool locked)
{
    if (m_owner != nullptr)
        m_owner->L2R_SetLock(locked, m_index);
}

void CConnectorIn::L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value)
{
    if (m_owner != nullptr)
        m_owner->L2R_SetVstParameter(parameterIndex, flags, value, m_index);
}

void CConnectorIn::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                int32_t tag, IVoices* voiceOwner)
{
    // Only a new voice passes its voice owner along; attack, update and release identify the voice
    // by its id.
    if (m_owner != nullptr)
        m_owner->L2R_VoiceNew(passId, voiceId, pitch, velocity, tag, voiceOwner, m_index);
}

void CConnectorIn::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                   int32_t tag)
{
    if (m_owner != nullptr)
        m_owner->L2R_VoiceAttack(passId, voiceId, pitch, velocity, tag, m_index);
}

void CConnectorIn::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                   int32_t tag)
{
    if (m_owner != nullptr)
        m_owner->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, tag, m_index);
}

void CConnectorIn::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch,
                                    int32_t velocity, int32_t tag)
{
    if (m_owner != nullptr)
        m_owner->L2R_VoiceRelease(passId, voiceId, pitch, velocity, tag, m_index);
}

void CConnectorIn::T_Event(CTimedEventBase* event)
{
    // Timed events carry no pass id parameter. The pointer is handed on as it came, and without an
    // owner the event is neither handled nor deleted here.
    if (m_owner != nullptr)
        m_owner->T_Event(event, m_index);
}
