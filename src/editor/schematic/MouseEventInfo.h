#pragma once
// The mouse event record that the schematic window hands to components, and that links,
// module panels and view components route by its kind.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

// Event kinds.
enum MouseEventKind : int32_t
{
    kMouseLeftDown = 0,
    kMouseLeftUp = 1,
    // The left button was released, or the capture lost, while a component held the capture.
    kMouseCaptureEnded = 2,
    kMouseMove = 3,
    // A move while a component holds the capture.
    kMouseCapturedMove = 4,
    kMouseRightDown = 5,
    kMouseRightUp = 6,
    kMouseLeftDoubleClick = 7,
    kMouseRightDoubleClick = 8,
    kMouseWheel = 9,
    kMouseCapturedWheel = 10,
    kMouseDragEnter = 11,
    kMouseDragOver = 12,
    kMouseDrop = 13,
};

class CMouseEventInfo
{
public:
    CMouseEventInfo(int32_t kind, platform::PointF point, float zoom)
        : m_kind(kind), m_point(point), m_zoom(zoom)
    {
    }

    int32_t m_kind;
    // In grid units of the receiving panel.
    platform::PointF m_point;
    // Pixels per grid unit.
    float m_zoom;
    // Wheel notches.
    float m_wheel = 0;
    // Dropped file paths, for the drag-and-drop kinds.
    std::vector<std::string> m_files;
    // Set by a component that used the event.
    bool m_claimed = false;
    // Set by the component that takes the event; relays stop there.
    bool m_handled = false;
    uint8_t m_keyFlags = 0;
};
