#pragma once
// The measures of the bitmap on input 0: its area in pixels (CInstBitmapArea) or its width
// and height (CInstBitmapSize). Triggers pass straight through.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

class CInstBitmapArea : public CInst
{
public:
    static constexpr int16_t kTypeId = 399;
    CInstBitmapArea(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapArea(CInstCustom* parent, platform::PointF position)
        : CInstBitmapArea(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // (0, 0, width, height); none without a bitmap.
    platform::RectF* R2L_GetArea(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    // The area answered to each requesting thread, kept until it asks again.
    CThreadAnswers<platform::RectF> m_areas;
};

class CInstBitmapSize : public CInst
{
public:
    static constexpr int16_t kTypeId = 226;
    CInstBitmapSize(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapSize(CInstCustom* parent, platform::PointF position)
        : CInstBitmapSize(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Output 0 the width, output 1 the height; 0 without a bitmap.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};
