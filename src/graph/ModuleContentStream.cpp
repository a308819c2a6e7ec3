// The content record of a module: its component slots, each a type code followed by the
// component's record (65535 for an empty slot), then its links.

#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/SerializeProgress.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "registry/FactoryTable.h"

#include <memory>
#include <stdexcept>

namespace
{

constexpr uint16_t kEmptySlot = 0xFFFF;
// A slot count byte of 255 announces a 16-bit count from this version on.
constexpr uint8_t kWideCountMarker = 255;
constexpr int kWideSlotCountVersion = 107;
constexpr int kWordLinkCountVersion = 78;
// Component indexes are signed 16-bit numbers.
constexpr size_t kMaxComponents = 32767;
constexpr size_t kMaxLinks = 0xFFFF;
// The smallest records: a type code, and a link without bend points.
constexpr uint64_t kMinSlotBytes = 2;
constexpr uint64_t kMinLinkBytes = 7;

bool IsPurgeableModule(CInst* component)
{
    return component->IsCustom() && static_cast<CInstCustom*>(component)->m_purgeable;
}

CInst* LinkOwner(CConnectorBase* connector)
{
    return connector != nullptr ? connector->GetOwner() : nullptr;
}

// Modules nested in the module being read on this thread, for kMaxLoadNesting.
thread_local int t_loadNesting = 0;

// One more module level being read; a stream that nests deeper than kMaxLoadNesting is damage.
class LoadNestingLevel
{
public:
    LoadNestingLevel()
    {
        if (t_loadNesting >= kMaxLoadNesting)
            platform::ThrowFileCorrupted();
        ++t_loadNesting;
    }
    ~LoadNestingLevel() { --t_loadNesting; }
    LoadNestingLevel(const LoadNestingLevel&) = delete;
    LoadNestingLevel& operator=(const LoadNestingLevel&) = delete;
};

bool IsCancelled(CSynth* synth)
{
    return synth != nullptr && synth->m_serializeProgress != nullptr &&
           synth->m_serializeProgress->IsCancelled();
}

} // namespace

void CModuleContent::Save(platform::Archive& archive)
{
    if (m_components.size() > kMaxComponents)
        throw std::runtime_error("Schematic Save: a module holds more than 32767 components");
    CSynth* synth = m_owner != nullptr ? m_owner->GetSynth() : nullptr;
    const bool exporting = synth != nullptr && synth->m_readingSchematic;
    // Components written as empty slots; their links are left out.
    auto isLeftOut = [exporting](CInst* component)
    {
        return component == nullptr || component->GetTypeId() == 0 ||
               (exporting && IsPurgeableModule(component));
    };

    const size_t count = m_components.size();
    if (count < kWideCountMarker)
    {
        archive << static_cast<uint8_t>(count);
    }
    else
    {
        archive << kWideCountMarker << static_cast<uint16_t>(count);
    }
    for (CInst* component : m_components)
    {
        if (isLeftOut(component))
            archive << kEmptySlot;
        else
            component->SaveCommon(archive);
    }

    std::vector<CLink*> links;
    for (CLink* link : m_links)
    {
        CInst* output = LinkOwner(link->GetOutput());
        CInst* input = LinkOwner(link->GetInput());
        if (output != nullptr && input != nullptr && !isLeftOut(output) && !isLeftOut(input))
            links.push_back(link);
    }
    if (links.size() > kMaxLinks)
        throw std::runtime_error("Schematic Save: a module holds more than 65535 links");
    archive << static_cast<uint16_t>(links.size());
    for (CLink* link : links)
        link->Save(archive);
}

void CModuleContent::Load(platform::Archive& archive, int version)
{
    const LoadNestingLevel level;
    CSynth* synth = m_owner != nullptr ? m_owner->GetSynth() : nullptr;
    // The owner resolves its pins' types once, when it finishes loading.
    struct ReadingContent
    {
        CInstCustom* module;
        explicit ReadingContent(CInstCustom* module) : module(module)
        {
            if (module != nullptr)
                module->m_readingContent = true;
        }
        ~ReadingContent()
        {
            if (module != nullptr)
                module->m_readingContent = false;
        }
    } reading(m_owner);
    int32_t slotCount = archive.Get<uint8_t>();
    if (slotCount == kWideCountMarker && version >= kWideSlotCountVersion)
    {
        slotCount = archive.Get<int16_t>();
        if (slotCount < 0)
            platform::ThrowFileCorrupted();
    }
    archive.CheckCount(static_cast<uint64_t>(slotCount), kMinSlotBytes);

    std::vector<size_t> emptySlots;
    for (int32_t slot = 0; slot < slotCount; ++slot)
    {
        const uint16_t typeCode = archive.Get<uint16_t>();
        if (typeCode == kEmptySlot)
        {
            emptySlots.push_back(m_components.size());
            m_components.push_back(nullptr);
            continue;
        }
        const int typeId = static_cast<int16_t>(typeCode);
        std::unique_ptr<CInst> component(CreateInstById(typeId, m_owner, {0, 0}));
        if (component == nullptr)
            throw std::runtime_error(
                platform::Format("Schematic Load: Type (%d) not found", typeId));
        component->LoadCommon(archive, version);
        AddComponent(component.release());
        // A cancelled load reads no further slots and no links.
        if (IsCancelled(synth))
            break;
    }

    if (!IsCancelled(synth))
    {
        uint32_t linkCount =
            version >= kWordLinkCountVersion ? archive.Get<uint16_t>() : archive.Get<uint8_t>();
        archive.CheckCount(linkCount, kMinLinkBytes);
        // The connectors' lists are put in order once the links are read, also when a
        // damaged record ends the load.
        std::vector<CLink*> read;
        read.reserve(linkCount);
        try
        {
            for (uint32_t i = 0; i < linkCount; ++i)
            {
                auto link = std::make_unique<CLink>(m_owner);
                link->Load(archive, version);
                // A link whose connector index is out of range is dropped.
                if (link->GetOutput() != nullptr && link->GetInput() != nullptr)
                {
                    read.push_back(link.get());
                    m_links.push_back(link.release());
                }
            }
        }
        catch (...)
        {
            CLink::OrderStoredLinks(read, version);
            throw;
        }
        CLink::OrderStoredLinks(read, version);
    }

    // The empty slots go in one pass; the components keep their order.
    if (!emptySlots.empty())
    {
        size_t kept = emptySlots.front();
        auto empty = emptySlots.begin();
        for (size_t at = kept; at < m_components.size(); ++at)
        {
            if (empty != emptySlots.end() && *empty == at)
            {
                ++empty;
                continue;
            }
            m_components[kept++] = m_components[at];
        }
        m_components.resize(kept);
    }
    Renumber();
}
