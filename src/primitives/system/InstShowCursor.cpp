/*
 * Compares what a trigger asks for with one flag shared by the process, and calls the platform
 * only where the two differ, so repeating the same request does nothing more. Each branch stores
 * the flag right after its call.
 */
#include "primitives/system/InstShowCursor.h"

#include "graph/ConnectorIn.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/WindowSystem.h"

#include <atomic>

namespace
{

std::atomic<bool>& CursorShownFlag()
{
    // Allocated once and never freed, so the flag can still be read while static objects are
    // destroyed at exit.
    static std::atomic<bool>& shown = *new std::atomic<bool>(true);
    return shown;
}

} // namespace

CInstShowCursor::CInstShowCursor(CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(kTypeId, parent, position)
{
    CursorShownFlag().store(true, std::memory_order_relaxed);
}

bool CInstShowCursor::IsCursorShown()
{
    return CursorShownFlag().load(std::memory_order_relaxed);
}

void CInstShowCursor::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0 || DeferToGuiThread(index))
        return;
    std::atomic<bool>& shown = CursorShownFlag();
    const bool show = GetInput(0)->GetBoolean(passId);
    if (!GetInput(0)->HasLinks() && !shown.load(std::memory_order_relaxed))
    {
        platform::ShowCursor(true);
        shown.store(true, std::memory_order_relaxed);
    }
    else if (show && !shown.load(std::memory_order_relaxed))
    {
        // The position is put back while the cursor is still hidden, so it reappears in its old
        // place and is not seen to jump.
        if (m_restoreOnShow)
            platform::WindowSystem::Get().SetCursorPos(m_savedPosition);
        platform::ShowCursor(true);
        shown.store(true, std::memory_order_relaxed);
        m_restoreOnShow = false;
    }
    else if (!show && shown.load(std::memory_order_relaxed))
    {
        // Input 1 counts at the moment of hiding: changing it while the cursor is hidden does not
        // alter what the next show does.
        m_restoreOnShow = GetInput(1)->GetBoolean(passId);
        if (m_restoreOnShow)
            m_savedPosition = platform::WindowSystem::Get().GetCursorPos();
        platform::ShowCursor(false);
        shown.store(false, std::memory_order_relaxed);
    }
}
