#pragma once
// Points made from and taken into floats, points tested against areas and polygons, point
// arrays made from and taken into float arrays, and one pixel of a bitmap. Each computes
// when pulled, except the array converters and the pixel, which keep what they last built. An
// array converter builds its arrays aside and puts them in place under the audio mutex, which
// its requests take too, so that the audio thread never reads an array another thread's
// trigger is refilling.

#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "platform/draw/Color.h"

// (input 0, input 1).
class CInstPointFromFloat final : public CInst
{
public:
    static constexpr int16_t kTypeId = 389;
    CInstPointFromFloat(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// x on output 0, y on output 1.
class CInstPointToFloat final : public CInst
{
public:
    static constexpr int16_t kTypeId = 390;
    CInstPointToFloat(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// Whether the point lies in the normalised area, all four edges included.
class CInstPointInArea final : public CInst
{
public:
    static constexpr int16_t kTypeId = 633;
    CInstPointInArea(CInstCustom* parent, platform::PointF position);
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// Whether the point lies in the closed polygon (even-odd rule).
class CInstPointInPolygon final : public CInst
{
public:
    static constexpr int16_t kTypeId = 641;
    CInstPointInPolygon(CInstCustom* parent, platform::PointF position);
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};

// (x[i], y[i]) for i below the shorter of the two arrays; rebuilt after a load and on every
// trigger.
class CInstPointArrayFromFloatArray final : public CInst
{
public:
    static constexpr int16_t kTypeId = 242;
    CInstPointArrayFromFloatArray(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void UpdateOutputs() override;

    PointArray m_points;
    CThreadAnswers<PointArray> m_answers;

private:
    void Rebuild(int32_t passId);
};

// The x and the y of every point; rebuilt after a load and on every trigger.
class CInstPointArrayToFloatArray final : public CInst
{
public:
    static constexpr int16_t kTypeId = 285;
    CInstPointArrayToFloatArray(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void UpdateOutputs() override;

    FloatArray m_x;
    FloatArray m_y;
    CThreadAnswers<FloatArray> m_xAnswers;
    CThreadAnswers<FloatArray> m_yAnswers;

private:
    void Rebuild(int32_t passId);
};

// The straight ARGB colour of the pixel at (input 1, input 2), read at a trigger of input 3;
// opaque black outside the picture.
class CInstGetPixel final : public CInst
{
public:
    static constexpr int16_t kTypeId = 375;
    CInstGetPixel(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    platform::Color m_colour{0xFF000000};
};
