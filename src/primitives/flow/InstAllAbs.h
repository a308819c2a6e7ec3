#pragma once
// The absolute value of a number, a point (each coordinate) or an array of them. It answers
// its pulls itself: an array result is built under the audio mutex once per pass id (a paint
// builds into a cache of its own), and a trigger passes on once per pass id.

#include "graph/InstAllBase.h"
#include "graph/RequestCache.h"
#include "primitives/flow/MathsMember.h"

class CInstAllAbs final : public CMathsMember<CInstAllAbs, CInstAllBase>
{
public:
    static const MathsMember kMember;
    using CMathsMember::CMathsMember;

    bool CanChangeOutputType(int index) override;
    bool CanChangeInputType(int index) override;
    // Each answers only while output 0 has its type. The most negative integer stays itself.
    float R2L_GetFloat(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    platform::PointF R2L_GetPoint(int32_t passId, int index) override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    PointArray* R2L_GetPointArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    CRequestCache m_cache;
    int32_t m_lastTriggerPassId = -1;

private:
    // The input's array mapped element by element into the cache, once per pass.
    template <typename Element, typename Ask, typename Map>
    std::vector<Element>* MapArray(int32_t passId, Ask ask, Map map);
};
