#include "platform/sys/NativeThread.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>

namespace platform
{

namespace
{

struct ThreadStart
{
    std::string name;
    std::function<void()> body;
};

void* RunThread(void* argument)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    std::function<void()> body = std::move(start->body);
    start.reset();
    body();
    return nullptr;
}

} // namespace

bool StartDetachedThread(const char* name, size_t stackSize, std::function<void()> body)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool made = false;
    if (pthread_attr_setstacksize(&attributes, stackSize) == 0 &&
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0)
    {
        auto start = std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)});
        pthread_t thread;
        if (pthread_create(&thread, &attributes, RunThread, start.get()) == 0)
        {
            start.release();
            made = true;
        }
    }
    pthread_attr_destroy(&attributes);
    return made;
}

} // namespace platform
