#pragma once
// Drags: a left press in the area in front starts one and takes the mouse capture, captured
// moves follow it, the captured release ends it. The drag gives its start, current and end
// points; the accumulator turns the drag into a two-dimensional value in [0, 1] x [0, 1].

#include "graph/Inst.h"
#include "platform/ui/WindowTypes.h"
#include "primitives/gui/draw/MouseTarget.h"

// What both drags share: the capture taken and given back, the cursor named by input 1, the
// screen cursor put back at the end when input 2 is true.
class CInstMouseDragBase : public CInst
{
public:
    CInstMouseDragBase(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstMouseDragBase() override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    // While dragging with a cursor of its own: that cursor and no hint.
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;

    bool m_dragging = false;
    CMouseTarget m_target;

protected:
    void BeginDrag(int32_t passId);
    void EndDrag(int32_t passId);

    platform::WindowPoint m_screenStart;
};

class CInstMouseDrag final : public CInstMouseDragBase
{
public:
    static constexpr int16_t kTypeId = 396;
    CInstMouseDrag(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;

    platform::PointF m_start{};
    platform::PointF m_current{};
    platform::PointF m_end{};
};

// Adds gain (input 3; 0.05 each way when unlinked) times the distance dragged to the value;
// a trigger at input 4 sets the value while not dragging. The value is saved.
class CInstMouseDragAccu final : public CInstMouseDragBase
{
public:
    static constexpr int16_t kTypeId = 397;
    CInstMouseDragAccu(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;

    platform::PointF m_value{};
    platform::PointF m_startValue{};
    platform::PointF m_endValue{};

private:
    platform::PointF Gain(int32_t passId);

    platform::PointF m_gain{};
    platform::PointF m_referenceValue{};
    platform::PointF m_referencePosition{};
    // Where the screen cursor may go before a hidden cursor is put back.
    platform::WindowRect m_screenLimits;
};
