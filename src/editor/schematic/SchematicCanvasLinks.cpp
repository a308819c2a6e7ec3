// The canvas's link rules (which outputs may feed which inputs) and the links it proposes:
// "Link Selected", a component dropped onto a link, and a component placed beside others.

#include "editor/schematic/SchematicCanvas.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <initializer_list>

namespace
{

// Pixels added to the link width when the mouse looks for a link.
constexpr float kLinkHitExtra = 4.0f;

// Serves the short fixed sets in the link rules, so call sites can spell the types out in braces.
bool IsOneOf(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool InCategory(int type, ConnectorCategory category)
{
    return IsConnectorTypeInCategory(type, category);
}

bool Contains(const std::vector<int>& types, int type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Output and input pairs allowed beyond the rules of kind: each output type with the input
// types it feeds.
struct ExtraLinkRule
{
    // Each list only refers to an array that the braces create. It lives as long as the rule
    // because the rules are initialised in place at namespace scope; a list assigned later would
    // be left pointing at a dead temporary.
    std::initializer_list<int> outputs;
    std::initializer_list<int> inputs;
};

// Rows work in one direction, from output to input. A string output may feed a colour input
// through the third row, but no row lets a colour output feed a string input. Rows are
// alternatives, so one that matches is enough.
const ExtraLinkRule kExtraLinkRules[] = {
    {{kCtMidi, kCtPoly, kCtArea, kCtFloatArray, kCtIntArray, kCtPreset, kCtPointArray,
      kCtStringArray, kCtPoint},
     {kCtString}},
    {{kCtFloatArray, kCtIntArray, kCtStringArray}, {kCtFloat, kCtInt, kCtBoolean}},
    {{kCtString},
     {kCtArea, kCtColour, kCtPaintTool, kCtFont, kCtStringFormat, kCtFloatArray, kCtIntArray,
      kCtPointArray, kCtStringArray, kCtPoint}},
    {{kCtMem, kCtMemStereo, kCtMemMono}, {kCtTrigger, kCtMem, kCtMemStereo, kCtMemMono}},
    {{kCtFloat, kCtInt, kCtBoolean},
     {kCtFloatArray, kCtIntArray, kCtPointArray, kCtStringArray, kCtPoint}},
    {{kCtColour}, {kCtPaintTool}},
};

// What the data types of the ends decide: refused, allowed (the stream sections still to be
// checked), or allowed when the template's list of types agrees.
enum class TypeRule
{
    kRefused,
    kAllowed,
    kTemplate,
};

// Here b is the output's type and c the input's, and the first rule that matches decides, so the
// order counts. A trigger output on a template input, for example, ends as kTemplate and has its
// type list checked, because the template test stands before the trigger rule.
TypeRule MatchTypes(int b, int c)
{
    const bool streamB = InCategory(b, kCategoryStream), streamC = InCategory(c, kCategoryStream);
    // Equal types also come back as kTemplate. CanLink checks a list only when exactly one end is
    // a template, so for equal types this outcome amounts to allowed.
    if (b == c || c == kCtTemplate)
        return TypeRule::kTemplate;
    const auto isValue = [](int type) {
        return IsOneOf(type, {kCtString, kCtFloat, kCtInt, kCtBoolean});
    };
    if (isValue(b) && isValue(c))
        return TypeRule::kAllowed;
    if (b == kCtTemplate)
        return TypeRule::kTemplate;
    // A trigger pairs with other types on either end, except streams and memory. The memory types
    // that may still feed a trigger get through by their row in kExtraLinkRules, which works in
    // that direction only.
    if ((b == kCtTrigger && !streamC && !InCategory(c, kCategoryMemory)) ||
        (c == kCtTrigger && !streamB && !InCategory(b, kCategoryMemory)))
        return TypeRule::kAllowed;
    // Numbers may drive a stream input, but not the other way round by this rule. A string is left
    // out, although it converts freely to and from numbers above.
    if (IsOneOf(b, {kCtFloat, kCtInt, kCtBoolean, kCtValue}) && streamC)
        return TypeRule::kAllowed;
    const bool polyC = InCategory(c, kCategoryPolyStream),
               monoC = InCategory(c, kCategoryMonoStream),
               genericC = InCategory(c, kCategoryGenericStream);
    // A generic stream goes into all three kinds and all three go into a generic input, while this
    // test does not join poly to mono. Generic ends are why CanLink still asks JoinsMonoAndPoly
    // afterwards.
    if ((InCategory(b, kCategoryGenericStream) && (polyC || monoC || genericC)) ||
        (InCategory(b, kCategoryPolyStream) && (polyC || genericC)) ||
        (InCategory(b, kCategoryMonoStream) && (monoC || genericC)))
        return TypeRule::kAllowed;
    for (const ExtraLinkRule& rule : kExtraLinkRules)
        if (IsOneOf(b, rule.outputs) && IsOneOf(c, rule.inputs))
            return TypeRule::kAllowed;
    return TypeRule::kRefused;
}

bool HasNoLinks(const CInstHandle& component, int number)
{
    return component.GetConnectorLinks(number).empty();
}

// The flag picks which end of the planned links is compared, so the same component and index can
// be taken as an input and still be free as an output.
bool IsPlanned(const std::vector<CLinkRef>& planned, const CInstHandle& component, int index,
               bool output)
{
    for (const CLinkRef& link : planned)
        if (output ? link.m_outComponent.IsSame(component) && link.m_outIndex == index
                   : link.m_inComponent.IsSame(component) && link.m_inIndex == index)
            return true;
    return false;
}

// Tells a pair that a search filled in from one left at its defaults. A null component or a
// negative index at either end counts as not found.
bool IsComplete(const CLinkRef& link)
{
    return !link.m_outComponent.IsNull() && !link.m_inComponent.IsNull() && link.m_outIndex >= 0 &&
           link.m_inIndex >= 0;
}

} // namespace

CLinkHandle CSchematicCanvas::FindLinkAt(platform::PointF point, const CLinkHandle& hovered) const
{
    const float zoom = GetZoom();
    // Testing the hovered link first keeps the hover steady where links cross. Otherwise a link
    // earlier in the module's list would take over while the mouse is still on the hovered one.
    if (hovered.HitTest(point, zoom, kLinkHitExtra))
        return hovered;
    for (const CLinkHandle& link : GetModuleLinks())
        if (link.HitTest(point, zoom, kLinkHitExtra))
            return link;
    return CLinkHandle();
}

// Three gates in turn: both connectors must exist, the types must match, and the stream sections
// must not join mono with poly. The searches for proposed links below use this too, except
// FindFreePair.
bool CSchematicCanvas::CanLink(const CLinkRef& link) const
{
    CConnectorOut* output = link.GetOutConnector();
    CConnectorIn* input = link.GetInConnector();
    if (output == nullptr || input == nullptr)
        return false;
    // Shift skips the type rules and the mono and poly check, but not the test for missing
    // connectors. The key is read at the moment of the call, so it also loosens the links proposed
    // by FindInsertIntoLink and GetAutoLinkCandidates.
    if (platform::IsKeyDown(platform::kVkShift))
        return true;
    const int b = output->GetType(), c = input->GetType();
    switch (MatchTypes(b, c))
    {
    case TypeRule::kRefused:
        return false;
    case TypeRule::kTemplate:
        // A template output may restrict what it feeds: with a list of float and int, a string
        // input is refused. An empty list means no restriction. When both ends are templates,
        // neither this block nor the next one runs.
        if (b == kCtTemplate && c != kCtTemplate)
        {
            const std::vector<int> types =
                link.m_outComponent.GetConnectorTypes(link.GetOutNumber());
            if (!types.empty() && !Contains(types, c))
                return false;
        }
        // The same check from the other side: the input's list must contain the output's type.
        if (c == kCtTemplate && b != kCtTemplate)
        {
            const std::vector<int> types = link.m_inComponent.GetConnectorTypes(link.m_inIndex);
            if (!types.empty() && !Contains(types, b))
                return false;
        }
        break;
    case TypeRule::kAllowed:
        break;
    }
    // Reached for both accepting outcomes, so a pair with matching types can still be refused
    // here.
    return !link.JoinsMonoAndPoly();
}

bool CSchematicCanvas::CanLinkAt(platform::PointF outPoint, platform::PointF inPoint,
                                 bool allowExisting) const
{
    CInstHandle from;
    int outNumber = -1;
    // The order matters: the hit test fills in from and outNumber, and the second call runs only
    // when it succeeded.
    return HitTestConnector(outPoint, from, outNumber) &&
           CanLinkFrom(from, outNumber, inPoint, allowExisting);
}

bool CSchematicCanvas::CanLinkFrom(const CInstHandle& from, int outNumber, platform::PointF inPoint,
                                   bool allowExisting) const
{
    CInstHandle to;
    int inIndex = -1;
    if (!HitTestConnector(inPoint, to, inIndex))
        return false;
    // A position of -1 means this output does not feed the input yet. Without allowExisting, a
    // second link between the same two connectors is refused before the types are looked at.
    if (!allowExisting && to.GetLinkPosition(inIndex, from, outNumber) != -1)
        return false;
    return CanLink(CLinkRef(from, outNumber, to, inIndex));
}

std::vector<CLinkRef> CSchematicCanvas::GetLinkSelectedPlan() const
{
    // Sorting a copy leaves the selection's own order alone, and the stable sort keeps that order
    // for items that compare equal.
    std::vector<CInstHandle> items = m_selection;
    std::stable_sort(items.begin(), items.end(), InstHandleLessByPosition);
    std::vector<CLinkRef> plan;
    // The plan so far goes into each search, so later pairs avoid connectors that earlier ones
    // have taken. An item pair without free connectors adds nothing.
    const auto addPair = [&](const CInstHandle& a, const CInstHandle& b)
    {
        CLinkRef pair;
        if (FindFreePair(a, b, plan, pair))
            plan.push_back(pair);
    };
    // Each item is paired with the nearest column to its right. If A spans 0 to 50 and the sorted
    // items after it start at 80, 80 and 120, A is paired with both items at 80 and the loop stops
    // at 120.
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Rectangles are taken at zoom 1, so the plan does not depend on the current zoom.
        const platform::RectF rA = items[i].GetRect(1);
        bool haveColumn = false;
        float column = 0;
        for (size_t j = i + 1; j < items.size(); ++j)
        {
            const platform::RectF rB = items[j].GetRect(1);
            if (!haveColumn)
            {
                // The comparison is strict. With A ending at 50, an item starting at 50 is passed
                // over and one starting at 51 sets the column.
                if (rB.X > rA.X + rA.Width)
                {
                    addPair(items[i], items[j]);
                    haveColumn = true;
                    column = rB.X;
                }
                continue;
            }
            // A column is a run of items with exactly the same X. An item even a fraction of a
            // pixel off ends it.
            if (rB.X != column)
                break;
            // The next item overlaps this one's column: the items right of it are its own.
            if (i + 1 < items.size())
            {
                // Only the second and later items of a column get here. With A from 0 to 50, the
                // next item from 20 to 70 and the column at 80, A keeps its pair with the column's
                // first item and leaves the rest.
                const platform::RectF rN = items[i + 1].GetRect(1);
                if (rN.X < rA.X + rA.Width && rB.X > rN.X + rN.Width)
                    break;
            }
            addPair(items[i], items[j]);
        }
    }
    return plan;
}

// Takes the first free output of a and the first free input of b, and leaves pair untouched when
// there is none. It does not call CanLink, so the types of the two ends are not compared here.
bool CSchematicCanvas::FindFreePair(const CInstHandle& a, const CInstHandle& b,
                                    const std::vector<CLinkRef>& planned, CLinkRef& pair) const
{
    const int outputs = a.GetOutputCount(), inputs = b.GetInputCount();
    const int firstOutput = a.GetInputCount();
    for (int o = 0; o < outputs; ++o)
    {
        // Connector numbers run through the inputs first. On a component with 2 inputs, output 0
        // is number 2.
        const int number = firstOutput + o;
        // The plan is consulted only when there are several outputs. A lone output may therefore
        // be planned for several items, such as a whole column, but a link that already exists
        // still rules it out.
        if (a.GetConnectorType(number) == kCtInvisible ||
            (outputs > 1 && IsPlanned(planned, a, o, true)) || !HasNoLinks(a, number))
            continue;
        for (int i = 0; i < inputs; ++i)
        {
            // Likewise, a lone input may be planned for links from several items.
            if (b.GetConnectorType(i) == kCtInvisible ||
                (inputs > 1 && IsPlanned(planned, b, i, false)) || !HasNoLinks(b, i))
                continue;
            pair = CLinkRef(a, number, b, i);
            return true;
        }
    }
    return false;
}

// Links come in the module's order. A limit of 0 gives none, a negative one gives all, and a
// positive one stops the search once that many are found.
std::vector<CLinkHandle> CSchematicCanvas::FindLinksInRect(const platform::RectF& rect,
                                                           int limit) const
{
    std::vector<CLinkHandle> found;
    if (limit == 0)
        return found;
    const float zoom = GetZoom();
    for (const CLinkHandle& link : GetModuleLinks())
        if (link.IntersectsRect(rect, zoom))
        {
            found.push_back(link);
            if (limit > 0 && int(found.size()) >= limit)
                break;
        }
    return found;
}

// Only proposes: the link to replace and the two links to put in its place. Both results are reset
// first, so on failure the link is null and the replacement empty.
bool CSchematicCanvas::FindInsertIntoLink(const CInstHandle& component, CLinkHandle& link,
                                          std::vector<CLinkRef>& replacement) const
{
    link = CLinkHandle();
    replacement.clear();
    const int inputs = component.GetInputCount(), outputs = component.GetOutputCount();
    if (inputs == 0 || outputs == 0)
        return false;
    // All links under the component are fetched, because the first one touched may not fit its
    // connectors.
    for (const CLinkHandle& candidate : FindLinksInRect(component.GetRect(GetZoom()), -1))
    {
        const CInstHandle source = candidate.GetOutComponent();
        const CInstHandle target = candidate.GetInComponent();
        // A link that already ends at this component would have it feeding itself.
        if (source.IsSame(component) || target.IsSame(component))
            continue;
        for (int i = 0; i < inputs; ++i)
        {
            const CLinkRef into(source, candidate.GetOutIndex(), component, i);
            if (!HasNoLinks(component, i) || !CanLink(into))
                continue;
            // An input that fits is not enough. If no free output can carry on to the old target,
            // the next input is tried, then the next link.
            for (int o = 0; o < outputs; ++o)
            {
                const CLinkRef outOf(component, inputs + o, target, candidate.GetInIndex());
                if (!HasNoLinks(component, inputs + o) || !CanLink(outOf))
                    continue;
                link = candidate;
                replacement = {into, outOf};
                return true;
            }
        }
    }
    return false;
}

std::vector<CLinkRef> CSchematicCanvas::GetAutoLinkCandidates(const CInstHandle& component,
                                                              float proximity) const
{
    std::vector<CLinkRef> candidates;
    CInst* inst = component.Get();
    // Neighbours are looked up in the parent's content, so a component without a parent has no
    // candidates.
    if (inst == nullptr || inst->m_parent == nullptr)
        return candidates;
    CModuleContent& content = *inst->m_parent->m_content;
    const float zoom = GetZoom();
    // The heights must be exactly equal at the current zoom, so only connectors lying level with
    // each other are proposed.
    const auto sameRow =
        [zoom](const CInstHandle& a, int aNumber, const CInstHandle& b, int bNumber)
    { return a.GetConnectorRect(aNumber, zoom).Y == b.GetConnectorRect(bNumber, zoom).Y; };
    // The first free pair from an output of one component to an input of the other; the
    // component placed walks its own connectors in the outer loop.
    const auto findPair =
        [&](const CInstHandle& from, const CInstHandle& to, bool outputsOuter, CLinkRef& found)
    {
        const int outputs = from.GetOutputCount(), inputs = to.GetInputCount();
        const int outer = outputsOuter ? outputs : inputs, inner = outputsOuter ? inputs : outputs;
        for (int m = 0; m < outer; ++m)
            for (int n = 0; n < inner; ++n)
            {
                const int number = from.GetInputCount() + (outputsOuter ? m : n);
                const int i = outputsOuter ? n : m;
                const CLinkRef link(from, number, to, i);
                // The cheap row test comes first, then pairs already linked are left out, and
                // CanLink has the last word.
                if (sameRow(from, number, to, i) && to.FindLinkFrom(i, from, number) == nullptr &&
                    CanLink(link))
                {
                    found = link;
                    return true;
                }
            }
        return false;
    };
    std::vector<CInst*> neighbours;
    CLinkRef right, left;
    // Neighbours are tried in the order the content returns them, and the first one giving a pair
    // ends the search. Each side therefore adds at most one link.
    if (component.GetOutputCount() > 0 && content.FindRightNeighbours(inst, neighbours, proximity))
        for (CInst* neighbour : neighbours)
            if (CInstHandle(neighbour).GetInputCount() > 0 &&
                findPair(component, CInstHandle(neighbour), true, right))
                break;
    // The vector is reused, so the right-hand neighbours must go before the left side is
    // collected.
    neighbours.clear();
    if (component.GetInputCount() > 0 && content.FindLeftNeighbours(inst, neighbours, proximity))
        for (CInst* neighbour : neighbours)
            if (CInstHandle(neighbour).GetOutputCount() > 0 &&
                findPair(CInstHandle(neighbour), component, false, left))
                break;
    // The right-hand link comes first in the result; a side where nothing was found is dropped.
    for (const CLinkRef& found : {right, left})
        if (IsComplete(found))
            candidates.push_back(found);
    return candidates;
}
