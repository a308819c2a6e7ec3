#pragma once
// Body of a component of the standard look.

#include "editor/support/GOPrimitiveElement.h"

class CGOStdPrimitiveBackground : public CGOPrimitiveBackground
{
public:
    static constexpr int kKind = 2001;

    explicit CGOStdPrimitiveBackground(const platform::RectF& rect) { m_rect = rect; }
    int GetKind() const override { return kKind; }

    // When set, the body outline is stroked after the fill.
    void SetOutlineMark(bool mark) { m_outlineMark = mark; }
    bool HasOutlineMark() const { return m_outlineMark; }

private:
    bool m_outlineMark = false;
};
