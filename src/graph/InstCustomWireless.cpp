// The module's wireless searches: the walks of the module tree through which wireless outs
// find their ins and the outs that compete for them, and the relinking after an edit.

#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"

#include <algorithm>

namespace
{

// Gives null for a null component as well as for one of another kind, so callers need to test the
// result alone.
CInstCustom* AsModule(CInst* component)
{
    return component != nullptr && component->IsModule() ? dynamic_cast<CInstCustom*>(component)
                                                         : nullptr;
}

CInstWirelessOut* AsWirelessOut(CInst* component)
{
    return component != nullptr && component->IsWirelessOut()
               ? dynamic_cast<CInstWirelessOut*>(component)
               : nullptr;
}

CInstWirelessIn* AsWirelessIn(CInst* component)
{
    return component != nullptr && component->IsWirelessIn()
               ? dynamic_cast<CInstWirelessIn*>(component)
               : nullptr;
}

// The module that a property component's item hosts; null for none.
CInstCustom* PropertyModule(CInst* component)
{
    if (component == nullptr || !component->IsInPropertyPanel())
        return nullptr;
    CEmbeddedModule* item = component->GetPropertyItem();
    return item != nullptr ? item->GetModule() : nullptr;
}

// The walks visit components from last to first and put each find at the front, which leaves the
// finds in component order: visiting C, B, A gives A, B, C.
void InsertFront(std::vector<CInstWirelessOut*>& result, CInstWirelessOut* out)
{
    result.insert(result.begin(), out);
}

// The hook-up outs of a module that take part in the searches: those of enabled hook-ups.
std::vector<CInstWirelessOut*> EnabledHookupOuts(CInstCustom* module)
{
    // An enabled hook-up without an out is left out, so callers can use the entries without a null
    // test.
    std::vector<CInstWirelessOut*> outs;
    if (module->IsAutoGuiEnabled() && module->GetAutoGuiWirelessOut() != nullptr)
        outs.push_back(module->GetAutoGuiWirelessOut());
    if (module->IsAutoPropertiesEnabled() && module->GetAutoPropertiesWirelessOut() != nullptr)
        outs.push_back(module->GetAutoPropertiesWirelessOut());
    return outs;
}

// Type 419 outs held directly by the module that pass the match test, to the front of the
// result.
template <typename Matches>
void CollectGrandparentOuts(CInstCustom* module, std::vector<CInstWirelessOut*>& result,
                            const Matches& matches)
{
    const std::vector<CInst*>& components = module->m_content->m_components;
    for (auto component = components.rbegin(); component != components.rend(); ++component)
    {
        CInstWirelessOut* other = AsWirelessOut(*component);
        if (other != nullptr && other->IsGrandparentOut() && matches(other))
            InsertFront(result, other);
    }
}

// Walks from the module outward. On each level: its components from last to first (a plain out
// that matches, or the matching type 419 outs of a sub-module), then its enabled hook-up outs;
// each match goes to the front of the result. With stopAtFirstFind the walk ends after the
// first level that found any.
template <typename Matches>
void CollectOutsOutward(CInstCustom* start, std::vector<CInstWirelessOut*>& result,
                        const Matches& matches, bool stopAtFirstFind)
{
    // The stop test looks at the result itself, so with stopAtFirstFind the caller has to pass an
    // empty vector; one that already holds outs ends the walk before its first level. Without the
    // stop, finds of outer levels land in front of those of inner levels.
    for (CInstCustom* level = start; level != nullptr && !(stopAtFirstFind && !result.empty());
         level = level->m_parent)
    {
        const std::vector<CInst*>& components = level->m_content->m_components;
        for (auto component = components.rbegin(); component != components.rend(); ++component)
        {
            // A type 419 out lying directly on this level is not collected here. It counts one
            // level further out, where the walk meets its module as a sub-module.
            CInstWirelessOut* other = AsWirelessOut(*component);
            if (other != nullptr && !other->IsGrandparentOut())
            {
                if (matches(other))
                    InsertFront(result, other);
            }
            else if (CInstCustom* module = AsModule(*component))
            {
                CollectGrandparentOuts(module, result, matches);
            }
        }
        // The GUI hook-up is listed before the properties one, so after the front insertions a
        // level's order is properties hook-up, GUI hook-up, components.
        for (CInstWirelessOut* hookup : EnabledHookupOuts(level))
            if (matches(hookup))
                InsertFront(result, hookup);
    }
}

} // namespace

// Offers the out to the ins it can reach in this module and below. The result is true on the level
// the out spreads from, which is its own module or, for type 419, the module above, and also in
// the module that holds a 419 out. On the level it spreads from, the ins lying directly there are
// passed over and just the sub-modules are entered. The recursive calls ignore the result.
bool CInstCustom::CollectWirelessInsFor(CInstWirelessOut* out)
{
    if (out == nullptr)
        return false;
    bool own = this == out->m_parent;
    if (out->IsGrandparentOut())
    {
        // A 419 out never reaches into the module that holds it.
        if (own)
            return true;
        own = out->m_parent != nullptr && this == out->m_parent->m_parent;
    }

    bool open = true;
    if (!own)
    {
        // A competing out on this level, or a hook-up in that accepts the link, closes the way to
        // deeper modules. The ins lying directly in this module are still offered to the out in
        // the loop below.
        if (HasMatchingWirelessOut(out))
            open = false;
        if (IsAutoGuiEnabled() && out->TryLink(GetAutoGuiWirelessIn()))
            open = false;
    }
    // Three depths are possible from here: deep enters the sub-modules and the modules hosted by
    // property items, open without deep enters only sub-modules holding a matching type 419 out,
    // and neither enters none.
    bool deep = open;
    if (!own && open)
        deep = !HasSubModuleWithMatchingGrandparentOut(out);

    // The loop runs over a copy, so a change to the module's component list while links are made
    // cannot invalidate the iteration.
    std::vector<CInst*> components = m_content->m_components;
    for (CInst* component : components)
    {
        if (component == nullptr)
            continue;
        if (!own)
        {
            if (CInstWirelessIn* in = AsWirelessIn(component))
            {
                out->TryLink(in);
                continue;
            }
        }
        CInstCustom* module = AsModule(component);
        if (deep)
        {
            if (module != nullptr)
                module->CollectWirelessInsFor(out);
            else if (CInstCustom* hosted = PropertyModule(component))
                hosted->CollectWirelessInsFor(out);
        }
        else if (open && module != nullptr && module->HasMatchingGrandparentOut(out))
        {
            // A matching 419 out serves the modules beside its own but never its own module. That
            // module is therefore still open to this out, while its siblings are left to the 419
            // out.
            module->CollectWirelessInsFor(out);
        }
    }
    return own;
}

// Type 419 outs are passed over because they spread from the level above, and the out itself is no
// competitor of its own. Enabled hook-up outs compete like plain ones.
bool CInstCustom::HasMatchingWirelessOut(CInstWirelessOut* out)
{
    for (CInst* component : m_content->m_components)
    {
        CInstWirelessOut* other = AsWirelessOut(component);
        if (other != nullptr && !other->IsGrandparentOut() && other != out &&
            out->MatchesOut(other))
            return true;
    }
    for (CInstWirelessOut* hookup : EnabledHookupOuts(this))
        if (hookup != out && out->MatchesOut(hookup))
            return true;
    return false;
}

bool CInstCustom::HasMatchingGrandparentOut(CInstWirelessOut* out)
{
    for (CInst* component : m_content->m_components)
    {
        CInstWirelessOut* other = AsWirelessOut(component);
        if (other != nullptr && other->IsGrandparentOut() && out->MatchesOut(other))
            return true;
    }
    return false;
}

// Looks one level down only: the direct sub-modules and the outs lying directly in them.
bool CInstCustom::HasSubModuleWithMatchingGrandparentOut(CInstWirelessOut* out)
{
    for (CInst* component : m_content->m_components)
    {
        CInstCustom* module = AsModule(component);
        if (module != nullptr && module->HasMatchingGrandparentOut(out))
            return true;
    }
    return false;
}

// Yields the matches of the nearest level that has any, starting with this module, so the result
// has to come in empty. A negative type switches the type and label test off, and then only the
// out itself is compared.
void CInstCustom::FindMatchingWirelessOuts(CInstWirelessOut* out,
                                           std::vector<CInstWirelessOut*>& result, int type,
                                           const std::string& label)
{
    // Without an out only the type and the label match.
    auto matches = [&](CInstWirelessOut* other)
    {
        return (out != nullptr && out->MatchesOut(other)) ||
               (type >= 0 && other->MatchesTypeAndLabel(type, label));
    };
    CollectOutsOutward(this, result, matches, true);
}

// Unlike the search for an out, this one goes on to the outermost module and gathers matches from
// all levels. The in must not be null.
void CInstCustom::FindWirelessOutsForIn(CInstWirelessIn* in, std::vector<CInstWirelessOut*>& result,
                                        int type, const std::string& label)
{
    auto matches = [&](CInstWirelessOut* other)
    { return in->MatchesOut(other) || (type >= 0 && other->MatchesTypeAndLabel(type, label)); };
    CollectOutsOutward(this, result, matches, false);
}

// Goes through the sub-modules depth first. The front insertion keeps component order across the
// nesting, and a module's hook-up in ends up before the ins of its components.
void CInstCustom::CollectUnlinkedWirelessIns(std::vector<CInstWirelessIn*>& result)
{
    const std::vector<CInst*>& components = m_content->m_components;
    for (auto component = components.rbegin(); component != components.rend(); ++component)
    {
        if (CInstWirelessIn* in = AsWirelessIn(*component))
        {
            if (in->GetOuts().empty())
                result.insert(result.begin(), in);
        }
        else if (CInstCustom* module = AsModule(*component))
        {
            module->CollectUnlinkedWirelessIns(result);
        }
    }
    if (IsAutoGuiEnabled())
    {
        CInstWirelessIn* in = GetAutoGuiWirelessIn();
        if (in != nullptr && in->GetOuts().empty())
            result.insert(result.begin(), in);
    }
}

void CInstCustom::CollectGrandparentWirelessOuts(std::vector<CInstWirelessOut*>& result)
{
    CollectGrandparentOuts(this, result, [](CInstWirelessOut*) { return true; });
}

bool CInstCustom::HasGrandparentWirelessOut()
{
    for (CInst* component : m_content->m_components)
    {
        CInstWirelessOut* out = AsWirelessOut(component);
        if (out != nullptr && out->IsGrandparentOut())
            return true;
    }
    return false;
}

// Updates the outs depth first, each sub-module's before the hook-up outs of the module around it.
// The component list is copied so that the loop does not depend on it staying unchanged during the
// updates.
void CInstCustom::RefreshAllWirelessLinks()
{
    std::vector<CInst*> components = m_content->m_components;
    for (CInst* component : components)
    {
        if (CInstWirelessOut* out = AsWirelessOut(component))
            out->UpdateLinks();
        else if (CInstCustom* module = AsModule(component))
            module->RefreshAllWirelessLinks();
    }
    for (CInstWirelessOut* hookup : EnabledHookupOuts(this))
        hookup->UpdateLinks();
}

// Called on the module that holds the component. The type and label widen the search to outs that
// match them even when they do not match the component itself.
void CInstCustom::RelinkWireless(CInst* component, int type, const std::string& label)
{
    if (CInstWirelessOut* out = AsWirelessOut(component))
    {
        // An out does not serve ins on the level it spreads from, so its competitors are sought
        // from one level above that. A type 419 out already spreads from the parent, which moves
        // the start up once more.
        CInstCustom* start = m_parent;
        if (out->IsGrandparentOut() && start != nullptr)
            start = start->m_parent;
        if (start != nullptr)
        {
            std::vector<CInstWirelessOut*> result;
            start->FindMatchingWirelessOuts(out, result, type, label);
            for (CInstWirelessOut* competitor : result)
                competitor->UpdateLinks();
        }
        // The out links last, after its competitors have updated theirs.
        out->UpdateLinks();
        return;
    }
    if (CInstWirelessIn* in = AsWirelessIn(component))
    {
        if (m_parent == nullptr)
            return;
        std::vector<CInstWirelessOut*> result;
        m_parent->FindWirelessOutsForIn(in, result, type, label);
        // The linked outs are gathered in a separate list first, so removing links in the loop
        // does not disturb what it iterates over.
        std::vector<CInstWirelessOut*> linked;
        in->AppendLinkedOuts(linked);
        for (CInstWirelessOut* out : linked)
        {
            if (std::find(result.begin(), result.end(), out) != result.end())
                continue;
            // Both sides let go, so that the out keeps no pointer to an in that no longer
            // lists it.
            in->RemoveOut(out);
            out->RemoveIn(in);
        }
        for (CInstWirelessOut* out : result)
            out->UpdateLinks();
        return;
    }
    if (CInstCustom* module = AsModule(component))
    {
        // A module brings its contents along: its unlinked ins look for outs from this level
        // outward, and then its type 419 outs are relinked, as they serve ins outside the module.
        std::vector<CInstWirelessIn*> unlinked;
        module->CollectUnlinkedWirelessIns(unlinked);
        for (CInstWirelessIn* in : unlinked)
        {
            std::vector<CInstWirelessOut*> result;
            FindWirelessOutsForIn(in, result, 0, std::string());
            for (CInstWirelessOut* out : result)
                out->UpdateLinks();
        }
        std::vector<CInstWirelessOut*> grandparentOuts;
        // The call goes to the module and not to this one, because the relinking expects to run on
        // the module that holds the out.
        module->CollectGrandparentWirelessOuts(grandparentOuts);
        for (CInstWirelessOut* out : grandparentOuts)
            module->RelinkWireless(out, 0, std::string());
    }
}
