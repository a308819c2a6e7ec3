#pragma once
// The base of components that receive values from other threads: device reader threads,
// callbacks of vendor libraries, socket threads. Such a thread wraps a value in a sync event
// and posts it through the component; the process's sync event queue hands it to the
// component's OnSyncEvent on the GUI thread. A component deleted while its events wait gets
// none of them.

#include "graph/Inst.h"

#include <memory>

class CSyncHandle;
class SyncEvent;

class CInstSync : public CInst
{
public:
    CInstSync(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // Clears the handle's owner and releases the component's reference.
    ~CInstSync() override;

    // Any thread: the event takes a reference on the handle and joins the queue's tail.
    void PostSyncEvent(std::unique_ptr<SyncEvent> event);
    // Any thread: the same through a handle the caller holds a reference on, for a thread that
    // may outlive the component (its events then reach nobody).
    static void PostSyncEvent(CSyncHandle& handle, std::unique_ptr<SyncEvent> event);
    // On the GUI thread: one delivered event, which the queue deletes when the call returns
    // (a handler keeps what it needs by moving it out). Nothing by default.
    virtual void OnSyncEvent(SyncEvent& event);

    CSyncHandle* const m_syncHandle;
};
