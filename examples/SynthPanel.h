#pragma once
// The synthesizer demo's front panel, made of the system's own components as a user would
// wire them in the root module: a module panel GUI, a background colour, and for each host
// parameter a rotary control in a cell of its own: the parameter's name above, a dial (a
// full track pie under a value pie that sweeps with the value), the value as text below. A
// mouse area over the dial feeds a drag accumulator whose vertical value sets the preset
// (which tells the host); the preset's value sets the accumulator back, reformats the text,
// and asks the panel to redraw, so the control follows the host.

#include "platform/draw/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CInst;
class SchematicBuilder;

// Where everything lies, in grid units of the panel (the root module's front panel starts at
// its origin), and the zoom the demo is saved at.
struct SynthPanelLayout
{
    static constexpr float kZoom = 10.0f;
    static constexpr float kCellWidth = 10.0f;
    static constexpr float kHeight = 11.0f;
    // Within a cell.
    static constexpr platform::RectF kName{0.0f, 0.5f, 10.0f, 2.0f};
    static constexpr platform::RectF kDial{2.5f, 3.0f, 5.0f, 5.0f};
    static constexpr platform::RectF kValue{0.0f, 8.5f, 10.0f, 2.0f};
    // The dial's sweep: from its start (degrees clockwise from the right) over the whole
    // range.
    static constexpr float kStartAngle = 135.0f;
    static constexpr float kSweep = 270.0f;
    // Value change per grid unit dragged; upwards raises the value.
    static constexpr float kDragGain = -0.05f;
    static constexpr uint32_t kBackground = 0xFF202428;
    static constexpr uint32_t kTrack = 0xFF505860;
    static constexpr uint32_t kValueColour = 0xFFE08020;
    static constexpr uint32_t kText = 0xFFE8E8E8;

    // The panel's size for a number of controls.
    static platform::RectF PanelArea(size_t controls)
    {
        return {0.0f, 0.0f, kCellWidth * float(controls), kHeight};
    }
    // An area of a cell moved to the cell of the control.
    static platform::RectF InCell(const platform::RectF& area, size_t control)
    {
        return {area.X + kCellWidth * float(control), area.Y, area.Width, area.Height};
    }
};

// Adds the front panel to the schematic's root module, one control per preset; the name of
// each comes from the String edit linked to the preset's name input.
void AddSynthPanel(SchematicBuilder& schematic, const std::vector<CInst*>& presets);
