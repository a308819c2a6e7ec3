#pragma once
// Marks the thread that is inside the host's processing call, so that nothing that blocks
// (a message box, a dialog) is shown from it.

namespace platform
{

// Held for the length of one processing call; nests.
class AudioThreadScope
{
public:
    AudioThreadScope();
    ~AudioThreadScope();
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;
};

bool IsAudioThread();

} // namespace platform
