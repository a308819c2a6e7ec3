#pragma once
// The GUI lock as the window layer takes it on entry to every call.

#include "platform/sys/GuiThread.h"

#include <mutex>

namespace platform::detail
{

class GuiLock
{
public:
    GuiLock() : m_lock(GuiThread::Get().GetGuiMutex()) {}

private:
    std::lock_guard<RankedMutex> m_lock;
};

} // namespace platform::detail
