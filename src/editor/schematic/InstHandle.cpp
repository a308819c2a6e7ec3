/*
 * Answers null-safe queries about one component and converts between a component and its
 * child-index path. ClimbPath goes up from a component to a base module and collects positions;
 * FollowPath goes down from a base and reads them in reverse. ClimbPath yields the bare elements,
 * while FollowPath expects their count in element 0, which LoadPath and FindCounterpart put there.
 * Both directions set the keep flag of a property control they pass through.
 */
#include "editor/schematic/InstHandle.h"

#include "engine/Synth.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"

namespace
{

// The hook-up parts that follow a module's component list, in index order.
constexpr int32_t kHiddenPartCount = 5;

// A module left out of exports.
bool IsLeftOut(CInst* component)
{
    if (component == nullptr || !component->IsModule())
        return false;
    auto* module = dynamic_cast<CInstCustom*>(component);
    return module != nullptr && module->m_purgeable;
}

// The hidden part at offset k after the component list; null when its hook-up is off.
CInst* GetHiddenPart(CInstCustom* module, int32_t k)
{
    // These numbers go into stored paths and have to agree with GetHiddenPartOffset; renumbering
    // them would make existing paths name another part.
    switch (k)
    {
    case 0:
        return module->IsAutoGuiEnabled() ? module->GetAutoGui() : nullptr;
    case 1:
        return module->IsAutoPropertiesEnabled() ? module->GetAutoPropertiesGui() : nullptr;
    case 2:
        return module->IsAutoGuiEnabled() ? module->GetAutoGuiWirelessIn() : nullptr;
    case 3:
        return module->IsAutoGuiEnabled() ? module->GetAutoGuiWirelessOut() : nullptr;
    case 4:
        return module->IsAutoPropertiesEnabled() ? module->GetAutoPropertiesWirelessOut() : nullptr;
    default:
        return nullptr;
    }
}

// The offset after the component list of a hidden part of the module; -1 for none.
int32_t GetHiddenPartOffset(CInstCustom* module, CInst* component)
{
    if (module->IsAutoGui(component))
        return 0;
    if (module->IsAutoPropertiesGui(component))
        return 1;
    if (module->IsAutoGuiWirelessIn(component))
        return 2;
    if (module->IsAutoGuiWirelessOut(component))
        return 3;
    if (module->IsAutoPropertiesWirelessOut(component))
        return 4;
    return -1;
}

// Climbs from the component up to the base module and appends one element per level,
// innermost first. With countLeftOut, modules left out of exports do not count and a component
// in (or being) one has no path. False when the base module cannot be reached.
bool ClimbPath(CInst* component, CInst* base, bool countLeftOut, std::vector<int32_t>& path)
{
    CInst* c = component;
    for (;;)
    {
        if (c == nullptr || c->m_parent == nullptr)
            return false;
        CInstCustom* parent = c->m_parent;
        const std::vector<CInst*>& list = parent->m_content->m_components;
        // With the list A, X, B and X left out, B gets 2 - 1 = 1, its position in a list without
        // X. A hidden part at offset 2 gets 3 - 1 + 2 = 4.
        int32_t leftOutBefore = 0;
        bool found = false;
        for (size_t position = 0; position < list.size(); ++position)
        {
            CInst* each = list[position];
            bool leftOut = countLeftOut && IsLeftOut(each);
            if (each == c)
            {
                // Tested for each listed component on the way up, so one left-out module around
                // the start is enough to refuse the path. The base module itself is not tested.
                if (leftOut)
                    return false;
                path.push_back(static_cast<int32_t>(position) - leftOutBefore);
                found = true;
                break;
            }
            if (leftOut)
                ++leftOutBefore;
        }
        if (!found)
        {
            // The walk went through the whole list: hidden parts follow the counted components.
            int32_t offset = GetHiddenPartOffset(parent, c);
            if (offset >= 0)
                path.push_back(static_cast<int32_t>(list.size()) - leftOutBefore + offset);
        }
        if (parent == base)
            return true;
        c = parent;
        if (c->m_parent != nullptr)
            continue;
        // A hosted control module: the climb goes on at the property component that hosts it.
        CEmbeddedModule* host = FindPropertyPinHost(parent);
        if (host == nullptr)
            return false;
        // The path runs through this control, so its module has to survive a rebuild. The crossing
        // adds no element: a part at index 2 of a control module whose property component sits at
        // index 5 of the base gives {2, 5}.
        host->SetKeepFlag(true);
        c = host->GetOwner();
    }
}

// How the resolution steps into the module hosted by a property component.
enum class HostStep
{
    // A component that is not a module by IsCustom and shows in the property panel.
    kResolve,
    // The same by IsModule, for the counterpart search.
    kCounterpart,
};

// Follows the elements from the outermost (the last) to the innermost (element 1); null when
// the path leads nowhere.
CInst* FollowPath(CInst* base, const std::vector<int32_t>& path, bool create, HostStep hostStep)
{
    // Element 0 must hold a count that the array has room for.
    if (path.empty() || path[0] < 0 || static_cast<size_t>(path[0]) >= path.size())
        return nullptr;
    int32_t count = path[0];
    CInst* cur = base;
    // For {2, 2, 5} the count is 2: the first round steps to index 5 of the base, the second to
    // index 2 below that. Elements past the count are ignored.
    for (int32_t a = count; a >= 1; --a)
    {
        if (cur == nullptr)
            return nullptr;
        // The two modes differ only in this test; whatever comes out of it must still be a
        // CInstCustom below, or the path ends.
        bool notModule = hostStep == HostStep::kResolve ? !cur->IsCustom() : !cur->IsModule();
        if (notModule && cur->IsInPropertyPanel())
        {
            CEmbeddedModule* item = cur->GetPropertyItem();
            if (item == nullptr)
                return nullptr;
            if (item->GetModule() == nullptr)
            {
                if (!create)
                    return nullptr;
                cur->CreatePropertyControl();
                item = cur->GetPropertyItem();
                if (item == nullptr || item->GetModule() == nullptr)
                    return nullptr;
            }
            item->SetKeepFlag(true);
            cur = item->GetModule();
        }
        auto* module = cur->IsCustom() ? dynamic_cast<CInstCustom*>(cur) : nullptr;
        if (module == nullptr)
            return nullptr;
        const std::vector<CInst*>& list = module->m_content->m_components;
        int32_t n = static_cast<int32_t>(list.size());
        int32_t i = path[a];
        // With four listed components, 0 to 3 pick from the list, 4 to 8 pick hidden parts, and 9
        // or a negative index gives null. That null ends the next round or is the final result.
        if (i >= 0 && i < n)
            cur = list[i];
        else if (i >= n && i - n < kHiddenPartCount)
            cur = GetHiddenPart(module, i - n);
        else
            cur = nullptr;
    }
    return cur;
}

} // namespace

// Kind and type tests --------------------------------------------------------------------------

bool CInstHandle::IsModule() const
{
    return m_component != nullptr && m_component->IsModule();
}

bool CInstHandle::IsCustom() const
{
    return m_component != nullptr && m_component->IsCustom();
}

bool CInstHandle::IsProperty() const
{
    return m_component != nullptr && m_component->IsProperty();
}

bool CInstHandle::IsInPropertyPanel() const
{
    return m_component != nullptr && m_component->IsInPropertyPanel();
}

bool CInstHandle::IsAllEdit() const
{
    return m_component != nullptr && m_component->IsAllEdit();
}

bool CInstHandle::IsSpareKind() const
{
    return m_component != nullptr && m_component->IsSpareKind();
}

bool CInstHandle::HasBodyControl() const
{
    return m_component != nullptr && m_component->HasBodyControl();
}

int16_t CInstHandle::GetTypeId() const
{
    return m_component != nullptr ? m_component->GetTypeId() : 0;
}

bool CInstHandle::IsInModule() const
{
    // A component taken out by RemoveFromModule keeps its m_parent, so the pointer alone proves
    // nothing and the parent's list has to be asked.
    return m_component != nullptr && m_component->m_parent != nullptr &&
           m_component->m_parent->m_content->Contains(m_component);
}

CInstHandle CInstHandle::GetParent() const
{
    return CInstHandle(m_component != nullptr ? m_component->m_parent : nullptr);
}

bool CInstHandle::IsWireless() const
{
    // The null handle gives type id 0, which is none of the wireless ids, so these four tests need
    // no null check of their own.
    int16_t typeId = GetTypeId();
    return typeId == kTypeIdWirelessOut || typeId == kTypeIdWirelessIn ||
           typeId == kTypeIdGrandparentWirelessOut;
}

bool CInstHandle::IsWirelessSender() const
{
    int16_t typeId = GetTypeId();
    return typeId == kTypeIdWirelessOut || typeId == kTypeIdGrandparentWirelessOut;
}

bool CInstHandle::IsWirelessOut() const
{
    return GetTypeId() == kTypeIdWirelessOut;
}

bool CInstHandle::IsGrandparentWirelessOut() const
{
    return GetTypeId() == kTypeIdGrandparentWirelessOut;
}

std::string CInstHandle::GetLabel() const
{
    return m_component != nullptr ? m_component->m_label : std::string();
}

std::string CInstHandle::GetLabelPath() const
{
    if (m_component == nullptr)
        return std::string();
    std::vector<CInstCustom*> modules;
    // Collected from the inside out and joined in reverse: "Osc" in an unlabelled module in "Main"
    // gives "Main\[noname]\Osc". The walk follows m_parent only and does not cross to a property
    // component that hosts the outermost module.
    for (CInstCustom* module = m_component->m_parent; module != nullptr; module = module->m_parent)
        modules.push_back(module);
    std::string result;
    for (auto module = modules.rbegin(); module != modules.rend(); ++module)
    {
        result += (*module)->m_label.empty() ? std::string("[noname]") : (*module)->m_label;
        result += '\\';
    }
    return result + m_component->m_label;
}

// Child-index paths ------------------------------------------------------------------------------

bool CInstHandle::GetPathForSave(const CInstHandle& base, std::vector<int32_t>& path) const
{
    path.clear();
    if (m_component == nullptr || base.m_component == nullptr)
        return false;
    if (m_component == base.m_component)
        return true;
    CSynth* synth = base.m_component->GetSynth();
    // Left-out modules are skipped in the numbering only while this flag is set; without an engine
    // every component counts.
    bool exporting = synth != nullptr && synth->m_readingSchematic;
    if (ClimbPath(m_component, base.m_component, exporting, path))
        return true;
    // A climb that fails halfway may already have appended elements.
    path.clear();
    return false;
}

bool CInstHandle::ResolvePath(const CInstHandle& base, const std::vector<int32_t>* path,
                              bool create)
{
    if (path == nullptr || base.m_component == nullptr)
        return false;
    // A count of 0 names the base itself. An empty array is not the same: it falls through to
    // FollowPath, which refuses it.
    if (!path->empty() && (*path)[0] == 0)
    {
        *this = base;
        return true;
    }
    // Property controls made on the way down stay in place even when a later element leads
    // nowhere.
    CInst* found = FollowPath(base.m_component, *path, create, HostStep::kResolve);
    if (found == nullptr)
        return false;
    *this = CInstHandle(found);
    return true;
}

CInstHandle CInstHandle::FindCounterpart(const CInstHandle& sourceBase,
                                         const CInstHandle& targetBase) const
{
    if (m_component == nullptr || sourceBase.m_component == nullptr ||
        targetBase.m_component == nullptr)
        return CInstHandle();
    if (m_component == sourceBase.m_component)
        return targetBase;
    std::vector<int32_t> elements;
    // Left-out modules count here, because FollowPath indexes the target's component lists as they
    // stand.
    if (!ClimbPath(m_component, sourceBase.m_component, false, elements))
        return CInstHandle();
    std::vector<int32_t> path;
    path.reserve(elements.size() + 1);
    path.push_back(static_cast<int32_t>(elements.size()));
    path.insert(path.end(), elements.begin(), elements.end());
    // Creation is on, so a search can make property controls below the target base that were not
    // there before.
    return CInstHandle(FollowPath(targetBase.m_component, path, true, HostStep::kCounterpart));
}

bool CInstHandle::IsInEmbeddedModule() const
{
    if (m_component == nullptr || m_component->m_parent == nullptr)
        return false;
    // A hosted control module has no m_parent, so the climb ends at it and only
    // FindPropertyPinHost can tell it from an ordinary top module. A component without a parent
    // answers false before that lookup.
    CInstCustom* outermost = m_component->m_parent;
    while (outermost->m_parent != nullptr)
        outermost = outermost->m_parent;
    CEmbeddedModule* host = FindPropertyPinHost(outermost);
    if (host == nullptr)
        return false;
    host->SetKeepFlag(true);
    return true;
}

void CInstHandle::SavePath(platform::Archive& archive, const std::vector<int32_t>& path)
{
    // Takes the bare elements that GetPathForSave gives: {2, 5} is written as 2, 2, 5. An array
    // from LoadPath already starts with its count and would be stored one element too long.
    archive << static_cast<uint32_t>(path.size());
    for (int32_t element : path)
        archive << element;
}

std::vector<int32_t> CInstHandle::LoadPath(platform::Archive& archive)
{
    uint32_t count = archive.Get<uint32_t>();
    // Checked before the reserve, so that a corrupted count cannot ask for a huge allocation.
    archive.CheckCount(count, sizeof(int32_t));
    std::vector<int32_t> path;
    path.reserve(static_cast<size_t>(count) + 1);
    path.push_back(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
        path.push_back(archive.Get<int32_t>());
    return path;
}
