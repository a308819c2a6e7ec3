#pragma once
// A signal that tells a thread waiting on a device to stop: a descriptor that becomes readable
// once set, so that the thread waits on its device and on the signal in one call.

namespace platform
{

class StopSignal
{
public:
    // Throws std::system_error when no descriptor can be made.
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Any thread: wakes every wait on the descriptor, now and later.
    void Set();
    bool IsSet() const;
    // Waits until the signal is set or the time has passed; answers whether it is set.
    bool WaitFor(int milliseconds) const;
    // Readable while the signal is set.
    int GetDescriptor() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace platform
