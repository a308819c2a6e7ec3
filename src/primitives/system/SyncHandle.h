#pragma once
// The small shared record between a component that receives sync events and the events it
// has posted: a component deleted while its events wait clears the owner, so that they are
// dropped at delivery; the last of the component and its events frees the record.

#include <atomic>
#include <cstddef>
#include <cstdint>

class CInstSync;

class CSyncHandle
{
public:
    // One reference, the owner's.
    explicit CSyncHandle(CInstSync* owner);
    CSyncHandle(const CSyncHandle&) = delete;
    CSyncHandle& operator=(const CSyncHandle&) = delete;

    // Any thread: one more reference; returns the handle.
    CSyncHandle* AddRef();
    // Any thread: one reference fewer; the last frees the handle.
    void Release();
    // The owner's destruction has begun: its waiting events reach nobody.
    void DetachOwner() { m_owner.store(nullptr, std::memory_order_release); }
    CInstSync* GetOwner() const { return m_owner.load(std::memory_order_acquire); }
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

    // Handles alive in the process; for tests.
    static int32_t GetLiveCount();

    // The handle's events waiting in the sync event queue; read and written under the queue's
    // mutex only.
    size_t m_waiting = 0;

private:
    ~CSyncHandle();

    // Cleared on the delivering thread, read there: components are created and destroyed
    // under the GUI lock that delivery runs under.
    std::atomic<CInstSync*> m_owner;
    std::atomic<int32_t> m_refCount{1};
};
