#pragma once
// Properties of a view as values (its area, its width and height) and the component that
// resizes the module panel hosting the view.

#include "engine/GuiThreadHandOver.h"
#include "graph/RequestLock.h"
#include "primitives/gui/InstViewBase.h"

// The view's area as (0, 0, width, height); fires when the view area changes.
class CInstViewArea final : public CInst
{
public:
    static constexpr int16_t kTypeId = 420;
    CInstViewArea(CInstCustom* parent, platform::PointF position);
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    void L2R_ViewAreaChanged(int32_t passId, int index) override;

    // The area answered to each requesting thread, kept until it asks again.
    CThreadAnswers<platform::RectF> m_areas;
};

// The view's width (output 0) and height (output 1); fires both when the view area changes.
class CInstViewSize final : public CInst
{
public:
    static constexpr int16_t kTypeId = 421;
    CInstViewSize(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_ViewAreaChanged(int32_t passId, int index) override;
};

// At a trigger of input 3, gives the module panel hosting the view the width and height of
// inputs 1 and 2 and repaints around it.
class CInstViewResize final : public CInstViewBase
{
public:
    static constexpr int16_t kTypeId = 12;
    CInstViewResize(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    bool IsInputLinked(int index) override;
    // The panel's size is the GUI thread's: a trigger of another thread resizes it there.
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    CGuiThreadHandOver m_handOver;
};
