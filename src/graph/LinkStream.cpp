// The link record of a module's content: bend points, the two ends by slot number and
// connector index, the order numbers and the loop marks.

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/ProcessState.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace
{

// The pair that marks the straight flag among the bend points.
constexpr int16_t kStraightMarker = -999;
// Bend points beyond this coordinate are dropped on load.
constexpr int16_t kMaxPointCoordinate = 1020;
// The pair count is one byte.
constexpr int kMaxPairs = 255;
// Versions that changed the record.
constexpr int kWordPointsVersion = 126;
constexpr int kOrderNumbersVersion = 62;
constexpr int kLoopMarksVersion = 165;

bool InPointRange(int16_t value)
{
    // Both bounds count as inside: 0 and 1020 are kept, -1 and 1021 are not.
    return value >= 0 && value <= kMaxPointCoordinate;
}

std::runtime_error OutsideSlots(CInstCustom* module)
{
    return std::runtime_error(
        platform::Format("Schematic Load: a link refers to a component outside module '%s'",
                         module->GetLabel().c_str()));
}

// The component in a slot of the module's list; throws for a slot outside the list or empty.
CInst* OwnerInSlot(CInstCustom* module, uint16_t slot, bool output)
{
    std::vector<CInst*>& slots = module->m_content->m_components;
    // The slot number is unsigned, so the upper bound is the only one to test; an empty slot gets
    // its own message below, naming the end that is missing.
    if (slot >= slots.size())
        throw OutsideSlots(module);
    if (slots[slot] == nullptr)
        throw std::runtime_error(platform::Format(
            output ? "Schematic Load: the output component %d of a link is missing in module '%s'"
                   : "Schematic Load: the input component %d of a link is missing in module '%s'",
            static_cast<int>(slot), module->GetLabel().c_str()));
    return slots[slot];
}

} // namespace

// Writes the newest record layout only, with no version test, so the order of the fields here must
// match the order in which Load reads them for the latest version.
void CLink::Save(platform::Archive& archive)
{
    int pointCount = 0;
    bool straight = false;
    if (m_points != nullptr)
    {
        straight = m_straight;
        // The pair count is a byte: the straight marker keeps its place, surplus points go.
        pointCount = std::min(m_points->GetPointCount(), kMaxPairs - (straight ? 1 : 0));
    }
    // The marker counts as a pair. With 300 points and the straight flag, 254 points and the
    // marker follow a count of 255; without the flag, 255 points do.
    archive << static_cast<uint8_t>(pointCount + (straight ? 1 : 0));
    for (int i = 0; i < pointCount; ++i)
        archive << m_points->GetX(i) << m_points->GetY(i);
    if (straight)
        archive << kStraightMarker << kStraightMarker;

    auto ownerIndex = [](CConnectorBase* connector)
    {
        // A missing connector or owner is written as slot 0, index 0, so the ends take the same
        // number of bytes in every record.
        CInst* owner = connector != nullptr ? connector->GetOwner() : nullptr;
        return static_cast<uint16_t>(owner != nullptr ? owner->GetIndex() : 0);
    };
    archive << ownerIndex(m_output) << static_cast<uint8_t>(m_output ? m_output->GetIndex() : 0);
    archive << ownerIndex(m_input) << static_cast<uint8_t>(m_input ? m_input->GetIndex() : 0);
    archive << m_outOrder << m_inOrder << m_pushLoopMark << m_pullLoopMark;
}

void CLink::Load(platform::Archive& archive, int version)
{
    if (m_module == nullptr)
        throw std::runtime_error("Schematic Load: a link has no module");
    // In other run modes the pairs are still read, since the fields after them can be reached only
    // by reading past them.
    const bool keepPoints = GetRunMode() == 0;
    const bool wordPoints = version >= kWordPointsVersion;

    const uint8_t pairCount = archive.Get<uint8_t>();
    // A pair takes 4 bytes as two 16-bit values, or 2 bytes in the older form.
    archive.CheckCount(pairCount, wordPoints ? 4 : 2);
    if (pairCount > 0 && m_points == nullptr && keepPoints)
        m_points = new CLinkPoints();
    for (int i = 0; i < pairCount; ++i)
    {
        if (wordPoints)
        {
            const int16_t x = archive.Get<int16_t>();
            const int16_t y = archive.Get<int16_t>();
            // A pair whose x is the marker never becomes a bend point, whatever its y; the flag is
            // set only when both match. This test comes before the range test, which would drop
            // the marker unseen.
            if (x == kStraightMarker)
            {
                if (y == kStraightMarker)
                    m_straight = true;
                continue;
            }
            if (keepPoints && m_points != nullptr && InPointRange(x) && InPointRange(y))
                m_points->Add(x, y);
        }
        else
        {
            // Unsigned bytes end at 255, so they need no range test and cannot hold the marker.
            const uint8_t x = archive.Get<uint8_t>();
            const uint8_t y = archive.Get<uint8_t>();
            if (keepPoints && m_points != nullptr)
                m_points->Add(x, y);
        }
    }

    // The rest of the record is read before the ends are looked up, so the early return for a
    // missing connector leaves the archive just past this link.
    const uint16_t outputOwner = archive.Get<uint16_t>();
    const uint8_t outputIndex = archive.Get<uint8_t>();
    const uint16_t inputOwner = archive.Get<uint16_t>();
    const uint8_t inputIndex = archive.Get<uint8_t>();
    const bool keepOrder = version >= kOrderNumbersVersion;
    // For older versions the members keep the values they had before the load.
    if (keepOrder)
        archive >> m_outOrder >> m_inOrder;
    if (version >= kLoopMarksVersion)
        archive >> m_pushLoopMark >> m_pullLoopMark;

    // Both slots are tested before either is looked up, so a slot outside the list is reported
    // ahead of an empty one.
    const size_t slotCount = m_module->m_content->m_components.size();
    if (outputOwner >= slotCount || inputOwner >= slotCount)
        throw OutsideSlots(m_module);
    CConnectorOut* output = OwnerInSlot(m_module, outputOwner, true)->GetOutput(outputIndex);
    CConnectorIn* input = OwnerInSlot(m_module, inputOwner, false)->GetInput(inputIndex);
    // Nothing is thrown here: the link stays unattached and neither connector hears of it. Both
    // ends are resolved before the first is told, so a link is never stored at one end only.
    if (output == nullptr || input == nullptr)
        return;
    m_output = output;
    output->AppendStoredLink(this);
    m_input = input;
    input->AppendStoredLink(this);
}

// Has each connector at the ends of the given links order its stored links once. Both ends of
// every link must be set, as they are used without a test. Versions below 62 carry no order
// numbers, which the connectors are told through the flag.
void CLink::OrderStoredLinks(const std::vector<CLink*>& links, int version)
{
    const bool keepOrder = version >= kOrderNumbersVersion;
    std::unordered_set<CConnectorBase*> ordered;
    for (CLink* link : links)
    {
        // The insert succeeds only the first time a connector is met: three links from one output
        // order that output once.
        if (ordered.insert(link->m_output).second)
            link->m_output->OrderStoredLinks(keepOrder);
        if (ordered.insert(link->m_input).second)
            link->m_input->OrderStoredLinks(keepOrder);
    }
}
