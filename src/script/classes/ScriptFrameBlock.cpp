#include "script/classes/ScriptFrameBlock.h"

#include "engine/SlotPool.h"
#include "platform/Format.h"
#include "script/RubyInternal.h"
#include "script/classes/ScriptFrame.h"

#include <algorithm>
#include <climits>

namespace
{

// Enough for every bridge a schematic could hold; each reserves a handful.
constexpr uint32_t kMaxBlocks = 4096;
constexpr uint32_t kMaxEvents = 16384;
// Events per block: requests and sends of one block may be queued at the same time.
constexpr int32_t kEventsPerBlock = 2;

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

// The leading number of a String, read from a copy on the stack.
double LeadingNumber(VALUE text)
{
    char digits[64];
    const size_t length = std::min(sizeof(digits) - 1, static_cast<size_t>(RSTRING_LEN(text)));
    std::copy_n(RSTRING_PTR(text), length, digits);
    digits[length] = '\0';
    return platform::ParseDouble(digits);
}

} // namespace

CFrameBlockRef::CFrameBlockRef(const CFrameBlockRef& other) : m_block(other.m_block)
{
    if (m_block)
        m_block->references.fetch_add(1, std::memory_order_relaxed);
}

CFrameBlockRef& CFrameBlockRef::operator=(CFrameBlockRef other) noexcept
{
    std::swap(m_block, other.m_block);
    return *this;
}

CFrameBlockRef::~CFrameBlockRef()
{
    Reset();
}

void CFrameBlockRef::Reset()
{
    // The last reader's reads happen before the block is written again by its next taker.
    if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        CSlotPool::Give(m_block);
    m_block = nullptr;
}

void ReserveFrameBlocks(int32_t count)
{
    if (count <= 0)
        return;
    BlockPool().Reserve(uint32_t(count));
    ReserveFrameEvents(count * kEventsPerBlock);
}

void ReserveFrameEvents(int32_t count)
{
    if (count > 0)
        EventPool().Reserve(uint32_t(count));
}

CFrameBlockRef TakeFrameBlock()
{
    void* slot = BlockPool().Take();
    if (!slot)
        return CFrameBlockRef();
    // Constructed in place (its samples stay as they were): a block needs no destruction.
    auto* block = new (slot) CFrameBlock;
    block->references.store(1, std::memory_order_relaxed);
    return CFrameBlockRef(block);
}

uint32_t CountFreeFrameBlocks()
{
    return BlockPool().CountFree();
}

uint32_t CountFreeFrameEvents()
{
    return EventPool().CountFree();
}

void* CTimedEventFrame::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return size <= sizeof(CTimedEventFrame) ? EventPool().Take() : nullptr;
}

void CTimedEventFrame::operator delete(void* memory) noexcept
{
    CSlotPool::Give(memory);
}

void CTimedEventFrame::operator delete(void* memory, const std::nothrow_t&) noexcept
{
    CSlotPool::Give(memory);
}

ScriptValue ScriptInteger(int32_t value)
{
    return FromValue(INT2FIX(value));
}

bool ScriptSmallInteger(ScriptValue scriptValue, int64_t& integer)
{
    VALUE value = ToValue(scriptValue);
    if (!FIXNUM_P(value))
        return false;
    integer = FIX2LONG(value);
    return true;
}

CScriptSampleSource::CScriptSampleSource(ScriptValue value) : m_value(value)
{
    if (const CScriptFrameData* frame = GetScriptFrame(value))
    {
        m_kind = Kind::Frame;
        m_samples = frame->samples;
        m_count = frame->samples ? std::max(frame->count, 0) : 0;
        return;
    }
    VALUE object = ToValue(value);
    if (!RB_SPECIAL_CONST_P(object) && RB_TYPE_P(object, T_ARRAY))
    {
        m_kind = Kind::Array;
        m_count = int32_t(std::min<long>(RARRAY_LEN(object), INT_MAX));
    }
}

float CScriptSampleSource::GetSample(int32_t index) const
{
    if (index < 0 || index >= m_count)
        return 0.0f;
    if (m_kind == Kind::Frame)
        return m_samples[index];
    if (m_kind != Kind::Array)
        return 0.0f;
    VALUE element = RARRAY_AREF(ToValue(m_value), index);
    if (element == Qtrue)
        return 1.0f;
    if (FIXNUM_P(element))
        return float(FIX2LONG(element));
    if (RB_FLOAT_TYPE_P(element))
        return float(RFLOAT_VALUE(element));
    if (!RB_SPECIAL_CONST_P(element) && RB_TYPE_P(element, T_STRING))
        return float(LeadingNumber(element));
    return 0.0f;
}

ScriptValue MakeScriptFrameOfBlock(const CFrameBlock& block)
{
    VALUE frame = rb_class_new_instance(0, nullptr, ScriptClassHandle(ScriptClass::Frame));
    CScriptFrameData* data = GetScriptFrame(FromValue(frame));
    if (!data)
        return FromValue(frame);
    const int32_t count = std::clamp(block.count, 0, kFrameBlockSamples);
    ResizeScriptFrame(*data, count);
    if (data->samples)
        std::copy_n(block.samples, data->count, data->samples);
    return FromValue(frame);
}
