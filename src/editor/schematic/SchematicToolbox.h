#pragma once
// The toolbox as the schematic window sees it: it attaches to the window, counts the uses of
// the component types placed from it and repaints its item list.

#include <cstdint>

class CSchematicWnd;

class ISchematicToolbox
{
public:
    virtual ~ISchematicToolbox() = default;
    virtual void AttachSchematicWnd(CSchematicWnd* window) = 0;
    // Stamps the time, counts one use and sorts again when the toolbox sorts by use.
    virtual void MarkTypeUsed(int16_t typeId) = 0;
    // Repaints the item list without laying it out again.
    virtual void RedrawList() = 0;
};
