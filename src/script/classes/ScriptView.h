#pragma once
// The script class View: the drawing state of one draw call of a script component, through
// which the script draws shapes, curves, paths, text and bitmaps in grid units on the surface
// of the call. A View object draws only during the call it was made for; kept longer it
// answers its sizes and draws nothing.

#include "platform/draw/Region.h"
#include "script/RubyThreadEvent.h"

#include <functional>
#include <memory>
#include <mutex>

namespace platform
{
class Graphics;
}

// The surface of one draw call, shared by the thread that asked for the drawing and the
// interpreter thread. The asking thread withdraws it once it stops waiting, after which its
// graphics may go at any time: a draw it gave up on (its wait ran out) runs on and paints
// nothing.
class CScriptDrawSurface
{
public:
    explicit CScriptDrawSurface(platform::Graphics* graphics) : m_graphics(graphics) {}
    // Asking thread: when this returns no drawing is under way and none comes.
    void Withdraw()
    {
        std::lock_guard lock(m_lock);
        m_graphics = nullptr;
    }
    bool IsWithdrawn()
    {
        std::lock_guard lock(m_lock);
        return m_graphics == nullptr;
    }
    // Runs the work with the graphics unless the surface was withdrawn; true when it ran. The
    // work calls no script code (nothing raised may cross the held lock).
    template <typename Work> bool Use(Work&& work)
    {
        std::lock_guard lock(m_lock);
        if (m_graphics == nullptr)
            return false;
        work(*m_graphics);
        return true;
    }

private:
    std::mutex m_lock;
    platform::Graphics* m_graphics;
};

// The record behind a View object.
struct CScriptViewData
{
    // Null once the draw call has ended.
    std::shared_ptr<CScriptDrawSurface> surface;
    float zoom = 8;    // pixels per grid unit
    float offsetX = 0; // the pixel offset of the view on the surface
    float offsetY = 0;
    float width = 0; // the view's size in grid units
    float height = 0;
    const platform::Region* savedClip = nullptr; // the clip when the call began
};

// Where a view lies on the surface of a draw call.
struct CScriptViewPlacement
{
    float zoom = 8;
    float offsetX = 0;
    float offsetY = 0;
    float width = 0;
    float height = 0;
};

// Runs draw with a new View object over the surface: the world is moved so that (0, 0) is the
// view's top-left corner, and afterwards the clip, the transform, the smoothing mode and the
// text rendering hint are set back (unless the surface was withdrawn) and the View object stops
// drawing. What draw raises is caught; the answer is the interpreter's protect state (0 when
// nothing was raised). Interpreter thread.
int RunScriptViewDraw(const std::shared_ptr<CScriptDrawSurface>& surface,
                      const CScriptViewPlacement& placement,
                      const std::function<void(ScriptValue view)>& draw);
// The same over graphics that outlive the call.
int RunScriptViewDraw(platform::Graphics& graphics, const CScriptViewPlacement& placement,
                      const std::function<void(ScriptValue view)>& draw);

// The record of a View object whose draw call is running; null after the call. Raises the
// interpreter's type error for any other value. Interpreter thread.
CScriptViewData* GetActiveScriptView(ScriptValue view);
// Runs the work with the graphics of the view's draw call while its surface is not withdrawn;
// true when it ran. The work calls no script code.
template <typename Work> bool DrawOnView(const CScriptViewData& view, Work&& work)
{
    return view.surface && view.surface->Use(std::forward<Work>(work));
}
// The methods of the View class that draw and measure text and draw bitmaps.
void DefineScriptViewTextMethods(ScriptValue viewClass);
