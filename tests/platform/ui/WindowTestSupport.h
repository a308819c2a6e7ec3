/*
 * Supplies a window that logs what its handlers receive, and a fixture that runs the GUI loop on a
 * clock moved by hand. The window's overrides turn events into entries of id, value and point,
 * which tests read back by id or as a sequence; timers and paints are kept apart from that log.
 * Public switches let a test choose how the window answers presses, wheel steps and cursor
 * requests. The fixture empties the shared window system around each test, and queued work runs
 * when the test pumps or advances the clock.
 */
#pragma once
// A window that records the messages it handles, and a fixture that runs the window layer
// offscreen in manual GUI mode on a test clock.

#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsupport
{

// What value and point hold depends on the message: flags and position for the mouse, key code and
// then repeat count with flags for keys.
struct RecordedMessage
{
    uint32_t message;
    uint32_t value;
    platform::WindowPoint point;
};

class RecordingWindow : public platform::Window
{
public:
    std::vector<RecordedMessage> messages;
    std::vector<uint32_t> timers;
    int paints = 0;
    uint32_t fill = 0xFF204080;
    bool captureOnPress = false;
    bool handleWheel = true;
    // With 0 the base class chooses the cursor.
    uint32_t cursor = 0;

    // The messages of one id.
    std::vector<RecordedMessage> Of(uint32_t message) const
    {
        std::vector<RecordedMessage> result;
        for (const RecordedMessage& m : messages)
            if (m.message == message)
                result.push_back(m);
        return result;
    }
    // Leaves out cursor requests, which come along with mouse moves and would clutter the expected
    // sequences; Of still finds them.
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const RecordedMessage& m : messages)
            if (m.message != platform::kWmSetCursor)
                ids.push_back(m.message);
        return ids;
    }

protected:
    void Record(uint32_t message, uint32_t value, platform::WindowPoint point = {})
    {
        messages.push_back({message, value, point});
    }
    // Fills the whole window whatever area is asked for, so a test can tell from the pixels that
    // painting was limited to the marked part.
    void OnPaint(platform::Graphics& graphics, const platform::WindowRect&) override
    {
        ++paints;
        platform::SolidBrush brush{platform::Color(fill)};
        graphics.FillRectangle(&brush, 0.0f, 0.0f, float(GetRect().Width()),
                               float(GetRect().Height()));
    }
    void OnTimer(uint32_t id) override { timers.push_back(id); }
    void OnMouseMove(uint32_t flags, platform::WindowPoint point) override
    {
        Record(platform::kWmMouseMove, flags, point);
    }
    void OnLButtonDown(uint32_t flags, platform::WindowPoint point) override
    {
        Record(platform::kWmLButtonDown, flags, point);
        if (captureOnPress)
            SetCapture();
    }
    void OnLButtonUp(uint32_t flags, platform::WindowPoint point) override
    {
        Record(platform::kWmLButtonUp, flags, point);
        // Comes after the release is recorded, so the capture change appears behind it in the log.
        if (captureOnPress)
            ReleaseCapture();
    }
    void OnLButtonDblClk(uint32_t flags, platform::WindowPoint point) override
    {
        Record(platform::kWmLButtonDblClk, flags, point);
    }
    void OnRButtonDown(uint32_t flags, platform::WindowPoint point) override
    {
        Record(platform::kWmRButtonDown, flags, point);
    }
    bool OnMouseWheel(uint32_t, int32_t delta, platform::WindowPoint point) override
    {
        // A refused wheel step is not recorded, so the log shows which window took it.
        if (!handleWheel)
            return false;
        // A delta of -120 is stored as 4294967176; readers cast it back.
        Record(platform::kWmMouseWheel, uint32_t(delta), point);
        return true;
    }
    void OnMouseLeave() override { Record(platform::kWmMouseLeave, 0); }
    void OnCaptureChanged(platform::WindowHandle next) override
    {
        Record(platform::kWmCaptureChanged, uint32_t(next));
    }
    void OnSetFocus(platform::WindowHandle) override { Record(platform::kWmSetFocus, 0); }
    void OnKillFocus(platform::WindowHandle) override { Record(platform::kWmKillFocus, 0); }
    void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override
    {
        Record(platform::kWmKeyDown, key, {int32_t(repeat), int32_t(flags)});
    }
    void OnKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) override
    {
        Record(platform::kWmKeyUp, key, {int32_t(repeat), int32_t(flags)});
    }
    void OnChar(uint32_t character, uint32_t, uint32_t) override
    {
        Record(platform::kWmChar, character);
    }
    bool OnSetCursor(platform::WindowHandle over) override
    {
        Record(platform::kWmSetCursor, uint32_t(over));
        if (cursor == 0)
            return Window::OnSetCursor(over);
        platform::WindowSystem::Get().SetCursor(cursor);
        return true;
    }
    // Recorded as the command id with the notification code in the high word.
    bool OnCommand(uint32_t id, uint32_t code) override
    {
        // Id 5 with code 2 is stored as 0x20005.
        Record(platform::kWmCommand, id | (code << 16));
        return true;
    }
    // Receives messages without a handler of their own, such as those from kWmUser on, and keeps
    // the low 32 bits of the first parameter.
    intptr_t OnMessage(uint32_t message, uint64_t wParam, int64_t) override
    {
        Record(message, uint32_t(wParam));
        return 0;
    }
};

// Manual GUI loop on a test clock, an empty window system before and after.
class WindowLayerTest : public ::testing::Test
{
protected:
    // The scope is in place before the reset runs, so the reset already happens in manual mode.
    WindowLayerTest() : m_scope(m_clock) { platform::WindowSystem::Get().Reset(); }
    ~WindowLayerTest() override
    {
        platform::WindowSystem::Get().Reset();
        // Pumps until nothing is left, so work still queued after the reset cannot run in the next
        // test. The manual scope is still alive here.
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }

    platform::WindowSystem& System() { return platform::WindowSystem::Get(); }
    void Pump() { platform::GuiThread::Get().Pump(); }
    // Moves the clock in steps of a millisecond, pumping after each.
    void Advance(uint32_t milliseconds)
    {
        // Small steps let timers due at different times fire in separate pumps, in the order of
        // their times.
        for (uint32_t i = 0; i < milliseconds; ++i)
        {
            m_clock.Advance(1);
            Pump();
        }
    }

    // Must stay declared before the scope, which is built from it and has to be destroyed first.
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope;
};

} // namespace testsupport
