/*
 * Stamps each event with a counted handle that stands for the component, then puts the event on
 * the process's queue.
 */
#include "primitives/system/InstSync.h"

#include "primitives/system/SyncEvent.h"
#include "primitives/system/SyncEventQueue.h"
#include "primitives/system/SyncHandle.h"

CInstSync::CInstSync(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position), m_syncHandle(new CSyncHandle(this))
{
}

CInstSync::~CInstSync()
{
    // The owner is cleared before the reference goes, because events still queued may keep the
    // handle alive past this destructor.
    m_syncHandle->DetachOwner();
    m_syncHandle->Release();
}

void CInstSync::PostSyncEvent(std::unique_ptr<SyncEvent> event)
{
    PostSyncEvent(*m_syncHandle, std::move(event));
}

void CInstSync::PostSyncEvent(CSyncHandle& handle, std::unique_ptr<SyncEvent> event)
{
    if (!event)
        return;
    event->m_handle = handle.AddRef();
    CSyncEventQueue::Get().Post(std::move(event));
}

void CInstSync::OnSyncEvent(SyncEvent&) {}
