#pragma once
// The schematic window's drop target: hands the drag events of data dragged in from other
// programs (files, text, pictures) to the window, and answers a drag that stays at one point
// with the same key state from its cache, so the window is asked again only when the mouse
// moves or a key or button changes.

#include "platform/ui/DropTarget.h"

class CSchematicWnd;

class CSchematicDropTarget : public platform::IDropTarget
{
public:
    explicit CSchematicDropTarget(CSchematicWnd& window) : m_window(window) {}

    uint32_t OnDragEnter(const platform::DragData& data, uint32_t keyState,
                         platform::WindowPoint point) override;
    uint32_t OnDragOver(const platform::DragData& data, uint32_t keyState,
                        platform::WindowPoint point) override;
    void OnDragLeave() override;
    bool OnDrop(const platform::DragData& data, uint32_t effect,
                platform::WindowPoint point) override;

private:
    CSchematicWnd& m_window;
    uint32_t m_lastKeyState = 0;
    platform::WindowPoint m_lastPoint{-999, -999};
    uint32_t m_lastEffect = platform::kDropEffectNone;
};
