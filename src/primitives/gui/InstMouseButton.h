#pragma once
// Consumers of mouse events that keep one value: the position of a button event, of a move,
// the wheel notches; and the cursor and hint shown over an area.

#include "graph/Inst.h"
#include "primitives/gui/draw/MouseTarget.h"

// Ids 634 to 639: the left press, left release, left double click, right press, right
// release and right double click; an event of its kind stores the position, fires output 0
// and is claimed.
class CInstMouseButton final : public CInst
{
public:
    CInstMouseButton(int16_t typeId, CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;

    platform::PointF m_point{};

private:
    int32_t m_kind;
};

// The position of every move on a view; the moves are not claimed.
class CInstViewMouseMove final : public CInst
{
public:
    static constexpr int16_t kTypeId = 395;
    CInstViewMouseMove(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;

    platform::PointF m_point{};
};

// The notches of the last wheel turn, as a float or truncated to an integer.
class CInstMouseWheel final : public CInst
{
public:
    static constexpr int16_t kTypeId = 1111;
    CInstMouseWheel(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

    float m_notches = 0;
};

// The cursor named by input 1 and the hint of input 2 (backslash-n breaks lines), for the
// position question of the area in front of it.
class CInstMouseInfo final : public CInst
{
public:
    static constexpr int16_t kTypeId = 393;
    CInstMouseInfo(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    CMouseTarget* L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                           int index) override;

    CMouseTarget m_target;
};
