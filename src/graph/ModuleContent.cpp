#include "graph/ModuleContent.h"

#include "engine/Synth.h"
#include "graph/EmbeddedModule.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/Link.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>

namespace
{

constexpr int16_t kScriptTypeCode = 1110;
// Two components share a column when they overlap by more than this share of their widths.
constexpr float kColumnOverlap = 0.375f;

float Right(const platform::RectF& rect)
{
    return rect.X + rect.Width;
}

float Bottom(const platform::RectF& rect)
{
    return rect.Y + rect.Height;
}

bool OverlapsVertically(const platform::RectF& a, const platform::RectF& b)
{
    return Bottom(b) >= a.Y && Bottom(a) >= b.Y;
}

// Inserts before the first entry for which goesBefore holds, else appends.
template <typename Pred>
void InsertBefore(std::vector<CInst*>& list, CInst* component, Pred goesBefore)
{
    auto at = std::find_if(list.begin(), list.end(), goesBefore);
    list.insert(at, component);
}

} // namespace

CModuleContent::CModuleContent(CInstCustom* owner) : m_owner(owner) {}

CModuleContent::~CModuleContent()
{
    Clear();
}

void CModuleContent::AddComponent(CInst* component)
{
    component->m_index = static_cast<int16_t>(m_components.size());
    m_components.push_back(component);
}

void CModuleContent::InsertComponent(CInst* component)
{
    int index = component->m_index;
    if (index >= 0 && index < static_cast<int>(m_components.size()))
        m_components.insert(m_components.begin() + index, component);
    else
        m_components.push_back(component);
    component->Attach();
    Renumber();
}

void CModuleContent::RemoveComponent(CInst* component)
{
    auto found = std::find(m_components.begin(), m_components.end(), component);
    if (found != m_components.end())
        m_components.erase(found);
    if (component != nullptr)
    {
        component->Detach();
        CSynth* synth = m_owner != nullptr ? m_owner->GetSynth() : nullptr;
        if (synth != nullptr && component->IsCustom())
            synth->RemoveRedrawRequests(static_cast<CInstCustom*>(component));
    }
    Renumber();
}

void CModuleContent::Renumber()
{
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i] != nullptr)
            m_components[i]->m_index = static_cast<int16_t>(i);
}

bool CModuleContent::Contains(CInst* component) const
{
    return std::find(m_components.begin(), m_components.end(), component) != m_components.end();
}

void CModuleContent::AddLink(CLink* link)
{
    m_links.push_back(link);
}

void CModuleContent::RemoveLink(CLink* link)
{
    auto found = std::find(m_links.begin(), m_links.end(), link);
    if (found != m_links.end())
        m_links.erase(found);
}

void DeleteComponent(CInst* component)
{
    if (component == nullptr)
        return;
    // A script component outlives its module until its script object is collected.
    auto* script = component->GetTypeId() == kScriptTypeCode
                       ? dynamic_cast<CInstRubyEdit*>(component)
                       : nullptr;
    if (script == nullptr || !script->DetachForCollection())
        delete component;
}

void CModuleContent::Clear()
{
    std::vector<CInst*> components;
    components.swap(m_components);
    for (CInst* component : components)
        DeleteComponent(component);
    std::vector<CLink*> links;
    links.swap(m_links);
    for (CLink* link : links)
        delete link;
}

platform::PointF CModuleContent::GetExtent()
{
    platform::PointF extent{0, 0};
    for (CInst* component : m_components)
    {
        if (component == nullptr)
            continue;
        platform::RectF rect = component->GetRect(1.0f);
        extent.X = std::max(extent.X, Right(rect));
        extent.Y = std::max(extent.Y, Bottom(rect));
    }
    return extent;
}

void CModuleContent::GetEditOrder(std::vector<CInst*>& order, bool editsOnly)
{
    std::vector<CInst*> byLeft;
    for (CInst* component : m_components)
    {
        if (component == nullptr || (editsOnly && !component->IsAllEdit()))
            continue;
        float left = component->GetRect(1.0f).X;
        InsertBefore(byLeft, component,
                     [left](CInst* other) { return other->GetRect(1.0f).X > left; });
    }
    order.clear();
    for (CInst* component : byLeft)
    {
        platform::RectF r = component->GetRect(1.0f);
        InsertBefore(order, component,
                     [&r](CInst* other)
                     {
                         platform::RectF s = other->GetRect(1.0f);
                         float overlap = std::min(Right(r), Right(s)) - std::max(r.X, s.X);
                         return overlap > kColumnOverlap * (r.Width + s.Width) && s.Y > r.Y;
                     });
    }
}

CInst* CModuleContent::GetNextEdit(CInst* component, bool editsOnly)
{
    std::vector<CInst*> order;
    GetEditOrder(order, editsOnly);
    if (order.empty())
        return nullptr;
    if (component == nullptr)
        return order.front();
    auto found = std::find(order.begin(), order.end(), component);
    if (found == order.end())
        return nullptr;
    ++found;
    return found == order.end() ? order.front() : *found;
}

CInst* CModuleContent::GetPreviousEdit(CInst* component, bool editsOnly)
{
    std::vector<CInst*> order;
    GetEditOrder(order, editsOnly);
    if (order.empty())
        return nullptr;
    if (component == nullptr)
        return order.front();
    auto found = std::find(order.begin(), order.end(), component);
    if (found == order.end())
        return nullptr;
    return found == order.begin() ? order.back() : *(found - 1);
}

bool CModuleContent::FindLeftNeighbours(CInst* component, std::vector<CInst*>& neighbours,
                                        float distance)
{
    return FindNeighbours(component, neighbours, distance, false);
}

bool CModuleContent::FindRightNeighbours(CInst* component, std::vector<CInst*>& neighbours,
                                         float distance)
{
    return FindNeighbours(component, neighbours, distance, true);
}

// Components beside the given one that overlap it vertically and lie less than the distance
// away on one side.
bool CModuleContent::FindNeighbours(CInst* component, std::vector<CInst*>& neighbours,
                                    float distance, bool toTheRight)
{
    if (component == nullptr)
        return false;
    platform::RectF t = component->GetRect(1.0f);
    for (CInst* candidate : m_components)
    {
        if (candidate == nullptr || candidate == component)
            continue;
        platform::RectF c = candidate->GetRect(1.0f);
        float gap = toTheRight ? c.X - Right(t) : t.X - Right(c);
        bool onTheSide = toTheRight ? !(c.X < Right(t)) : !(t.X < Right(c));
        if (!onTheSide || !OverlapsVertically(t, c) || !(gap < distance))
            continue;
        InsertBefore(neighbours, candidate,
                     [&c, toTheRight](CInst* other)
                     {
                         platform::RectF o = other->GetRect(1.0f);
                         bool nearer = toTheRight ? o.X > c.X : o.X < c.X;
                         return nearer || (o.X == c.X && o.Y > c.Y);
                     });
    }
    return !neighbours.empty();
}

void CModuleContent::CountStatistics(CSchematicStatistics& statistics, bool countSharedIds)
{
    bool outer = statistics.m_depth <= 0;
    for (CInst* component : m_components)
    {
        if (component == nullptr)
            continue;
        if (component->IsCustom())
        {
            auto* module = static_cast<CInstCustom*>(component);
            if (countSharedIds && module->IsSharedIdInUse(nullptr))
                ++statistics.m_sharedIdModules;
            ++(outer ? statistics.m_modules : statistics.m_innerModules);
            if (module->m_content != nullptr)
                module->m_content->CountStatistics(statistics, countSharedIds);
        }
        else if (outer)
        {
            ++statistics.m_primitives;
            if (component->GetTypeId() == kScriptTypeCode)
                ++statistics.m_scriptComponents;
            if (component->IsWirelessIn())
                if (auto* in = dynamic_cast<CInstWirelessIn*>(component))
                    statistics.m_wirelessConnections += static_cast<int32_t>(in->GetOuts().size());
        }
        else
        {
            ++statistics.m_innerPrimitives;
        }
        // The control module of a component shown in a property panel counts as inner.
        if (component->IsInPropertyPanel())
        {
            CEmbeddedModule* item = component->GetPropertyItem();
            CInstCustom* control = item != nullptr ? item->GetModule() : nullptr;
            if (control != nullptr && control->m_content != nullptr)
            {
                ++statistics.m_depth;
                control->m_content->CountStatistics(statistics, countSharedIds);
                --statistics.m_depth;
            }
        }
    }
    int32_t links = static_cast<int32_t>(m_links.size());
    (outer ? statistics.m_links : statistics.m_innerLinks) += links;
}

void CModuleContent::CollectByType(std::vector<CInst*>& result, int16_t typeCode, size_t maximum)
{
    for (CInst* component : m_components)
    {
        if (component == nullptr)
            continue;
        if (component->GetTypeId() == typeCode)
            result.push_back(component);
        else if (component->IsCustom())
            static_cast<CInstCustom*>(component)->CollectComponentsOfType(result, typeCode,
                                                                          maximum);
        if (maximum != 0 && result.size() >= maximum)
            return;
    }
}
