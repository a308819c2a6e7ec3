/*
 * Keeps process-wide pools for sample blocks and for the events that carry them, with counted
 * references that return a block at its last release. MakeScriptFrameEvent copies a script's Frame
 * or Array into at most two blocks on a pooled event; CFrameEventSamples reads an event's samples
 * as one run, and MakeScriptFrameOfBlock copies blocks into a new Frame. A tail block counts only
 * when the first one is full, a rule that counting, indexing and copying share. Users announce
 * their demand beforehand with the Want functions.
 */
#include "script/classes/ScriptFrameBlock.h"

#include "engine/SlotPool.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptFrame.h"

#include <algorithm>
#include <utility>

namespace
{

// Enough for every bridge a schematic could hold; each reserves a handful.
constexpr uint32_t kMaxBlocks = 4096;
// Four per block at the block limit. WantFrameBlocks asks for two per block, at most 8192 for 4096
// blocks, which leaves room for users that want events alone.
constexpr uint32_t kMaxEvents = 16384;
// Events per block: requests and sends of one block may be queued at the same time.
constexpr int32_t kEventsPerBlock = 2;

// Created on first use and never destroyed, so a block released late during process exit still has
// its pool.
CSlotPool& BlockPool()
{
    static CSlotPool& pool = *new CSlotPool(sizeof(CFrameBlock), kMaxBlocks);
    return pool;
}

CSlotPool& EventPool()
{
    static CSlotPool& pool = *new CSlotPool(sizeof(CTimedEventFrame), kMaxEvents);
    return pool;
}

// A free block, reserving one more when none is free.
CFrameBlockRef TakeOrReserveFrameBlock()
{
    CFrameBlockRef block = TakeFrameBlock();
    if (!block)
    {
        // The second take can still come back empty, for instance when another thread gets the new
        // block first, so callers test the result.
        BlockPool().Reserve(1);
        block = TakeFrameBlock();
    }
    return block;
}

// An Array element as a sample; an Integer too large for a machine word counts as 0 instead of
// raising.
float ArrayElementSample(VALUE element)
{
    if (RB_INTEGER_TYPE_P(element) && !FIXNUM_P(element))
        return 0.0f;
    return ScriptToFloat(FromValue(element));
}

} // namespace

// Relaxed order is enough: the reference being copied keeps the block alive, so the count cannot
// reach zero meanwhile.
CFrameBlockRef::CFrameBlockRef(const CFrameBlockRef& other) : m_block(other.m_block)
{
    if (m_block)
        m_block->references.fetch_add(1, std::memory_order_relaxed);
}

// The parameter is already a copy or a moved reference. After the swap it holds the old block and
// releases it on return, which also makes self-assignment harmless.
CFrameBlockRef& CFrameBlockRef::operator=(CFrameBlockRef other) noexcept
{
    std::swap(m_block, other.m_block);
    return *this;
}

CFrameBlockRef::~CFrameBlockRef()
{
    Reset();
}

// fetch_sub returns the count before the decrement, so 1 means this was the last reference.
// Clearing the pointer makes a second Reset, or the destructor after it, do nothing.
void CFrameBlockRef::Reset()
{
    // The last reader's reads happen before the block is written again by its next taker.
    if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        CSlotPool::Give(m_block);
    m_block = nullptr;
}

// The sign passes through to both pools: 3 asks for 3 blocks and 6 events, and -3 takes the same
// amounts back.
void WantFrameBlocks(int32_t count)
{
    BlockPool().Want(count);
    WantFrameEvents(count * kEventsPerBlock);
}

void WantFrameEvents(int32_t count)
{
    EventPool().Want(count);
}

CFrameBlockRef TakeFrameBlock()
{
    void* slot = BlockPool().Take();
    if (!slot)
        return CFrameBlockRef();
    // Constructed in place (its samples stay as they were): a block needs no destruction.
    auto* block = new (slot) CFrameBlock;
    // This is the reference of the returned object, whose private constructor does not count
    // again. Samples beyond count are leftovers of an earlier use and must not be read.
    block->references.store(1, std::memory_order_relaxed);
    return CFrameBlockRef(block);
}

uint32_t CountFreeFrameBlocks()
{
    return BlockPool().CountFree();
}

uint32_t CountMadeFrameBlocks()
{
    return BlockPool().GetSlotCount();
}

uint32_t CountFreeFrameEvents()
{
    return EventPool().CountFree();
}

// A slot fits exactly this class, so a derived class with more data gets null. As the function is
// noexcept, a null result makes the new expression skip the constructor and yield null.
void* CTimedEventFrame::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return size <= sizeof(CTimedEventFrame) ? EventPool().Take() : nullptr;
}

void CTimedEventFrame::operator delete(void* memory) noexcept
{
    CSlotPool::Give(memory);
}

// The counterpart of the nothrow new; the language calls it only when a constructor throws.
void CTimedEventFrame::operator delete(void* memory, const std::nothrow_t&) noexcept
{
    CSlotPool::Give(memory);
}

// INT2FIX only shifts and tags the number, so no object is created.
ScriptValue ScriptInteger(int32_t value)
{
    return FromValue(INT2FIX(value));
}

// On false, integer is left untouched.
bool ScriptSmallInteger(ScriptValue scriptValue, int64_t& integer)
{
    VALUE value = ToValue(scriptValue);
    if (!FIXNUM_P(value))
        return false;
    integer = FIX2LONG(value);
    return true;
}

CTimedEventFrame* MakeScriptFrameEvent(ScriptValue value, CInst* target)
{
    const CScriptFrameData* frame = GetScriptFrame(value);
    VALUE object = ToValue(value);
    const bool isArray = !frame && !RB_SPECIAL_CONST_P(object) && RB_TYPE_P(object, T_ARRAY);
    if (!frame && !isArray)
        return nullptr;
    // A Frame without sample memory counts as length 0 whatever its count says.
    const long length =
        frame ? (frame->samples ? std::max(frame->count, 0) : 0) : RARRAY_LEN(object);
    const int32_t count = int32_t(std::min<long>(length, 2 * kFrameBlockSamples));
    CFrameBlockRef parts[2];
    // max(count, 1) gives an empty Frame or Array one block of count 0, so receivers still
    // recognise it. 5000 samples make blocks of 4096 and 904. If the second block cannot be had,
    // the first goes back through its reference.
    for (int32_t part = 0; part * kFrameBlockSamples < std::max(count, 1); ++part)
    {
        parts[part] = TakeOrReserveFrameBlock();
        if (!parts[part])
            return nullptr;
        const int32_t first = part * kFrameBlockSamples;
        CFrameBlock& block = *parts[part].Get();
        block.count = std::min(count - first, kFrameBlockSamples);
        for (int32_t i = 0; i < block.count; ++i)
            block.samples[i] = frame ? frame->samples[first + i]
                                     : ArrayElementSample(rb_ary_entry(object, first + i));
    }
    auto* event = new (std::nothrow) CTimedEventFrame(target);
    if (event == nullptr)
    {
        // The pool had no free event; reserve one and try once more. On failure the blocks in
        // parts are released on return.
        EventPool().Reserve(1);
        event = new (std::nothrow) CTimedEventFrame(target);
        if (event == nullptr)
            return nullptr;
    }
    event->m_block = std::move(parts[0]);
    event->m_tail = std::move(parts[1]);
    event->m_value = value;
    return event;
}

// 4096 in the first block and 904 in the tail give 5000; a tail behind a partly filled block is
// ignored. The clamps keep the result within what the arrays hold.
int32_t CountFrameEventSamples(const CTimedEventFrame& event)
{
    if (!event.m_block)
        return 0;
    const int32_t head = std::clamp(event.m_block->count, 0, kFrameBlockSamples);
    if (head < kFrameBlockSamples || !event.m_tail)
        return head;
    return head + std::clamp(event.m_tail->count, 0, kFrameBlockSamples);
}

// Index 4096 is the tail's sample 0. Nothing is checked here: the index must be below
// CountFrameEventSamples.
float FrameEventSample(const CTimedEventFrame& event, int32_t index)
{
    return index < kFrameBlockSamples ? event.m_block->samples[index]
                                      : event.m_tail->samples[index - kFrameBlockSamples];
}

// An early return leaves the defaults: kind kNone and count 0. The object only borrows from the
// event, which must outlive it.
CFrameEventSamples::CFrameEventSamples(const CTimedEventBase* event)
{
    const auto* value = TimedEventCast<CTimedEventValue>(event);
    if (value == nullptr || value->GetKind() != kTimedEventValue)
        return;
    const CScriptFrameData* frame = GetScriptFrame(value->m_value);
    // Blocks are preferred over the value, since they hold the samples as they were when sent,
    // while the script may have changed its Frame since.
    if (const auto* blocks = TimedEventCast<CTimedEventFrame>(event); blocks && blocks->m_block)
    {
        // Blocks are made only of a Frame or an Array, or on the audio side with no value.
        m_kind = frame != nullptr || value->m_value == kScriptNil ? kFrame : kArray;
        m_blocks = blocks;
        m_count = CountFrameEventSamples(*blocks);
        return;
    }
    if (frame == nullptr)
        return;
    m_kind = kFrame;
    // Points straight into the Frame's memory, so the Frame must stay alive and keep its size
    // while it is read.
    m_samples = frame->samples;
    m_count = frame->samples != nullptr ? std::max(frame->count, 0) : 0;
}

ScriptValue MakeScriptFrameOfBlock(const CFrameBlock& block, const CFrameBlock* tail)
{
    VALUE frame = rb_class_new_instance(0, nullptr, ScriptClassHandle(ScriptClass::Frame));
    CScriptFrameData* data = GetScriptFrame(FromValue(frame));
    if (!data)
        return FromValue(frame);
    const int32_t head = std::clamp(block.count, 0, kFrameBlockSamples);
    const int32_t rest =
        head == kFrameBlockSamples && tail ? std::clamp(tail->count, 0, kFrameBlockSamples) : 0;
    ResizeScriptFrame(*data, head + rest);
    // The resize leaves the frame empty when memory cannot be had; the empty frame is then
    // returned and nothing is copied.
    if (data->samples && data->count == head + rest)
    {
        std::copy_n(block.samples, head, data->samples);
        if (rest > 0)
            std::copy_n(tail->samples, rest, data->samples + head);
    }
    return FromValue(frame);
}
