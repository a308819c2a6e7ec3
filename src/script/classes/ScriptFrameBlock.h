#pragma once
// Sample blocks between the audio thread and scripts.
//
// Towards scripts: the audio thread takes a block from a process-wide pool that other threads
// fill beforehand (WantFrameBlocks), writes its samples and sends it in a CTimedEventFrame.
// Whoever receives the event reads the block; a script component turns it into a new Frame on
// the interpreter thread, so a script never shares sample memory with the audio thread. The
// last reference gives the block back to the pool. Events of this class come from a pool too:
// taking, sending and giving back never allocate, wait or call the interpreter.
//
// From scripts: a Frame or an Array that a script sends is copied into blocks on the interpreter
// thread at once (MakeScriptFrameEvent), so the audio thread never reads script memory, which
// the collector may move and the script may change.

#include "engine/TimedEvent.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

// The samples one block holds.
constexpr int32_t kFrameBlockSamples = 4096;

struct CFrameBlock
{
    std::atomic<int32_t> references{0};
    int32_t count = 0;
    float samples[kFrameBlockSamples];
};

// A counted reference to a block; the last one gives the block back to its pool.
class CFrameBlockRef
{
public:
    CFrameBlockRef() = default;
    CFrameBlockRef(const CFrameBlockRef& other);
    CFrameBlockRef(CFrameBlockRef&& other) noexcept : m_block(other.m_block)
    {
        other.m_block = nullptr;
    }
    CFrameBlockRef& operator=(CFrameBlockRef other) noexcept;
    ~CFrameBlockRef();

    explicit operator bool() const { return m_block != nullptr; }
    CFrameBlock* operator->() const { return m_block; }
    CFrameBlock* Get() const { return m_block; }
    void Reset();

private:
    friend CFrameBlockRef TakeFrameBlock();
    explicit CFrameBlockRef(CFrameBlock* block) : m_block(block) {}

    CFrameBlock* m_block = nullptr;
};

// A user of the pools (a bridge's constructor) wants count more blocks in flight, and two events
// per block; its destructor gives the want back with a negative count. The pools keep as many
// as all live users want together. Not on the audio thread.
void WantFrameBlocks(int32_t count);
// The same for events alone.
void WantFrameEvents(int32_t count);
// A free block with count 0, or none when every block is in use. Any thread.
CFrameBlockRef TakeFrameBlock();
// Free blocks and events at this moment (for tests).
uint32_t CountFreeFrameBlocks();
uint32_t CountFreeFrameEvents();
// Blocks made so far (for tests).
uint32_t CountMadeFrameBlocks();

// A value event made on the audio thread: it carries a block of samples (its script value is
// nil) or a plain script value that needs no interpreter (an integer). Only made with
// new (std::nothrow), which answers null when no event is free.
class CTimedEventFrame : public CTimedEventValue
{
public:
    CTimedEventFrame() = default;
    explicit CTimedEventFrame(CFrameBlockRef block) : m_block(static_cast<CFrameBlockRef&&>(block))
    {
    }
    explicit CTimedEventFrame(CInst* target) : CTimedEventValue(target) {}

    // Deleted where it is done with: its blocks go back to their pool, and the script value it
    // may carry stays kept by its component until delivered, so no interpreter is needed, and
    // the requests that the audio thread makes need its slot back at once.
    bool IsDeletedOnScriptThread() const override { return false; }

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, const std::nothrow_t&) noexcept;

    CFrameBlockRef m_block;
    // The samples after m_block's when a script sent more than one block holds.
    CFrameBlockRef m_tail;
};

// The script integer of a number; no interpreter needed.
ScriptValue ScriptInteger(int32_t value);
// A script integer that fits 62 bits, into value; false for anything else.
bool ScriptSmallInteger(ScriptValue value, int64_t& integer);

// The samples a script sent: a Frame's, or an Array's elements taken as numbers the way the
// script host converts them (true 1, nil and false 0, a String by its leading number, an
// Integer beyond 62 bits 0). At most
// two blocks' worth; the event's m_value keeps the value itself for script receivers. Null for
// any other value, or when no block or event can be had. Interpreter thread: it may reserve.
CTimedEventFrame* MakeScriptFrameEvent(ScriptValue value, CInst* target);
// The count of samples an event carries in its blocks.
int32_t CountFrameEventSamples(const CTimedEventFrame& event);
// Sample index of the event's blocks (0 .. CountFrameEventSamples - 1).
float FrameEventSample(const CTimedEventFrame& event, int32_t index);

// A new Frame holding a copy of the block's samples, followed by the tail's when the block is
// full and a tail continues it. Interpreter thread.
ScriptValue MakeScriptFrameOfBlock(const CFrameBlock& block, const CFrameBlock* tail = nullptr);

// The samples that a value event brings to a frame input, in whichever form it crossed: blocks
// (sent from the audio side, whose value is nil, or copied from a script's Frame or Array), or
// a plain value event that carries a Frame (a script's send when no block was free, the
// external DLL component's rows). A plain event carrying an Array brings none: its elements can
// only be read through the interpreter. Reading needs no interpreter, so any thread may read.
class CFrameEventSamples
{
public:
    explicit CFrameEventSamples(const CTimedEventBase* event);

    // The event carries a frame, possibly of no samples.
    bool IsFrame() const { return m_kind == kFrame; }
    // It carries the samples of a script's Array.
    bool IsArray() const { return m_kind == kArray; }
    int32_t Count() const { return m_count; }
    float operator[](int32_t index) const
    {
        return m_blocks != nullptr ? FrameEventSample(*m_blocks, index) : m_samples[index];
    }

private:
    enum Kind
    {
        kNone,
        kFrame,
        kArray
    };
    Kind m_kind = kNone;
    int32_t m_count = 0;
    const CTimedEventFrame* m_blocks = nullptr;
    const float* m_samples = nullptr;
};
