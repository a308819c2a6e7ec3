#pragma once
// The base of the two-input polymorphic maths components (add, subtract, multiply, minimum,
// and, or, shifts ...). It answers the output's value requests for whatever type the output
// has and hands the two operands to the compute operation of that type. Array requests turn
// each input into an array or a scalar of the element type, broadcast a scalar over the other
// input's array and run element by element over the longer array; each compute operation gets
// a flag per operand that is false for an operand taken from past the end of the shorter
// array. An array or area result is computed once per pass id.

#include "graph/InstAllBase.h"
#include "graph/RequestCache.h"

class CInstAllMaths3 : public CInstAllBase
{
public:
    CInstAllMaths3(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstAllMaths3() override;

    // The user may retype the inputs; the output follows them.
    bool CanChangeInputType(int index) override;

    // Each request answers only while the output has the type it serves; otherwise the
    // default answer.
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    // With an Int or Boolean input, ComputeIntString of that number and the other's string.
    std::string R2L_GetString(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    // The Area input (input 0 when it is one, else input 1) with the other as a point or a
    // float.
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    // Computed once per pass id, under the audio mutex (a paint into a cache of its own).
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    // A trigger at any input triggers output 0 with the same pass id.
    void L2R_TriggerId(int32_t passId, int index) override;

    // Called once before each computation.
    virtual void PrepareCompute();
    // a and b: whether the first and the second operand are present.
    virtual std::string ComputeIntString(int32_t number, const std::string& text, bool a, bool b);
    virtual std::string ComputeString(const std::string& first, const std::string& second, bool a,
                                      bool b);
    virtual float ComputeFloat(float first, float second, bool a, bool b);
    // By default each operand as an integer (true: 1, or -1 with m_trueIsAllBits), through
    // ComputeInt, non-zero is true.
    virtual bool ComputeBoolean(bool first, bool second, bool a, bool b);
    // By default through ComputeFloat, truncated toward zero.
    virtual int32_t ComputeInt(int32_t first, int32_t second, bool a, bool b);
    // By default ComputeFloat of the x and of the y coordinates.
    virtual platform::PointF ComputePoint(platform::PointF first, platform::PointF second, bool a,
                                          bool b);
    // By default ComputeFloat of left with x, top with y, width with x and height with y.
    virtual platform::RectF ComputeAreaPoint(const platform::RectF& area, platform::PointF point);
    // By default ComputeFloat of each of the four values with the operand.
    virtual platform::RectF ComputeAreaFloat(const platform::RectF& area, float value);

    CRequestCache m_cache;
    // A true Boolean operand counts as all bits set (-1, or a float with all 32 bits set)
    // instead of 1; set by components that combine bit patterns.
    bool m_trueIsAllBits = false;

private:
    // The input's type; 0 for a missing input.
    int InputType(int index);
    // A Boolean input as 0 or 1 (all bits with m_trueIsAllBits); any other with its getter.
    int32_t ReadInt(int index, int32_t passId);
    float ReadFloat(int index, int32_t passId);
    platform::PointF ReadPoint(int index, int32_t passId);
    std::string ReadString(int index, int32_t passId);
    int32_t BooleanAsInt(bool value) const;
    // A scalar operand of the element type (float, integer or point): a number input read as
    // that type, also a Point input for points; the empty value for any other input.
    template <typename Element> Element ReadScalar(int index, int32_t passId);
    // The Float, Int or Point array result: each input as an array of the element type (a
    // Float or Int array converted, a Point array for points) or as a scalar, combined element
    // by element by compute into the cache, once per pass.
    template <typename Element, typename Compute>
    std::vector<Element>* CombineNumberArrays(int32_t passId, Compute compute);
};
