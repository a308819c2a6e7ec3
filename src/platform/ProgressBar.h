#pragma once
// A progress-bar control as long operations drive it. The user-interface back end gives its
// real control; without a display the null bar takes the calls and shows nothing.

#include <cstdint>

namespace platform
{

class IProgressBar
{
public:
    virtual ~IProgressBar() = default;
    // The range the bar spans, both ends included.
    virtual void SetRange32(int32_t lower, int32_t upper) = 0;
    virtual void SetPos(int32_t position) = 0;
};

class NullProgressBar final : public IProgressBar
{
public:
    void SetRange32(int32_t, int32_t) override {}
    void SetPos(int32_t) override {}
};

// The one null bar of the process.
IProgressBar& GetNullProgressBar();

} // namespace platform
