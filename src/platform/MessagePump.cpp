#include "platform/MessagePump.h"

#include <mutex>
#include <utility>

namespace platform
{
namespace
{

std::mutex& PumpMutex()
{
    static std::mutex mutex;
    return mutex;
}

MessagePump& InstalledPump()
{
    static MessagePump pump;
    return pump;
}

} // namespace

MessagePump SetMessagePump(MessagePump pump)
{
    std::lock_guard<std::mutex> lock(PumpMutex());
    return std::exchange(InstalledPump(), std::move(pump));
}

bool PumpOneMessage(uint32_t maxMessageId)
{
    MessagePump pump;
    {
        std::lock_guard<std::mutex> lock(PumpMutex());
        pump = InstalledPump();
    }
    // The pump runs unlocked: a handled message may well start another long operation.
    return pump ? pump(maxMessageId) : false;
}

} // namespace platform
