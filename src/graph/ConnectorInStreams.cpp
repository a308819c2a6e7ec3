// Stream compilation through an input connector: the offsets, code and initialisation of the
// stream value that the input hands to its owner's generated code.

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "graph/ConnectorIn.h"
#include "graph/Link.h"
#include "registry/ConnectorTypes.h"
#include "streams/SoundDataBlock.h"

namespace
{

// An input's own slot: the combined value (four lanes, up to 32 bytes), then 32 bytes of
// scratch memory for conversions between precisions.
constexpr int32_t kInputSlotSize = 64;
// For a slot at 128 the value takes bytes 128 to 159 and the scratch memory starts at 160.
constexpr int32_t kInputScratchOffset = 32;
// A bus input's temporary slot and each of its element slots.
constexpr int32_t kBusSlotSize = 32;

} // namespace

bool CConnectorIn::TakesPartInStreams()
{
    if (m_typeRecord == nullptr)
        return false;
    int type = GetType();
    return type == kCtNone || type == kCtTemplate ||
           IsConnectorTypeInCategory(type, kCategoryStream);
}

// Worked out anew for each request, not cached: the input has a slot for combining because
// R2L_AllocateOffsets got true here, so links and types must stay as they are until the compile
// and offset requests of that layout are done.
bool CConnectorIn::MustCombine()
{
    if (m_links.empty())
        return false;
    if (m_links.size() >= 2)
        return true;
    // The value kinds are compared, not the types: two types of the same kind need no conversion,
    // so the output's value can be read in place.
    return GetStreamValueKind(m_links.front()->GetType()) != GetStreamValueKind(GetType());
}

void CConnectorIn::ReserveSlot(int32_t& runningOffset)
{
    Combination().slotOffset = runningOffset;
    AdvanceDataLayout(runningOffset, kInputSlotSize);
}

void CConnectorIn::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset)
{
    // The pass check comes first, so an input reached along two paths in one pass reserves its
    // slot once; a second slot would move an offset already in use. R2L_BusAllocateOffsets checks
    // the same field.
    if (!IsNewPass(passId, m_allocationPassId) || m_typeRecord == nullptr)
        return;
    // Tested before the type, so that an unlinked input of whatever type gets a slot. GetOffset
    // tests in the same order, so the two agree.
    if (m_links.empty())
    {
        ReserveSlot(runningOffset);
        return;
    }
    if (!TakesPartInStreams())
        return;
    if (!MustCombine())
    {
        m_links.front()->R2L_AllocateOffsets(passId, runningOffset);
        return;
    }
    ReserveSlot(runningOffset);
    ForEachLink([&](CLink* link) { link->R2L_AllocateOffsets(passId, runningOffset); });
}

void CConnectorIn::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                               int32_t& codePosition)
{
    // The range test must precede the pass check, which indexes the array with the stage.
    if (stage < 0 || stage >= kCompileStages || !IsNewPass(passId, m_compilePassIds[stage]))
        return;
    if (!TakesPartInStreams())
        return;
    if (!MustCombine())
    {
        if (FirstLink() != nullptr)
            FirstLink()->R2L_Compile(passId, stage, codeBuffer, codePosition);
        return;
    }
    // The links emit first: the code that computes their values has to stand ahead of the loads
    // below.
    ForEachLink([&](CLink* link) { link->R2L_Compile(passId, stage, codeBuffer, codePosition); });
    // The first link's value is loaded, every later one added, and the sum stored in the slot.
    const int targetType = GetType();
    const int32_t slot = Combination().slotOffset;
    bool first = true;
    // Three links give load, merge, merge, store. The sum is carried from piece to piece until the
    // store, so no other code may be put between them.
    ForEachLink(
        [&](CLink* link)
        {
            int sourceType = link->GetType();
            int32_t offset = link->GetOffset(passId);
            AppendCodeStage(first ? GetConversionLoadCode(sourceType, targetType, offset,
                                                          slot + kInputScratchOffset)
                                  : GetConversionMergeCode(sourceType, targetType, offset,
                                                           slot + kInputScratchOffset),
                            stage, codeBuffer, codePosition);
            first = false;
        });
    AppendCodeStage(GetConversionStoreCode(targetType, slot), stage, codeBuffer, codePosition);
}

// Goes through the same cases as R2L_AllocateOffsets: an input that reserved a slot answers with
// it, and one that reads a sole link directly passes on the offset of the output behind it.
int32_t CConnectorIn::GetOffset(int32_t passId)
{
    if (passId == m_offsetPassId)
        return m_cachedOffset;
    // Cached before the links are asked, so that a loop back to this input answers 0.
    m_offsetPassId = passId;
    m_cachedOffset = 0;
    int32_t offset = 0;
    if (m_typeRecord == nullptr)
        offset = 0;
    else if (m_links.empty())
        offset = Combination().slotOffset;
    else if (!TakesPartInStreams())
        offset = 0;
    else if (MustCombine())
        offset = Combination().slotOffset;
    else
        offset = m_links.front()->GetOffset(passId);
    // Replaces the provisional 0, so that later requests of the pass get the real place.
    m_cachedOffset = offset;
    return offset;
}

void CConnectorIn::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess)
{
    if (!TakesPartInStreams())
        return;
    if (!MustCombine())
    {
        if (FirstLink() != nullptr)
            FirstLink()->R2L_InitData(passId, soundProcess);
        return;
    }
    // R2L_InitSound checks the same field, so the two requests need different pass ids: the second
    // one with the same id would not reach the links.
    if (!IsNewPass(passId, Combination().passId))
        return;
    ForEachLink([&](CLink* link) { link->R2L_InitData(passId, soundProcess); });
}

void CConnectorIn::R2L_InitSound(int32_t passId, CSoundInitCollector* collector)
{
    if (!TakesPartInStreams())
        return;
    if (!MustCombine())
    {
        if (FirstLink() != nullptr)
            FirstLink()->R2L_InitSound(passId, collector);
        return;
    }
    if (!IsNewPass(passId, Combination().passId))
        return;
    ForEachLink([&](CLink* link) { link->R2L_InitSound(passId, collector); });
}

// Bus inputs -------------------------------------------------------------------------------------

void CConnectorIn::R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                          int32_t& runningOffset)
{
    // The check ignores the element name: the first name of a pass reserves slots for all the
    // names that the links deliver, and a second name in that pass returns here.
    if (!IsNewPass(passId, m_allocationPassId))
        return;
    if (m_links.size() == 1)
    {
        m_links.front()->R2L_BusAllocateOffsets(name, passId, runningOffset);
        return;
    }
    if (m_links.empty())
        return;
    if (!m_busElements)
        m_busElements = std::make_unique<BusElementMap>();
    std::vector<std::string> names;
    ForEachLink(
        [&](CLink* link)
        {
            link->R2L_BusAllocateOffsets(name, passId, runningOffset);
            link->R2L_BusGetNames(passId, names);
        });
    // These slots follow those of the links. With the counter at 256, two names and no padding,
    // the temporary slot is at 256 and the elements are at 288 and 320.
    m_busElements->temporaryOffset = runningOffset;
    AdvanceDataLayout(runningOffset, kBusSlotSize);
    // Names of an earlier pass must go, or R2L_BusGetOffset would answer with places of an old
    // layout.
    m_busElements->offsets.clear();
    // A name gathered twice takes a second slot; the later one counts.
    for (const std::string& element : names)
    {
        m_busElements->offsets[element] = runningOffset;
        AdvanceDataLayout(runningOffset, kBusSlotSize);
    }
}

void CConnectorIn::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                  unsigned char* codeBuffer, int32_t& codePosition)
{
    if (m_links.size() == 1)
    {
        m_links.front()->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition);
        return;
    }
    if (m_links.empty())
        return;
    // The links emit even when the name has no slot here, since R2L_BusGetOffset then falls back
    // to the first link's value.
    ForEachLink([&](CLink* link)
                { link->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition); });
    // Without a slot for the name there is nowhere to combine into.
    if (!m_busElements)
        return;
    auto slot = m_busElements->offsets.find(name);
    if (slot == m_busElements->offsets.end())
        return;
    // The owner's type for the element stands for the source and the target of each piece below,
    // whichever link the value comes from.
    const int type = m_owner != nullptr ? m_owner->L2R_BusGetInputType(name, passId, m_index) : 0;
    const int32_t temporary = m_busElements->temporaryOffset;
    const int32_t target = slot->second;
    bool first = true;
    ForEachLink(
        [&](CLink* link)
        {
            int32_t offset = link->R2L_BusGetOffset(name, passId);
            AppendCodeStage(first ? GetConversionLoadCode(type, type, offset, temporary)
                                  : GetConversionMergeCode(type, type, offset, temporary),
                            stage, codeBuffer, codePosition);
            first = false;
        });
    AppendCodeStage(GetConversionStoreCode(type, target), stage, codeBuffer, codePosition);
}

int32_t CConnectorIn::R2L_BusGetOffset(const std::string& name, int32_t passId)
{
    // An element without a gathered slot is read from the first link directly, as with a single
    // link.
    if (m_links.size() > 1 && m_busElements)
    {
        auto slot = m_busElements->offsets.find(name);
        if (slot != m_busElements->offsets.end())
            return slot->second;
    }
    return FirstLink() != nullptr ? FirstLink()->R2L_BusGetOffset(name, passId) : 0;
}

void CConnectorIn::R2L_BusInitData(const std::string& name, int32_t passId,
                                   CMonoSoundProcess* soundProcess)
{
    if (m_links.size() == 1)
    {
        m_links.front()->R2L_BusInitData(name, passId, soundProcess);
        return;
    }
    if (m_links.empty())
        return;
    if (!m_busElements)
        m_busElements = std::make_unique<BusElementMap>();
    // Just the last pair of pass and name is remembered: the names a, b, a in one pass reach the
    // links three times.
    if (m_busElements->lastPassId == passId && m_busElements->lastName == name)
        return;
    // Noted before the links are asked, so that a loop back here with the same pair ends at the
    // test above.
    m_busElements->lastPassId = passId;
    m_busElements->lastName = name;
    ForEachLink([&](CLink* link) { link->R2L_BusInitData(name, passId, soundProcess); });
}

void CConnectorIn::R2L_BusInitSound(const std::string& name, int32_t passId,
                                    CSoundInitCollector* collector)
{
    if (m_links.size() == 1)
    {
        m_links.front()->R2L_BusInitSound(name, passId, collector);
        return;
    }
    if (m_links.empty())
        return;
    Combination();
    ForEachLink([&](CLink* link) { link->R2L_BusInitSound(name, passId, collector); });
}

void CConnectorIn::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                 CInst::EndPointSet& endPoints)
{
    ForEachLink([&](CLink* link) { link->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints); });
}
