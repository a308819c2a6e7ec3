#include "editor/schematic/ItemSets.h"

#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace
{

// The components of the items, for lookups that cost the same however many items there are.
std::unordered_set<const CInst*> ItemComponents(const std::vector<CInstHandle>& items)
{
    std::unordered_set<const CInst*> components;
    components.reserve(items.size());
    for (const CInstHandle& item : items)
        if (!item.IsNull())
            components.insert(item.Get());
    return components;
}

template <typename Keep>
std::vector<CLinkHandle> FilterLinksOfItems(const std::vector<CInstHandle>& items, Keep keep)
{
    const std::unordered_set<const CInst*> components = ItemComponents(items);
    const auto isItem = [&components](const CInstHandle& component)
    { return !component.IsNull() && components.count(component.Get()) != 0; };
    std::vector<CLinkHandle> result;
    for (const CLinkHandle& link : CollectLinksOfItems(items))
        if (keep(isItem(link.GetOutComponent()), isItem(link.GetInComponent())))
            result.push_back(link);
    return result;
}

// Calls the visit on the component and, depth first, on every component inside it.
template <typename Visit> void VisitTree(CInst* component, Visit& visit)
{
    if (component == nullptr)
        return;
    visit(component);
    if (component->IsCustom())
        for (CInst* inner : static_cast<CInstCustom*>(component)->m_content->m_components)
            VisitTree(inner, visit);
}

// The wireless inputs of the module and its sub-modules.
std::vector<CInstWirelessIn*> CollectWirelessIns(CInstCustom* module)
{
    std::vector<CInst*> found;
    module->CollectComponentsOfType(found, kTypeIdWirelessIn, 0);
    std::vector<CInstWirelessIn*> ins;
    for (CInst* component : found)
        if (auto* in = dynamic_cast<CInstWirelessIn*>(component))
            ins.push_back(in);
    return ins;
}

void AppendMatches(CInstWirelessOut* sender, const std::vector<CInstWirelessIn*>& ins,
                   std::vector<CInst*>& result)
{
    for (CInstWirelessIn* in : ins)
        if (in->MatchesOut(sender) && std::find(result.begin(), result.end(), in) == result.end())
            result.push_back(in);
}

} // namespace

std::vector<CLinkHandle> CollectLinksOfItems(const std::vector<CInstHandle>& items)
{
    std::vector<CLinkHandle> result;
    std::unordered_set<const CLink*> seen;
    for (const CInstHandle& item : items)
        for (const CLinkHandle& link : item.GetLinks(true, true))
            if (seen.insert(link.Get()).second)
                result.push_back(link);
    return result;
}

std::vector<CLinkHandle> CollectInternalLinks(const std::vector<CInstHandle>& items)
{
    return FilterLinksOfItems(items,
                              [](bool outOnItem, bool inOnItem) { return outOnItem && inOnItem; });
}

std::vector<CLinkHandle> CollectIncomingLinks(const std::vector<CInstHandle>& items)
{
    return FilterLinksOfItems(items, [](bool outOnItem, bool) { return !outOnItem; });
}

std::vector<CLinkHandle> CollectOutgoingLinks(const std::vector<CInstHandle>& items)
{
    return FilterLinksOfItems(items, [](bool, bool inOnItem) { return !inOnItem; });
}

std::vector<CLinkHandle> CollectBoundaryLinks(const std::vector<CInstHandle>& items, bool regroup)
{
    std::vector<CLinkHandle> incoming = CollectIncomingLinks(items);
    std::vector<CLinkHandle> outgoing = CollectOutgoingLinks(items);
    if (regroup)
    {
        incoming = OrderLinksByOutput(incoming);
        outgoing = OrderLinksByInput(outgoing);
    }
    incoming.insert(incoming.end(), outgoing.begin(), outgoing.end());
    return incoming;
}

std::vector<CInstHandle> CloneItemsInto(const std::vector<CInstHandle>& items,
                                        const CInstHandle& target)
{
    std::vector<CInstHandle> made;
    if (!target.IsModule())
        return made;
    // copies[i] is the copy of items[i]; null where there is none, so that the link ends
    // below find the right copies.
    std::vector<CInstHandle> copies;
    copies.reserve(items.size());
    for (const CInstHandle& item : items)
    {
        copies.push_back(item.CloneInto(target));
        if (!copies.back().IsNull())
            made.push_back(copies.back());
    }
    // The first place of each item, as a search of the items finds it.
    std::unordered_map<const CInst*, size_t> places;
    places.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        places.emplace(items[i].Get(), i);
    for (const CLinkHandle& link : CollectInternalLinks(items))
    {
        const CInstHandle& from = copies[places.at(link.GetOutComponent().Get())];
        const CInstHandle& to = copies[places.at(link.GetInComponent().Get())];
        if (from.IsNull() || to.IsNull())
            continue;
        CLinkHandle copy(from.LinkTo(link.GetOutIndex(), to, link.GetInIndex(), false,
                                     link.GetOutOrder(), link.GetInOrder()));
        copy.SetPoints(link.GetBendPoints(1), 1);
        copy.SetStraight(link.IsStraight());
    }
    return made;
}

// Every synchronised module of the paste takes a fresh id, shared by the pasted modules that
// shared one. There is no first pass that clears the ids of modules sharing theirs with no other
// pasted module: such a pass would leave two pasted modules with different ids unsynchronised,
// where the expected result is an id of its own for each that no module had before; the copies
// stay synchronisable with each other as their originals were.
void RenumberSyncIdsAfterPaste(const std::vector<CInstHandle>& items)
{
    std::map<int16_t, int16_t> fresh;
    auto renumber = [&fresh](CInst* component)
    {
        if (!component->IsCustom())
            return;
        auto* module = static_cast<CInstCustom*>(component);
        if (module->m_sharedId <= 0 || module->GetSynth() == nullptr)
            return;
        auto found = fresh.find(module->m_sharedId);
        if (found == fresh.end())
            found = fresh.emplace(module->m_sharedId, module->GetSynth()->NewModuleSyncId()).first;
        module->SetSharedId(found->second);
    };
    for (const CInstHandle& item : items)
        VisitTree(item.Get(), renumber);
}

void CollectWirelessInsToRelink(CInst* module, const std::vector<CInstHandle>& items,
                                std::vector<CInst*>& result)
{
    auto* home =
        module != nullptr && module->IsCustom() ? static_cast<CInstCustom*>(module) : nullptr;
    if (home == nullptr)
        return;
    const std::vector<CInstWirelessIn*> ins = CollectWirelessIns(home);
    if (!ins.empty())
    {
        std::vector<CInstWirelessOut*> senders;
        for (const CInstHandle& item : items)
        {
            CInst* component = item.Get();
            if (component == nullptr)
                continue;
            if (component->IsCustom() &&
                static_cast<CInstCustom*>(component)->HasGrandparentWirelessOut())
                static_cast<CInstCustom*>(component)->CollectGrandparentWirelessOuts(senders);
            else if (item.IsWirelessOut())
                if (auto* out = dynamic_cast<CInstWirelessOut*>(component))
                    senders.push_back(out);
        }
        for (CInstWirelessOut* sender : senders)
            AppendMatches(sender, ins, result);
    }
    if (home->m_parent == nullptr)
        return;
    const std::vector<CInstWirelessIn*> parentIns = CollectWirelessIns(home->m_parent);
    for (const CInstHandle& item : items)
        if (item.IsGrandparentWirelessOut())
            if (auto* out = dynamic_cast<CInstWirelessOut*>(item.Get()))
                AppendMatches(out, parentIns, result);
}
