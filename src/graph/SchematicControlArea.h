#pragma once
// Where a native control sits over the schematic window: the component that owns the area,
// a rectangle in the window's client pixels, the scale, and the window that hosts it.

#include "platform/draw/Geometry.h"

class CInst;
class ISchematicControlParent;

class CSchematicControlArea
{
public:
    explicit CSchematicControlArea(CInst* owner) : m_owner(owner) {}
    virtual ~CSchematicControlArea() = default;
    CSchematicControlArea(const CSchematicControlArea&) = delete;
    CSchematicControlArea& operator=(const CSchematicControlArea&) = delete;

    virtual CInst* GetOwner() { return m_owner; }
    virtual void SetRect(const platform::RectF& rect) { m_rect = rect; }
    virtual platform::RectF GetRect() { return m_rect; }
    virtual void SetScale(float scale) { m_scale = scale; }
    virtual float GetScale() { return m_scale; }
    virtual void SetParent(ISchematicControlParent* parent) { m_parent = parent; }
    virtual ISchematicControlParent* GetParent() { return m_parent; }

private:
    CInst* m_owner;
    platform::RectF m_rect;
    float m_scale = 0;
    ISchematicControlParent* m_parent = nullptr;
};
