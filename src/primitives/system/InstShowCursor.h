#pragma once
// Hides and shows the mouse cursor, and can put it back where it was hidden. The cursor's
// visibility is one process-wide flag shared by every such component: the display counter
// moves only when the flag changes. The GUI thread owns the cursor, the flag and the saved
// position: a trigger of a thread that does not hold the GUI lock reaches them at the
// component's next tick, so the audio mutex a trigger may hold is never held while the window
// system's lock is taken.

#include "engine/InstAudioDeferred.h"
#include "platform/ui/WindowTypes.h"

class CInstShowCursor final : public CInstAudioDeferred
{
public:
    static constexpr int16_t kTypeId = 329;
    // Sets the process-wide flag to shown.
    CInstShowCursor(CInstCustom* parent, platform::PointF position);

    // A trigger of input 0 shows the cursor for true (and for an unlinked input) and hides it
    // for false, saving its position first when input 1 is true. From a thread that does not
    // hold the GUI lock, at the next tick.
    void L2R_TriggerId(int32_t passId, int index) override;

    static bool IsCursorShown();

    platform::WindowPoint m_savedPosition{0, 0};
    bool m_restoreOnShow = false;
};
