// Components whose work belongs to the GUI thread (programs, the desktop's opener, parses, the
// cursor, a view's own window): triggers of two other threads at once, as the host's
// user-interface thread and a script's thread send them, reach the work only through the GUI
// thread's tick.

#include "support/ComponentFixture.h"
#include "support/ManualGuiLoop.h"
#include "support/ThreadCountingSource.h"

#include "platform/ui/Cursor.h"
#include "primitives/gui/InstViewWindow.h"
#include "primitives/system/InstCustomParser.h"
#include "primitives/system/InstShellExecute.h"
#include "primitives/system/InstShowCursor.h"

namespace
{

class GuiThreadWork : protected ManualGuiLoop, public ComponentFixture
{
protected:
    void TearDown() override { platform::ResetCursorDisplayCount(); }
};

TEST_F(GuiThreadWork, TriggersOfTwoOtherThreadsAtOnceReachTheWorkOnTheGuiThreadAlone)
{
    // The inputs read answer nothing to do: an empty program line and address, an empty text,
    // and a cursor already shown; and a view window to show, which is made then.
    for (const GuiThreadWorkCase& c : {GuiThreadWorkCase{CInstShellExecute::kTypeId, 2, 0},
                                       GuiThreadWorkCase{CInstWebURL::kTypeId, 1, 0},
                                       GuiThreadWorkCase{CInstCustomParser::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstShowCursor::kTypeId, 0, 0},
                                       GuiThreadWorkCase{CInstViewWindow::kTypeId, 0, 0}})
        ExpectWorkOnTheGuiThreadAlone(*this, schematic, c,
                                      [](ThreadCountingSource& source) { source.boolean = true; });
}

} // namespace
