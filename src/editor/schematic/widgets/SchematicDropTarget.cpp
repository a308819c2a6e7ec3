/*
 * Passes each drag event to the schematic window and returns the window's answer, keeping the key
 * state, point and effect of the last forwarded drag-over as the cache that OnDragOver consults.
 */
#include "editor/schematic/widgets/SchematicDropTarget.h"

#include "editor/schematic/SchematicWnd.h"

uint32_t CSchematicDropTarget::OnDragEnter(const platform::DragData& data, uint32_t keyState,
                                           platform::WindowPoint point)
{
    // Without this reset, a first drag-over at the point where an earlier drag ended would get
    // that drag's effect back.
    m_lastKeyState = 0;
    m_lastPoint = {-999, -999};
    m_lastEffect = platform::kDropEffectNone;
    return m_window.OnDataDragEnter(data, keyState, point);
}

uint32_t CSchematicDropTarget::OnDragOver(const platform::DragData& data, uint32_t keyState,
                                          platform::WindowPoint point)
{
    if (keyState == m_lastKeyState && point == m_lastPoint)
        return m_lastEffect;
    m_lastEffect = m_window.OnDataDragOver(data, keyState, point);
    m_lastKeyState = keyState;
    m_lastPoint = point;
    return m_lastEffect;
}

void CSchematicDropTarget::OnDragLeave()
{
    m_window.OnDataDragLeave();
}

bool CSchematicDropTarget::OnDrop(const platform::DragData& data, uint32_t effect,
                                  platform::WindowPoint point)
{
    return m_window.OnDataDrop(data, effect, point);
}
