#pragma once
// The content of a module: the ordered list of its components (a component's index is its
// position) and the list of its links. It owns both.

#include "platform/draw/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CInst;
class CInstCustom;
class CLink;

namespace platform
{
class Archive;
class Graphics;
} // namespace platform

// The deepest nesting of modules that a stream may hold. Real schematics nest a few levels,
// rarely more than 20; reading nests a few kilobytes of stack per level, so the bound keeps a
// crafted stream from exhausting the stack of the thread that loads it.
inline constexpr int kMaxLoadNesting = 128;

// Schematic statistics, filled by CModuleContent::CountStatistics; the caller zeroes it.
struct CSchematicStatistics
{
    int32_t m_links = 0;
    int32_t m_modules = 0;
    int32_t m_primitives = 0;
    int32_t m_scriptComponents = 0;
    int32_t m_wirelessConnections = 0;
    int32_t m_sharedIdModules = 0;
    // Inside the control modules of property components.
    int32_t m_innerLinks = 0;
    int32_t m_innerModules = 0;
    int32_t m_innerPrimitives = 0;
    // How many control modules the walk is inside.
    int32_t m_depth = 0;
};

// Deletes a component taken out of its module, except a script component whose script object
// takes it over (it is detached and freed once the interpreter collects that object).
void DeleteComponent(CInst* component);

class CModuleContent
{
public:
    explicit CModuleContent(CInstCustom* owner);
    // Clears the content.
    ~CModuleContent();
    CModuleContent(const CModuleContent&) = delete;
    CModuleContent& operator=(const CModuleContent&) = delete;

    // The component's index becomes the count, then it is appended.
    void AddComponent(CInst* component);
    // Inserted at the component's own index when that lies in the list, else appended; the
    // component attaches and every component is renumbered.
    void InsertComponent(CInst* component);
    // Takes the component out (the list is unchanged when it is absent), detaches it, drops
    // its queued redraws and renumbers. The component is not deleted.
    void RemoveComponent(CInst* component);
    bool Contains(CInst* component) const;
    void AddLink(CLink* link);
    // Takes out the first entry equal to the link; nothing when absent. Between
    // BeginLinkRemovals and the EndLinkRemovals that matches it the link is only counted, and
    // the list is closed up once at the end (or before a link is added): links that leave
    // together cost the list's length once, not once each. The list still holds the links
    // counted until then: those a component detaches stay alive meanwhile, and those its
    // connectors delete are not read (a deleted link tells nobody).
    void RemoveLink(CLink* link);
    void BeginLinkRemovals();
    void EndLinkRemovals();
    // Deletes every component (their connectors delete their links) except script components,
    // which are detached and left to the script side; then frees the links that remain.
    void Clear();

    // The largest right and bottom edges of the components (grid units), from (0, 0).
    platform::PointF GetExtent();
    // The components (only the edit components when asked) in column order: columns left to
    // right, each top to bottom.
    void GetEditOrder(std::vector<CInst*>& order, bool editsOnly);
    // Keyboard focus moves through the column order, wrapping; null for a component not in it.
    CInst* GetNextEdit(CInst* component, bool editsOnly);
    CInst* GetPreviousEdit(CInst* component, bool editsOnly);
    // Components left (right) of the component within the distance that overlap it vertically,
    // nearest first; true when the list is not empty afterwards.
    bool FindLeftNeighbours(CInst* component, std::vector<CInst*>& neighbours, float distance);
    bool FindRightNeighbours(CInst* component, std::vector<CInst*>& neighbours, float distance);
    // Adds this module tree's counts to the record.
    void CountStatistics(CSchematicStatistics& statistics, bool countSharedIds);
    // Appends the components of the type code, searching sub-modules that do not match; stops
    // once the list holds the maximum (0: no limit).
    void CollectByType(std::vector<CInst*>& result, int16_t typeCode, size_t maximum);

    // Drawing flags of Draw.
    static constexpr uint32_t kDrawLinksOfListOnly = 0x10;
    static constexpr uint32_t kDrawConnectorsOfBackedModules = 0x20;
    static constexpr uint32_t kDrawComponentsBeneathLinks = 0x40;
    static constexpr uint32_t kDrawNoLinks = 0x80;
    // Draws the components of the only list when it is not empty, else every component not in
    // the except list, and the links, above or beneath them as the flags say. Outside run mode
    // 0 only the modules are drawn, without links. The skipped link (one a gesture draws in
    // its own shape) is left out.
    void Draw(platform::Graphics* graphics, float scale, const platform::RectF* clip,
              uint32_t flags, const std::vector<CInst*>& only, const std::vector<CInst*>& except,
              const CLink* skipped = nullptr);

    // Persistence (the content record of a module)
    // Writes the slot count, each component with its type code, the link count and the links.
    // While the engine exports, purgeable modules become empty slots and their links are left
    // out; components without a type code are written the same way. Throws std::runtime_error
    // for more than 32767 components or 65535 links, which the record cannot hold.
    void Save(platform::Archive& archive);
    // Reads the record at the format version: creates each slot's component through the factory
    // (an unknown type code throws "Schematic Load: Type (%d) not found"), then the links, then
    // takes the empty slots out and renumbers. A set cancel flag of the engine's progress ends
    // the load after the slot at hand. Modules nested deeper than kMaxLoadNesting (the
    // schematic's top module is level 1) throw "File corrupted!".
    void Load(platform::Archive& archive, int version);

    CInstCustom* m_owner;
    std::vector<CLink*> m_links;
    std::vector<CInst*> m_components;

private:
    // While the content clears: its links that have not left yet.
    std::unordered_set<CLink*> m_leavingLinks;
    // Between BeginLinkRemovals and EndLinkRemovals: how deep, and how many times each link
    // was removed.
    int m_linkRemovalDepth = 0;
    std::unordered_map<CLink*, int> m_removedLinks;

    void CloseUpRemovedLinks();

    bool FindNeighbours(CInst* component, std::vector<CInst*>& neighbours, float distance,
                        bool toTheRight);
    void Renumber();
};
