// Every harness runs its inputs on one thread with a 512 KiB stack, the smallest a host may
// call the plug-in on, so that input nesting deep enough to exhaust a host thread's stack is a
// finding (the process's main thread has 8 MiB). The link wraps the harness's entry point
// (--wrap=LLVMFuzzerTestOneInput): libFuzzer calls the wrapper, which hands each input to that
// thread and waits. One thread for all inputs keeps the thread that made the process-wide
// state the one that uses it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <pthread.h>

extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

constexpr size_t kHarnessStackBytes = 512 * 1024;

class HarnessThread
{
public:
    HarnessThread()
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, kHarnessStackBytes);
        pthread_t thread;
        if (pthread_create(&thread, &attributes, &HarnessThread::Main, this) != 0)
            std::abort();
        pthread_attr_destroy(&attributes);
        pthread_detach(thread);
    }

    int Run(const uint8_t* data, size_t size)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_data = data;
        m_size = size;
        m_pending = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_pending; });
        return m_result;
    }

private:
    static void* Main(void* self)
    {
        static_cast<HarnessThread*>(self)->Serve();
        return nullptr;
    }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_changed.wait(lock, [this] { return m_pending; });
            lock.unlock();
            const int result = __real_LLVMFuzzerTestOneInput(m_data, m_size);
            lock.lock();
            m_result = result;
            m_pending = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_pending = false;
    int m_result = 0;
};

} // namespace

extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on first use and never destroyed: the thread serves until the process ends.
    static HarnessThread& thread = *new HarnessThread;
    return thread.Run(data, size);
}
