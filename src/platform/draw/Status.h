#pragma once
// Results of the 2-D drawing API. Drawing objects never throw: each call answers a status and
// an object keeps the last failure it met until it is asked for it.

#include <cstdint>

namespace platform
{

enum Status : int32_t
{
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
};

// The last failure of a drawing object. A call that succeeds leaves the kept status alone;
// asking for it answers it and sets it back to Ok.
class StatusHolder
{
public:
    Status GetLastStatus() const
    {
        Status status = m_lastStatus;
        m_lastStatus = Ok;
        return status;
    }

protected:
    Status SetStatus(Status status) const
    {
        if (status != Ok)
            m_lastStatus = status;
        return status;
    }

private:
    mutable Status m_lastStatus = Ok;
};

} // namespace platform
