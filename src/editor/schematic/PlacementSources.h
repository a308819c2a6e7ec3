#pragma once
// What the canvas places besides plain components: entries of the module library and items of
// the toolbox. The library and the toolbox implement these; the canvas only places.

#include "platform/draw/Geometry.h"

#include <cstdint>

class CInst;
class CInstCustom;

class ILibraryModuleEntry
{
public:
    virtual ~ILibraryModuleEntry() = default;
    // A new instance of the entry in the module at a point in content pixels at the zoom;
    // null when it cannot be made.
    virtual CInst* CreateInstance(CInstCustom* module, platform::PointF point, float zoom) = 0;
};

class IToolboxEntry
{
public:
    virtual ~IToolboxEntry() = default;
    // The library entry the item stands for; null for an item of a component type.
    virtual ILibraryModuleEntry* GetLibraryModule() = 0;
    virtual int16_t GetTypeId() = 0;
    // Gives a new SDK module component (type 700) the description the item carries.
    virtual void InitialiseSdkComponent(CInst* component) = 0;
};
