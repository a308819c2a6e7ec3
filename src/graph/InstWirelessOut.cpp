/*
 * Carries what arrives at one input to output 0 of the wireless ins linked to it, without a drawn
 * link. A link stands in two lists, m_ins here and the in's own list of outs: UpdateLinks,
 * ResolveSavedLinks and UnlinkAll change both sides, while TryLink, InsertIn and RemoveIn touch
 * m_ins alone. Type and label decide a match, and m_flags tells whether the type is open, generic
 * or fixed. A fixed stream type is sent upstream instead of following the source. Load only stores
 * link paths; ResolveSavedLinks turns them into links later, once the components they lead to
 * exist.
 */
#include "graph/InstWirelessOut.h"

#include "editor/schematic/InstHandle.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/Link.h"
#include "graph/WirelessSymbol.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/StringTable.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "style/SchematicStyle.h"

#include <algorithm>

namespace
{

// Records from this version on hold the saved link paths.
constexpr int kFirstLinkPathsVersion = 101;
// Type ids of the module panel components whose link labels a wireless end "Properties".
constexpr int16_t kTypeIdPropertiesGui = 1192;
constexpr int16_t kTypeIdModuleGuiSuperseded = 400;
const char kPropertiesLabel[] = "Properties";
// String table ids of the display names and help texts.
constexpr unsigned kNameIdGrandparentOut = 26227;
constexpr unsigned kHelpIdGrandparentOut = 26225;
constexpr unsigned kNameIdOut = 26228;
constexpr unsigned kHelpIdOut = 26226;

// The component at the far end of the connector's first link; null without link.
CInst* FirstLinkPartner(CConnectorBase* connector)
{
    if (connector == nullptr || connector->m_links.empty())
        return nullptr;
    // Only the first link counts, even where the connector has several.
    CLink* link = connector->m_links.front();
    CConnectorBase* far = connector->IsInput() ? static_cast<CConnectorBase*>(link->GetOutput())
                                               : static_cast<CConnectorBase*>(link->GetInput());
    return far != nullptr ? far->GetOwner() : nullptr;
}

// The type family of the stream kind that a stream flag names.
int StreamFamily(uint8_t streamFlag)
{
    // Any value other than the float and boolean flags counts as double, so a caller must pass
    // exactly one stream flag, not a combination.
    return streamFlag == kWirelessFloatStream     ? kCategoryFloatStream
           : streamFlag == kWirelessBooleanStream ? kCategoryBooleanStream
                                                  : kCategoryDoubleStream;
}

} // namespace

// Tells for which types UpdateAll sends a trigger through the links; streams, triggers, views and
// presets get none.
bool IsWirelessValueAnnounced(int type)
{
    return !IsConnectorTypeInCategory(type, kCategoryStream) && type != kCtTrigger &&
           type != kCtView && type != kCtPreset;
}

bool IsWirelessStreamKind(uint8_t flags, uint8_t streamFlag, int type)
{
    // For a type within the flag's family this is the exact opposite of IsFixedStream: a type
    // pinned by kWirelessExplicitType without the stream flag is fixed and yields false here,
    // while an open or generic one yields true.
    return (flags & streamFlag) || (!(flags & kWirelessExplicitType) &&
                                    IsConnectorTypeInCategory(type, StreamFamily(streamFlag)));
}

int MapOldWirelessType(int type)
{
    struct Row
    {
        int from;
        int to;
    };
    // A number is mapped at most once, so a result is not looked up again: 10 becomes
    // kCtFloatArray, and a number without a row comes back unchanged. Load applies the table to
    // records of every version, so a saved 10, 19 or 26 is always replaced.
    static constexpr Row kRows[] = {{19, kCtNone}, {10, kCtFloatArray}, {26, kCtPoly}};
    for (const Row& row : kRows)
        if (row.from == type)
            return row.to;
    return type;
}

void ApplyWirelessPropertiesLabel(CInst* component, CConnectorBase* connector)
{
    // A label that is already set wins; only an empty one is filled in.
    if (!component->m_label.empty())
        return;
    CInst* partner = FirstLinkPartner(connector);
    if (partner == nullptr)
        return;
    int16_t typeId = partner->GetTypeId();
    if (typeId == kTypeIdPropertiesGui || typeId == kTypeIdModuleGuiSuperseded)
        component->SetLabel(kPropertiesLabel);
}

// The base class gets one of just two ids, while m_typeId keeps the id passed in. Load depends on
// that to recognise the View and preset variants.
CInstWirelessOut::CInstWirelessOut(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId == kTypeIdGrandparentWirelessOut ? kTypeIdGrandparentWirelessOut
                                                    : kTypeIdWirelessOut,
            parent, position),
      m_typeId(typeId)
{
    if (CSynth* synth = GetSynth())
        synth->AddWirelessOut(this);
    AddToModuleAttachList();
}

CInstWirelessOut::~CInstWirelessOut()
{
    CSynth* synth = GetSynth();
    // During a takedown nothing is unregistered and no in is touched. Otherwise UnlinkAll has to
    // run, or the ins would keep a pointer to a deleted out.
    bool takingDown =
        (synth != nullptr && synth->m_deleting) || platform::GetProcessState().tearingDown.load();
    if (!takingDown)
    {
        if (synth != nullptr)
            synth->RemoveWirelessOut(this);
        RemoveFromModuleAttachList();
        UnlinkAll();
    }
}

CInstCustom* CInstWirelessOut::GetHomeModule()
{
    if (m_parent == nullptr)
        return nullptr;
    // A grandparent out looks one module further up. The result is null when the parent has no
    // parent itself, and UpdateLinks then drops all links.
    return IsGrandparentOut() ? m_parent->m_parent : m_parent;
}

int CInstWirelessOut::GetInputType()
{
    CConnectorIn* input = GetInput(0);
    return input != nullptr ? input->GetType() : 0;
}

// Matching -------------------------------------------------------------------------------------

bool CInstWirelessOut::MatchesOut(CInstWirelessOut* other)
{
    return other != nullptr && GetInputType() == other->GetInputType() && m_label == other->m_label;
}

bool CInstWirelessOut::MatchesTypeAndLabel(int type, const std::string& label)
{
    return GetInputType() == type && m_label == label;
}

bool CInstWirelessOut::MatchesIn(CInstWirelessIn* in)
{
    // Types must be equal, with no conversion considered, and two empty labels match each other.
    // Scope is not tested here; UpdateLinks leaves that to the home module's search.
    return in != nullptr && in->GetOutputType() == GetInputType() && m_label == in->m_label;
}

// Link list --------------------------------------------------------------------------------------

bool CInstWirelessOut::TryLink(CInstWirelessIn* in)
{
    if (!MatchesIn(in))
        return false;
    // Enters the in on this side only and does not look for duplicates. Whoever calls this must
    // see to it that the in lists this out too, as UpdateLinks does after its search.
    m_ins.push_back(in);
    return true;
}

bool CInstWirelessOut::InsertIn(CInstWirelessIn* in, int position)
{
    if (!MatchesIn(in))
        return false;
    // The position is clamped to the list: with three ins, -2 inserts at the front and 7 appends
    // at index 3.
    size_t at = position < 0 ? 0 : static_cast<size_t>(position);
    m_ins.insert(m_ins.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_ins.size())), in);
    return true;
}

void CInstWirelessOut::RemoveIn(CInstWirelessIn* in)
{
    if (in == nullptr)
        return;
    // Removes one occurrence and does not call the in back, so the in's own list is left to the
    // caller.
    auto found = std::find(m_ins.begin(), m_ins.end(), in);
    if (found != m_ins.end())
        m_ins.erase(found);
}

void CInstWirelessOut::UnlinkAll()
{
    // The loop runs over a copy, so it stays valid if RemoveOut leads back to RemoveIn and changes
    // m_ins.
    std::vector<CInstWirelessIn*> ins = m_ins;
    for (CInstWirelessIn* in : ins)
        in->RemoveOut(this);
    m_ins.clear();
}

// Searches the ins afresh and tells only those whose state changed. With A and B linked before and
// B and C found now, B is struck from the old list, C gets AddOut, and A, left over, gets
// RemoveOut.
void CInstWirelessOut::UpdateLinks()
{
    CInstCustom* home = GetHomeModule();
    if (home == nullptr)
    {
        UnlinkAll();
        return;
    }
    std::vector<CInstWirelessIn*> old = m_ins;
    // The list must be empty before the search, which fills it again; the loop below takes
    // whatever m_ins then holds as the new set of links.
    m_ins.clear();
    home->CollectWirelessInsFor(this);
    for (CInstWirelessIn* in : m_ins)
    {
        auto found = std::find(old.begin(), old.end(), in);
        // This in already lists the out, so a further AddOut could enter it there a second time.
        if (found != old.end())
            old.erase(found);
        else
            in->AddOut(this);
    }
    // What remains in the old list was not found again. These ins still point to this out and have
    // to forget it.
    for (CInstWirelessIn* in : old)
        in->RemoveOut(this);

    if (GetInputType() == kCtView)
    {
        // View ins are served in the order of their order indices, which then become dense.
        std::sort(m_ins.begin(), m_ins.end(),
                  [](CInstWirelessIn* a, CInstWirelessIn* b)
                  { return a->GetOrderIndex() < b->GetOrderIndex(); });
        // Indices 0, 3 and 20000, the last being the value of a new in, become 0, 1 and 2. A new
        // in thus goes behind the existing ones, and the next new one again sorts after it.
        for (size_t i = 0; i < m_ins.size(); ++i)
            m_ins[i]->SetOrderIndex(static_cast<int16_t>(i));
    }
}

// Texts ------------------------------------------------------------------------------------------

std::string CInstWirelessOut::GetName()
{
    return platform::LoadResourceString(IsGrandparentOut() ? kNameIdGrandparentOut : kNameIdOut);
}

std::string CInstWirelessOut::GetHelpText()
{
    return platform::LoadResourceString(IsGrandparentOut() ? kHelpIdGrandparentOut : kHelpIdOut);
}

// Persistence ------------------------------------------------------------------------------------

void CInstWirelessOut::Load(platform::Archive& archive, int version)
{
    // These two variants take their type from the id and read nothing from the archive. With no
    // paths stored, ResolveSavedLinks falls back to a search.
    if (m_typeId == kTypeIdWirelessOutView || m_typeId == kTypeIdWirelessOutPreset)
    {
        CInst::SetInputType(0, m_typeId == kTypeIdWirelessOutView ? kCtView : kCtPreset);
        return;
    }
    // The reading order has to mirror Save: type, flags, then link paths.
    int type = MapOldWirelessType(static_cast<int>(archive.Get<uint32_t>()));
    // The base method is called on purpose: the override in this class would rebuild m_flags and
    // send type changes through links that are still being loaded.
    CInst::SetInputType(0, type);
    m_flags = archive.Get<uint8_t>();
    // In older records any non-zero value just means that the type is explicit, so a 5 is not read
    // as separate bits but becomes kWirelessExplicitType.
    if (version < kWirelessFlagsBitsVersion && m_flags != 0)
        m_flags = kWirelessExplicitType;
    if (version >= kFirstLinkPathsVersion)
        LoadLinkPaths(archive);
    // Only a fixed stream has a type to send upstream, the same condition as in UpdateOutputs. The
    // test needs both type and flags, so it comes after they are read.
    if (GetSynth() != nullptr && IsAnyFixedStream())
        RegisterForUpdateAfterLoad();
}

void CInstWirelessOut::Save(platform::Archive& archive)
{
    archive << static_cast<uint32_t>(GetInputType()) << m_flags;
    SaveLinkPaths(archive);
}

void CInstWirelessOut::LoadLinkPaths(platform::Archive& archive)
{
    int32_t count = archive.Get<int32_t>();
    // The list is created even for a count of zero. An empty list means that the out was saved
    // without ins and stays unlinked, whereas a null m_savedPaths makes ResolveSavedLinks search.
    auto paths = std::make_unique<std::vector<SavedPath>>();
    if (count > 0)
    {
        // Each path takes at least its length field.
        archive.CheckCount(static_cast<uint64_t>(count), sizeof(int32_t));
        paths->reserve(static_cast<size_t>(count));
    }
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t length = archive.Get<int32_t>();
        // SaveLinkPaths writes length 0 for an in without a path. Such an entry has no elements to
        // read and is not kept.
        if (length <= 0)
            continue;
        // The length comes from the archive, so it is checked before it sizes an allocation.
        archive.CheckCount(static_cast<uint64_t>(length), sizeof(int32_t));
        SavedPath path;
        path.reserve(static_cast<size_t>(length) + 1);
        // A path is kept with its length in front, the form handed to ResolvePath: the elements 4,
        // 0, 2 are stored as 3, 4, 0, 2.
        path.push_back(length);
        for (int32_t j = 0; j < length; ++j)
            path.push_back(archive.Get<int32_t>());
        paths->push_back(std::move(path));
    }
    m_savedPaths = std::move(paths);
}

void CInstWirelessOut::SaveLinkPaths(platform::Archive& archive)
{
    archive << static_cast<int32_t>(m_ins.size());
    CInstHandle home(GetHomeModule());
    std::vector<int32_t> path;
    for (CInstWirelessIn* in : m_ins)
    {
        // The count written above covers all ins, so an in without a path still needs its entry.
        // It is written as a bare length of 0, which keeps the reader in step.
        if (home.IsNull() || !CInstHandle(in).GetPathForSave(home, path))
            path.clear();
        archive << static_cast<int32_t>(path.size());
        for (int32_t element : path)
            archive << element;
    }
}

void CInstWirelessOut::ResolveSavedLinks()
{
    if (!m_savedPaths)
    {
        UpdateLinks();
        return;
    }
    // Moving the paths out makes this a one-time step; a later call finds m_savedPaths null and
    // searches instead.
    std::unique_ptr<std::vector<SavedPath>> paths = std::move(m_savedPaths);
    CInstHandle home(GetHomeModule());
    bool failed = home.IsNull() && !paths->empty();
    for (const SavedPath& path : *paths)
    {
        if (failed)
            break;
        CInstHandle found;
        // One path that leads nowhere ends the whole attempt, since the search at the end rebuilds
        // the complete list anyway.
        if (!found.ResolvePath(home, &path, false))
        {
            failed = true;
            break;
        }
        auto* in = found.GetTypeId() == kTypeIdWirelessIn
                       ? dynamic_cast<CInstWirelessIn*>(found.Get())
                       : nullptr;
        if (in == nullptr)
        {
            // The message box appears in run mode 0 only; in other modes the fallback happens
            // silently.
            if (GetRunMode() == 0)
                platform::MessageBox(
                    platform::Format(
                        "Error: loading wireless - found non wireless in (Type: %d, Path: %s)",
                        static_cast<int>(found.GetTypeId()), found.GetLabelPath().c_str()),
                    "", platform::kMbOk);
            failed = true;
            break;
        }
        // The path alone decides here, without MatchesIn, and the ins keep their saved order. Both
        // sides must be entered; the in's AddOut likewise skips its test while the engine loads.
        m_ins.push_back(in);
        in->AddOut(this);
    }
    // Links made before the failure are still in m_ins, so UpdateLinks treats them as old ones: it
    // keeps those it finds again and undoes the rest.
    if (failed)
        UpdateLinks();
}

// Stream kinds -----------------------------------------------------------------------------------

bool CInstWirelessOut::IsFixedStream(uint8_t streamFlag)
{
    // Fixed means that a concrete stream type was chosen. SetInputType leaves only
    // kWirelessExplicitType for such a type, but adds the stream flag for a generic one, which
    // therefore is not fixed and may still adapt.
    return (m_flags & kWirelessExplicitType) && !(m_flags & streamFlag) &&
           IsConnectorTypeInCategory(GetInputType(), StreamFamily(streamFlag));
}

bool CInstWirelessOut::IsFixedFloatStream()
{
    return IsFixedStream(kWirelessFloatStream);
}

bool CInstWirelessOut::IsFixedBooleanStream()
{
    return IsFixedStream(kWirelessBooleanStream);
}

bool CInstWirelessOut::IsFixedDoubleStream()
{
    return IsFixedStream(kWirelessDoubleStream);
}

bool CInstWirelessOut::IsAnyFixedStream()
{
    return IsFixedFloatStream() || IsFixedBooleanStream() || IsFixedDoubleStream();
}

bool CInstWirelessOut::IsBooleanStreamKind()
{
    return IsWirelessStreamKind(m_flags, kWirelessBooleanStream, GetInputType());
}

bool CInstWirelessOut::IsDoubleStreamKind()
{
    return IsWirelessStreamKind(m_flags, kWirelessDoubleStream, GetInputType());
}

// Attachment and updates -------------------------------------------------------------------------

void CInstWirelessOut::Detach()
{
    // The ins are released before the base class detaches; Attach goes the other way and registers
    // the out only after the base class has attached.
    OnDetach();
    CInst::Detach();
    RemoveFromModuleAttachList();
}

void CInstWirelessOut::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstWirelessOut::OnDetach()
{
    CSynth* synth = GetSynth();
    // Without a synth the links are left as they are.
    if (synth == nullptr)
        return;
    synth->RemoveWirelessOut(this);
    UnlinkAll();
}

void CInstWirelessOut::OnAttach()
{
    // Only reports the out to the synth again; the links that OnDetach dropped are not rebuilt in
    // this method.
    if (CSynth* synth = GetSynth())
        synth->AddWirelessOut(this);
}

void CInstWirelessOut::UpdateOutputs()
{
    if (GetSynth() != nullptr && IsAnyFixedStream())
        L2R_TypeChanged(NewPassId(), 0);
}

void CInstWirelessOut::UpdateAll()
{
    if (m_ins.empty() || !IsWirelessValueAnnounced(GetInputType()))
        return;
    CSynth* synth = GetSynth();
    // The counter must be lowered again after the triggers, so no return may be added between the
    // two steps.
    if (synth != nullptr)
        ++synth->m_updateNesting;
    // All ins share one pass id, so a component reached through several of them can tell that it
    // is the same pass.
    int32_t passId = NewPassId();
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_TriggerId(passId); });
    if (synth != nullptr)
        --synth->m_updateNesting;
}

// Types ------------------------------------------------------------------------------------------

void CInstWirelessOut::OnInputUnlinked(int index)
{
    CConnectorIn* input = GetInput(index);
    if (index != 0 || input == nullptr)
        return;
    // While other links remain, an input still on Template takes over their type, provided that
    // the source has a real one.
    if (input->GetType() == kCtTemplate)
    {
        int source = input->GetSourceType();
        if (source != 0 && source != kCtTemplate)
            input->SetType(source);
    }
    else if (!(m_flags & kWirelessExplicitType) && input->m_links.empty())
    {
        // An open input had only borrowed its type from the source, so it returns to Template with
        // the last link. An explicit type stays.
        input->SetType(kCtTemplate);
    }
    ApplyWirelessPropertiesLabel(this, input);
}

void CInstWirelessOut::SetInputType(int index, int type)
{
    CConnectorIn* input = GetInput(index);
    // The flags must be set before the type is replaced below: choosing Template on a linked input
    // adopts the source's type, yet the flags stay without kWirelessExplicitType and the input
    // remains open.
    m_flags = type != kCtTemplate ? kWirelessExplicitType : 0;
    if (type == kCtTemplate && input != nullptr && !input->m_links.empty())
        type = input->GetSourceType();
    CInst::SetInputType(index, type);
    if (IsGenericStreamType(type))
    {
        // A generic stream type gets its flag as well, which keeps it from counting as fixed and
        // lets R2L_SetInOutType replace it later.
        m_flags |= type == kCtStream          ? kWirelessFloatStream
                   : type == kCtStreamBoolean ? kWirelessBooleanStream
                                              : kWirelessDoubleStream;
        int32_t passId = NewPassId();
        ForEachInOutput([&](CConnectorOut* output) { output->L2R_TypeChanged(passId); });
    }
    else if (IsAnyFixedStream())
    {
        // A fixed type is imposed on the source side; the ins are not notified from here.
        SendTypeUpstream(type);
    }
}

bool CInstWirelessOut::IsInputTemplate(int index)
{
    // Reports an open input as Template even while it carries a type adopted from its source.
    return CInst::IsInputTemplate(index) || (index == 0 && !(m_flags & kWirelessExplicitType));
}

bool CInstWirelessOut::IsInputStream(int index)
{
    return CInst::IsInputStream(index) ||
           (index == 0 && IsWirelessStreamKind(m_flags, kWirelessFloatStream, GetInputType()));
}

bool CInstWirelessOut::IsInputStreamBoolean(int index)
{
    return CInst::IsInputStreamBoolean(index) || (index == 0 && IsBooleanStreamKind());
}

bool CInstWirelessOut::IsInputStreamDouble(int index)
{
    return CInst::IsInputStreamDouble(index) || (index == 0 && IsDoubleStreamKind());
}

bool CInstWirelessOut::CanChangeInputType(int)
{
    return true;
}

void CInstWirelessOut::GetInputTypes(std::vector<int>& types, int index)
{
    if (index == 0)
        GetAssignableConnectorTypes(types);
}

void CInstWirelessOut::R2L_SetInOutType(int32_t passId, int32_t type, int)
{
    CConnectorIn* input = GetInput(0);
    if (input == nullptr)
        return;
    int current = input->GetType();
    bool open = !(m_flags & kWirelessExplicitType);
    // A generic type can always be replaced, a concrete one only while the input is open or has
    // the flag of the same family. With kWirelessExplicitType alone a concrete type is fixed, and
    // the request ends here.
    bool takes = IsGenericStreamType(current) ||
                 (IsConnectorTypeInCategory(current, kCategoryFloatPolyMono) &&
                  (open || (m_flags & kWirelessFloatStream))) ||
                 (IsConnectorTypeInCategory(current, kCategoryBooleanPolyMono) &&
                  (open || (m_flags & kWirelessBooleanStream))) ||
                 (IsConnectorTypeInCategory(current, kCategoryDoublePolyMono) &&
                  (open || (m_flags & kWirelessDoubleStream)));
    if (!takes)
        return;
    // Sets the type on the connector directly, since SetInputType would mark it as explicit. The
    // request then travels on to the source under the same pass id.
    input->SetType(type);
    input->R2L_SetInOutType(passId, type);
}

void CInstWirelessOut::SendTypeUpstream(int type)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_SetInOutType(NewPassId(), type);
}

// Relays -----------------------------------------------------------------------------------------

template <typename Call> void CInstWirelessOut::ForEachInOutput(Call call)
{
    // A call may relink and thereby change m_ins, hence the copy. It holds plain pointers, so the
    // ins themselves must outlive the loop.
    std::vector<CInstWirelessIn*> ins = m_ins;
    for (CInstWirelessIn* in : ins)
        if (CConnectorOut* output = in->GetOutput(0))
            call(output);
}

void CInstWirelessOut::L2R_TriggerId(int32_t passId, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_TriggerId(passId); });
}

void CInstWirelessOut::L2R_BusTriggerId(const std::string& name, int32_t passId, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_BusTriggerId(name, passId); });
}

void CInstWirelessOut::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_MidiEvent(passId, message); });
}

void CInstWirelessOut::L2R_MidiAllNotesOff(int32_t passId, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_MidiAllNotesOff(passId); });
}

void CInstWirelessOut::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_GetGuiItems(passId, items); });
}

void CInstWirelessOut::L2R_GetPresetInsts(std::vector<CInst*>& presets, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_GetPresetInsts(presets); });
}

void CInstWirelessOut::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int)
{
    // The topmost view, the last in, hears of the mouse first.
    std::vector<CInstWirelessIn*> ins = m_ins;
    // Every in with an output gets the event, even after an earlier one has reacted to it.
    for (auto in = ins.rbegin(); in != ins.rend(); ++in)
        if (CConnectorOut* output = (*in)->GetOutput(0))
            output->L2R_Mouse(passId, event);
}

void CInstWirelessOut::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                                platform::PointF origin, float zoom, const platform::RectF& clip,
                                uint32_t flags, int)
{
    // Drawing runs first to last, so the last in ends up on top; the mouse methods walk the list
    // backwards to match.
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_Draw(passId, graphics, origin, zoom, clip, flags); });
}

void CInstWirelessOut::L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value, int)
{
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_SetVstParameter(parameterIndex, flags, value); });
}

void CInstWirelessOut::L2R_SetNProgs(int32_t count, int, bool clear)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_SetNProgs(count, clear); });
}

void CInstWirelessOut::L2R_SetCurrentProg(int32_t program, int, bool force)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_SetCurrentProg(program, force); });
}

void CInstWirelessOut::L2R_ClearCurrentProg(int, bool trigger)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_ClearCurrentProg(trigger); });
}

void CInstWirelessOut::L2R_SaveCurrentProg(int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_SaveCurrentProg(); });
}

void CInstWirelessOut::L2R_SetLock(bool locked, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_SetLock(locked); });
}

void* CInstWirelessOut::L2R_GetRule(int32_t passId, int)
{
    // There is one result to return, so only the first in is asked, and the others have no say.
    if (m_ins.empty())
        return nullptr;
    CConnectorOut* output = m_ins.front()->GetOutput(0);
    return output != nullptr ? output->L2R_GetRule(passId) : nullptr;
}

void CInstWirelessOut::L2R_ReLink(int32_t passId, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_ReLink(passId); });
}

void CInstWirelessOut::L2R_OffsetChange(int32_t passId, CInst* component, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_OffsetChange(passId, component); });
}

void CInstWirelessOut::L2R_TypeChanged(int32_t passId, int)
{
    if (IsAnyFixedStream())
    {
        // Answers a type change from the source at most once per pass by restating the fixed type.
        // The ins hear nothing, as their type does not change.
        if (!IsNewPass(passId, m_wirelessPassId))
            return;
        SendTypeUpstream(GetInputType());
        return;
    }
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_TypeChanged(passId); });
}

void CInstWirelessOut::L2R_BusReLink(const std::string& name, int32_t passId, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_BusReLink(name, passId); });
}

void CInstWirelessOut::L2R_BusOffsetChange(int32_t passId, CInst* component,
                                           const std::string& name, int)
{
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_BusOffsetChange(passId, component, name); });
}

void CInstWirelessOut::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                                           int)
{
    // An out reached by several routes is listed once. The guard is shared with L2R_TypeChanged,
    // which works as long as each pass takes its own id.
    if (!IsNewPass(passId, m_wirelessPassId))
        return;
    outs.push_back(this);
}

void CInstWirelessOut::L2R_ViewAreaChanged(int32_t passId, int)
{
    ForEachInOutput([&](CConnectorOut* output) { output->L2R_ViewAreaChanged(passId); });
}

void CInstWirelessOut::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch,
                                    int32_t velocity, int32_t tag, IVoices* voiceOwner, int)
{
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_VoiceNew(passId, voiceId, pitch, velocity, tag, voiceOwner); });
}

void CInstWirelessOut::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch,
                                       int32_t velocity, int32_t tag, int)
{
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_VoiceAttack(passId, voiceId, pitch, velocity, tag); });
}

void CInstWirelessOut::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch,
                                       int32_t velocity, int32_t tag, int)
{
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, tag); });
}

void CInstWirelessOut::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch,
                                        int32_t velocity, int32_t tag, int)
{
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_VoiceRelease(passId, voiceId, pitch, velocity, tag); });
}

void CInstWirelessOut::T_Event(CTimedEventBase* event, int)
{
    if (event == nullptr)
        return;
    // A single receiver has nobody after it who could see its changes, so saving and restoring are
    // skipped.
    if (m_ins.size() == 1)
    {
        ForEachInOutput([&](CConnectorOut* output) { output->T_Event(event); });
        return;
    }
    // Every in sees the event as it was sent, whatever an earlier receiver changed.
    event->SaveForDeliveries();
    ForEachInOutput(
        [&](CConnectorOut* output)
        {
            // Restoring comes before each delivery, not after it, so the event is left as the last
            // receiver changed it.
            event->RestoreForDelivery();
            output->T_Event(event);
        });
}

bool CInstWirelessOut::L2R_StreamIsActive(int32_t passId, int)
{
    // Has its own loop because ForEachInOutput cannot stop early: the first active in settles the
    // answer, and without ins it is false.
    std::vector<CInstWirelessIn*> ins = m_ins;
    for (CInstWirelessIn* in : ins)
    {
        CConnectorOut* output = in->GetOutput(0);
        if (output != nullptr && output->L2R_StreamIsActive(passId))
            return true;
    }
    return false;
}

void CInstWirelessOut::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_GetPolyStreamEndPoints(passId, endPoints); });
}

void CInstWirelessOut::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                     EndPointSet& endPoints, int)
{
    ForEachInOutput([&](CConnectorOut* output)
                    { output->L2R_BusGetPolyStreamEndPoints(name, passId, endPoints); });
}

CMouseTarget* CInstWirelessOut::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                         int)
{
    std::vector<CInstWirelessIn*> ins = m_ins;
    // Starts with the last in, which is drawn on top, and unlike L2R_Mouse stops at the first one
    // that returns a target.
    for (auto in = ins.rbegin(); in != ins.rend(); ++in)
    {
        CConnectorOut* output = (*in)->GetOutput(0);
        if (output == nullptr)
            continue;
        if (CMouseTarget* target = output->L2R_GetMousePositionInfo(passId, point))
            return target;
    }
    return nullptr;
}

// Face -------------------------------------------------------------------------------------------

void CInstWirelessOut::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                                const platform::RectF*, uint32_t)
{
    if (graphics == nullptr)
        return;
    const int32_t colourId =
        m_ins.empty() ? kStyleWirelessPrimitiveSymbol : kStyleWirelessPrimitiveSymbolActive;
    // The offsets are in unscaled units and zoom applies to the sum: position (10, 20) at zoom 2
    // gives a box at (31, 40.5), 2 wide and 3 high.
    const platform::RectF box{(position.X + 5.5f) * zoom, (position.Y + 0.25f) * zoom, zoom,
                              1.5f * zoom};
    // The dot keeps 0.55 of the inner arc's width from its open side.
    DrawWirelessSymbol(*graphics, box, false, GetSchematicColour(colourId), 0.2f * zoom,
                       0.55f * box.Width * 0.5f);
}

platform::RectF CInstWirelessOut::GetLabelRect(platform::PointF point)
{
    const float width = m_symbol != nullptr ? m_symbol->GetWidth() : 0.0f;
    // For a symbol 8 wide and the point (3, 10) the label gets x 3, y 8.5, width 7 and height 2.
    return {point.X, point.Y - 1.5f, width - 1.0f, 2.0f};
}
