#pragma once
// The base of the unary polymorphic maths components (one input, one output: sine, logarithm,
// reciprocal, conversions ...). It answers the output's value requests for whatever type the
// output has, pulls the input with the matching getter and hands each value to the compute
// operation of that type; arrays are worked element by element, and an array or area result
// is computed once per pass id, under the audio mutex (a paint into a cache of its own).

#include "graph/InstAllBase.h"
#include "graph/RequestCache.h"

class CInstAllMaths2 : public CInstAllBase
{
public:
    CInstAllMaths2(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstAllMaths2() override;

    // Both connectors may be retyped by the user.
    bool CanChangeOutputType(int index) override;
    bool CanChangeInputType(int index) override;
    // Each request answers only while the output has the type it serves (Int, Float, String,
    // Point, Area and the four array types); otherwise the default answer.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    // The area and arrays live in the cache until a request of another pass or kind.
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    // A trigger at the input triggers output 0 with the same pass id.
    void L2R_TriggerId(int32_t passId, int index) override;

    // Called once before each computation.
    virtual void PrepareCompute();
    virtual float ComputeFloat(float value);
    // By default through ComputeFloat, truncated toward zero.
    virtual int32_t ComputeInt(int32_t value);
    virtual std::string ComputeString(const std::string& value);
    // By default ComputeFloat of each coordinate.
    virtual platform::PointF ComputePoint(platform::PointF value);
    // By default ComputeFloat of left, top, width and height.
    virtual platform::RectF ComputeArea(const platform::RectF& value);

    CRequestCache m_cache;

private:
    CConnectorIn* Operand() { return GetInput(0); }
    // The input's array (empty when it gives none) computed element by element into the
    // cache, once per pass.
    template <typename Element, typename Ask, typename Compute>
    std::vector<Element>* ComputeArray(int32_t passId, Ask ask, Compute compute);
};
