/*
 * Deleting an event, delivered or not, gives up its handle reference.
 */
#include "primitives/system/SyncEvent.h"

#include "primitives/system/SyncHandle.h"

SyncEvent::~SyncEvent()
{
    // Null if never posted.
    if (m_handle != nullptr)
        m_handle->Release();
}
