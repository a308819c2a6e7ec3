#pragma once
// Work that an engine runs on the GUI thread, on every tick of its window's timer, until the
// work says that it is finished.

class IGuiJob
{
public:
    virtual ~IGuiJob() = default;
    // Runs one step; true when the job is finished and leaves the list.
    virtual bool Run() = 0;
};
