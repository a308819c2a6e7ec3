#pragma once
// What the editor's side windows (the side panels, the toolbox list) do when their content
// changes under the pointer: the hover is found again, and the tip and the status texts of
// what was under the pointer go.

namespace platform
{
class Window;
}
class CToolTip;

// Sends the window a mouse move at the cursor with the Ctrl and Shift states, so that hover
// effects follow a change of the content.
void RefreshHoverAtCursor(platform::Window& window);
// Hides the window's tip, posts two empty status texts and refreshes the hover.
void ClearHoverInfo(platform::Window& window, CToolTip& toolTip);
