#pragma once
// Waiting in a test for a state another thread brings about.

#include <chrono>
#include <functional>
#include <thread>

// Tries until the condition holds, for a minute at most.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
