#include "graph/ModuleContent.h"

#include "engine/Synth.h"
#include "graph/EmbeddedModule.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/InstWirelessIn.h"
#include "graph/Link.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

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

// A component of the column order with its rectangle, taken once.
struct PlacedComponent
{
    CInst* component;
    platform::RectF rect;
};

// Whether r goes before s in the column order: they share a column by more than the overlap
// share of their widths and s lies lower.
bool GoesAbove(const platform::RectF& r, const platform::RectF& s)
{
    float overlap = std::min(Right(r), Right(s)) - std::max(r.X, s.X);
    return overlap > kColumnOverlap * (r.Width + s.Width) && s.Y > r.Y;
}

// The column order while it is built: a tree in list order (a node's left subtree comes before
// it), balanced by random priorities, whose nodes know the lowest top edge and the rightmost
// right edge beneath them. A component goes before the first entry it goes above; an entry
// can only be that when it lies lower and its right edge passes the component's left edge
// (with widths of 0 or more), so subtrees without both are passed over.
class ColumnOrder
{
public:
    explicit ColumnOrder(const std::vector<PlacedComponent>& placed) : m_placed(placed)
    {
        m_nodes.reserve(placed.size());
    }

    void Insert(size_t item)
    {
        const platform::RectF& rect = m_placed[item].rect;
        m_nodes.push_back(
            {item, NextPriority(), kNone, kNone, 1, rect.Y, Right(rect), rect.Y, Right(rect)});
        const auto node = int32_t(m_nodes.size() - 1);
        const size_t position = FindFirst(m_root, rect, 0);
        if (position == Size(m_root))
        {
            m_root = Merge(m_root, node);
            return;
        }
        const std::pair<int32_t, int32_t> parts = Split(m_root, position);
        m_root = Merge(Merge(parts.first, node), parts.second);
    }

    void Collect(std::vector<CInst*>& order) const { Collect(m_root, order); }

private:
    static constexpr int32_t kNone = -1;
    struct Node
    {
        size_t item;
        uint32_t priority;
        int32_t left;
        int32_t right;
        size_t size;
        float top;
        float rightEdge;
        // Of the node and its subtrees.
        float lowest;
        float rightmost;
    };

    uint32_t NextPriority()
    {
        m_seed ^= m_seed << 13;
        m_seed ^= m_seed >> 17;
        m_seed ^= m_seed << 5;
        return m_seed;
    }
    size_t Size(int32_t node) const { return node == kNone ? 0 : m_nodes[size_t(node)].size; }
    void Update(int32_t index)
    {
        Node& node = m_nodes[size_t(index)];
        node.size = 1 + Size(node.left) + Size(node.right);
        node.lowest = node.top;
        node.rightmost = node.rightEdge;
        for (int32_t child : {node.left, node.right})
            if (child != kNone)
            {
                node.lowest = std::max(node.lowest, m_nodes[size_t(child)].lowest);
                node.rightmost = std::max(node.rightmost, m_nodes[size_t(child)].rightmost);
            }
    }
    // The position of the first entry of the subtree that the rectangle goes above, counted
    // from base; past the subtree's entries when there is none.
    size_t FindFirst(int32_t index, const platform::RectF& rect, size_t base) const
    {
        if (index == kNone)
            return base;
        const Node& node = m_nodes[size_t(index)];
        if (!(node.lowest > rect.Y) || !(node.rightmost > rect.X))
            return base + node.size;
        const size_t before = FindFirst(node.left, rect, base);
        if (before < base + Size(node.left))
            return before;
        if (GoesAbove(rect, m_placed[node.item].rect))
            return before;
        return FindFirst(node.right, rect, before + 1);
    }
    // The first count entries, and the rest.
    std::pair<int32_t, int32_t> Split(int32_t index, size_t count)
    {
        if (index == kNone)
            return {kNone, kNone};
        Node& node = m_nodes[size_t(index)];
        if (Size(node.left) >= count)
        {
            const std::pair<int32_t, int32_t> parts = Split(node.left, count);
            m_nodes[size_t(index)].left = parts.second;
            Update(index);
            return {parts.first, index};
        }
        const std::pair<int32_t, int32_t> parts = Split(node.right, count - Size(node.left) - 1);
        m_nodes[size_t(index)].right = parts.first;
        Update(index);
        return {index, parts.second};
    }
    int32_t Merge(int32_t first, int32_t second)
    {
        if (first == kNone || second == kNone)
            return first == kNone ? second : first;
        if (m_nodes[size_t(first)].priority > m_nodes[size_t(second)].priority)
        {
            const int32_t merged = Merge(m_nodes[size_t(first)].right, second);
            m_nodes[size_t(first)].right = merged;
            Update(first);
            return first;
        }
        const int32_t merged = Merge(first, m_nodes[size_t(second)].left);
        m_nodes[size_t(second)].left = merged;
        Update(second);
        return second;
    }
    void Collect(int32_t index, std::vector<CInst*>& order) const
    {
        if (index == kNone)
            return;
        const Node& node = m_nodes[size_t(index)];
        Collect(node.left, order);
        order.push_back(m_placed[node.item].component);
        Collect(node.right, order);
    }

    const std::vector<PlacedComponent>& m_placed;
    std::vector<Node> m_nodes;
    int32_t m_root = kNone;
    uint32_t m_seed = 0x9E3779B9u;
};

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
    // A link removed meanwhile may have been freed and its address given to this one.
    CloseUpRemovedLinks();
    m_links.push_back(link);
}

void CModuleContent::RemoveLink(CLink* link)
{
    if (m_leavingLinks.erase(link) != 0)
        return;
    if (m_linkRemovalDepth > 0)
    {
        ++m_removedLinks[link];
        return;
    }
    auto found = std::find(m_links.begin(), m_links.end(), link);
    if (found != m_links.end())
        m_links.erase(found);
}

void CModuleContent::BeginLinkRemovals()
{
    ++m_linkRemovalDepth;
}

void CModuleContent::EndLinkRemovals()
{
    if (m_linkRemovalDepth > 0 && --m_linkRemovalDepth == 0)
        CloseUpRemovedLinks();
}

void CModuleContent::CloseUpRemovedLinks()
{
    if (m_removedLinks.empty())
        return;
    // The first entries of each link, as many as it was removed.
    const auto removed = [this](CLink* link)
    {
        auto found = m_removedLinks.find(link);
        if (found == m_removedLinks.end() || found->second == 0)
            return false;
        --found->second;
        return true;
    };
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(), removed), m_links.end());
    m_removedLinks.clear();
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
    // The links leave as their components go: each is struck from a set instead of searched
    // for and closed up in the list, so a module of n links goes in time proportional to n.
    std::vector<CLink*> links;
    links.swap(m_links);
    m_leavingLinks.insert(links.begin(), links.end());
    for (CInst* component : components)
        DeleteComponent(component);
    // Those that stay are freed in list order, then any added meanwhile.
    for (CLink* link : links)
        if (m_leavingLinks.erase(link) != 0)
            delete link;
    links.clear();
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
    std::vector<PlacedComponent> placed;
    placed.reserve(m_components.size());
    // Edges that are numbers and widths of 0 or more, as every component placed by the editor
    // or a stream has.
    bool plain = true;
    for (CInst* component : m_components)
    {
        if (component == nullptr || (editsOnly && !component->IsAllEdit()))
            continue;
        const platform::RectF rect = component->GetRect(1.0f);
        plain = plain && std::isfinite(rect.X) && std::isfinite(rect.Y) &&
                std::isfinite(rect.Width) && rect.Width >= 0;
        placed.push_back({component, rect});
    }
    order.clear();
    if (plain)
    {
        // By left edge, equal edges in list order; then each goes before the first entry it
        // goes above.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const PlacedComponent& a, const PlacedComponent& b)
                         { return a.rect.X < b.rect.X; });
        ColumnOrder columns(placed);
        for (size_t item = 0; item < placed.size(); ++item)
            columns.Insert(item);
        columns.Collect(order);
        return;
    }
    // Edges that are no numbers order nothing: each entry is placed by searching the list.
    std::vector<PlacedComponent> byLeft;
    for (const PlacedComponent& entry : placed)
        byLeft.insert(std::find_if(byLeft.begin(), byLeft.end(),
                                   [&entry](const PlacedComponent& other)
                                   { return other.rect.X > entry.rect.X; }),
                      entry);
    std::vector<PlacedComponent> columns;
    for (const PlacedComponent& entry : byLeft)
        columns.insert(std::find_if(columns.begin(), columns.end(),
                                    [&entry](const PlacedComponent& other)
                                    { return GoesAbove(entry.rect, other.rect); }),
                       entry);
    for (const PlacedComponent& entry : columns)
        order.push_back(entry.component);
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
