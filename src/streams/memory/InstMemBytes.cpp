/*
 * Reports on, reads, writes and copies the bytes of memory blocks that other components supply.
 * The block is requested from the input each time it is needed, and no pointer to it is kept
 * between calls. The info component stores its four numbers on a trigger and answers from them,
 * whereas the byte reader does its work when its output is asked. Writing and copying happen only
 * on the trigger input, stay within the block's size and fire no output.
 */
#include "streams/memory/InstMemBytes.h"

#include "graph/ConnectorIn.h"
#include "graph/MemBlock.h"
#include "graph/OutputTrigger.h"

#include <algorithm>
#include <cstring>

CInstMemInfo::CInstMemInfo(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstMemInfo::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0)
        return;
    CMemBlock* block = GetInput(0)->R2L_GetMem(NewPassId());
    auto address = block != nullptr ? int64_t(reinterpret_cast<intptr_t>(block->GetData())) : 0;
    // A 64-bit address goes out as two ints: 0x123456789 gives 1 and 0x23456789. Without a block
    // all four numbers become 0.
    m_addressHigh = int32_t(uint64_t(address) >> 32);
    m_addressLow = int32_t(uint32_t(uint64_t(address)));
    m_size = block != nullptr ? int32_t(block->GetSize()) : 0;
    m_channels = block != nullptr ? block->GetChannelLayout() : 0;
    RenewPassId(passId);
    for (int output = 0; output < 4; ++output)
        TriggerOutput(*this, output, passId);
}

void CInstMemInfo::L2R_TypeChanged(int32_t passId, int index)
{
    // A type change on input 0 refreshes the numbers as a trigger does.
    L2R_TriggerId(passId, index);
}

int32_t CInstMemInfo::R2L_GetInt(int32_t, int index)
{
    switch (index)
    {
    case 0:
        return m_addressHigh;
    case 1:
        return m_addressLow;
    case 2:
        return m_size;
    case 3:
        return m_channels;
    default:
        return 0;
    }
}

CInstMemReadByte::CInstMemReadByte(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstMemReadByte::L2R_TriggerId(int32_t passId, int)
{
    // The trigger is only passed on; the byte is fetched when R2L_GetInt is called, so it reflects
    // the block at that moment.
    TriggerOutput(*this, 0, passId);
}

int32_t CInstMemReadByte::R2L_GetInt(int32_t, int index)
{
    if (index != 0)
        return kNoBlock;
    int32_t position = GetInput(1)->GetInt(NewPassId());
    CMemBlock* block = GetInput(0)->R2L_GetMem(NewPassId());
    if (block == nullptr)
        return kNoBlock;
    // The sign is tested before the cast, which would turn -1 into a huge position. Both error
    // values lie outside 0 to 255, so they cannot be mistaken for a byte.
    if (position < 0 || uint32_t(position) >= block->GetSize())
        return kOutside;
    return static_cast<const uint8_t*>(block->GetData())[position];
}

CInstMemWriteByte::CInstMemWriteByte(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstMemWriteByte::L2R_TriggerId(int32_t, int index)
{
    if (index != 3)
        return;
    CMemBlock* block = GetInput(0)->R2L_GetMem(NewPassId());
    int32_t position = GetInput(1)->GetInt(NewPassId());
    int32_t value = GetInput(2)->GetInt(NewPassId());
    // A position outside the block writes nothing. The value keeps its low 8 bits: 300 is stored
    // as 44 and -1 as 255.
    if (block != nullptr && position >= 0 && uint32_t(position) < block->GetSize())
        static_cast<uint8_t*>(block->GetData())[position] = uint8_t(value);
}

CInstMemCopy::CInstMemCopy(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

void CInstMemCopy::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 3)
        return;
    CMemBlock* destination = GetInput(0)->R2L_GetMem(passId);
    CMemBlock* source = GetInput(2)->R2L_GetMem(passId);
    int32_t offset = std::max(GetInput(1)->GetInt(passId), 0);
    // The offset must lie inside the destination, or the unsigned subtraction below would wrap
    // round.
    if (destination == nullptr || source == nullptr || source->GetSize() < 1 ||
        uint32_t(offset) >= destination->GetSize())
        return;
    // The copy is cut to the room left: 20 bytes at offset 90 of a 100-byte block copy 10.
    uint32_t bytes = std::min(destination->GetSize() - uint32_t(offset), source->GetSize());
    // Both inputs may give the same block, so the ranges can overlap, which memmove allows and
    // memcpy does not.
    std::memmove(static_cast<uint8_t*>(destination->GetData()) + offset, source->GetData(), bytes);
}
