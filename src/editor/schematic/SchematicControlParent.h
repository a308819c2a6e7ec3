#pragma once
// The part of the schematic window at which native controls (in-place edits, web views) are
// placed over a module panel's preview.

class ISchematicControlParent
{
public:
    virtual ~ISchematicControlParent() = default;
};
