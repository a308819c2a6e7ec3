#pragma once
// Reaching the desktop: running programs and opening documents and addresses. No shell ever
// sees the texts: a program line is split into an argument vector as Windows programs split
// their command lines, documents and addresses go to the desktop's opener. Starting a process
// is slow work, done under the GUI lock, with the audio mutex of the pass let go for it: a
// trigger of another thread (the audio thread, the host's user-interface thread holding the
// audio mutex, a script's thread) runs on the GUI thread's next tick instead.

#include "engine/InstAudioDeferred.h"

// Input 0 a program line, "open", or "runas" and a line; input 1 the parameters; a trigger of
// input 2 runs; input 3 true does not wait. Output 0 fires when done, also after a failed start.
class CInstShellExecute final : public CInstAudioDeferred
{
public:
    static constexpr int16_t kTypeId = 286;
    CInstShellExecute(CInstCustom* parent, platform::PointF position);

    // "open" opens the document named by the parameters; "runas..." (elevated rights) has no
    // counterpart here and counts as a failed start; any other line runs the program with the
    // parameters appended, in the folder of the line, and unless input 3 is true waits until
    // it and what it started have closed their output.
    void L2R_TriggerId(int32_t passId, int index) override;
    // Inputs 0, 1 and 3 fire on a changed link while they have links; input 2 never does, so
    // that removing a link never runs the program.
    bool IsInputLinked(int index) override;
};

// Opens the address of input 0 with the desktop's default application on a trigger of input 1.
class CInstWebURL final : public CInstAudioDeferred
{
public:
    static constexpr int16_t kTypeId = 455;
    CInstWebURL(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;
    // No input fires on a changed link.
    bool IsInputLinked(int index) override;
};
