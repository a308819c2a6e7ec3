#pragma once
// Areas (x, y, width, height in a view's grid units) built from numbers and points, taken
// apart, and united. Each computes on every pull; the components that answer an area keep it
// for the requesting thread until that thread pulls again. None stores anything of its own,
// except the union's connector types.

#include "graph/InstAllBase.h"
#include "graph/RequestLock.h"

// (x, y, width, height) from four Floats.
class CInstAreaFromFloat final : public CInst
{
public:
    static constexpr int16_t kTypeId = 54;
    CInstAreaFromFloat(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    CThreadAnswers<platform::RectF> m_areas;
};

// Outputs x, y, width, height of the area; 0 without one.
class CInstAreaToFloat final : public CInst
{
public:
    static constexpr int16_t kTypeId = 130;
    CInstAreaToFloat(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// The area between two corner points, normalised.
class CInstAreaFromPoints final : public CInst
{
public:
    static constexpr int16_t kTypeId = 631;
    CInstAreaFromPoints(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    CThreadAnswers<platform::RectF> m_areas;
};

// The top-left and bottom-right corners of the normalised area; (0, 0) without one.
class CInstAreaToPoints final : public CInst
{
public:
    static constexpr int16_t kTypeId = 630;
    CInstAreaToPoints(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// An area centred on a point; with one size linked the area is a square.
class CInstAreaAroundPoint final : public CInst
{
public:
    static constexpr int16_t kTypeId = 643;
    CInstAreaAroundPoint(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    CThreadAnswers<platform::RectF> m_areas;
};

// The centre of the area; (0, 0) without one.
class CInstAreaCenterPoint final : public CInst
{
public:
    static constexpr int16_t kTypeId = 632;
    CInstAreaCenterPoint(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// The smallest area holding what both inputs give: an area, a point (as an empty area at it)
// or the bounds of a point array; none when neither gives anything.
class CInstAreaUnion final : public CInstAllBase
{
public:
    static constexpr int16_t kTypeId = 133;
    // Streams from this version on hold the connector types.
    static constexpr int kFirstTypesVersion = 169;
    CInstAreaUnion(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    const TypeTable& BuildTypeTable() override;
    void OnTypesChanged(int32_t passId) override;
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    CThreadAnswers<platform::RectF> m_areas;

private:
    // What the input contributes by its current type; false for nothing.
    bool ReadContribution(int index, int32_t passId, platform::RectF& rect);
};
