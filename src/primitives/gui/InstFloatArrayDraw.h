#pragma once
// A float array drawn by strokes: while input 3 (pressed) is true, each apply trigger
// (input 4) writes the value of input 2 at the index of input 1 and fills the elements passed
// over since the previous apply by a straight line, so that a drag across a display draws a
// curve. Input 0 sets the length, input 5 replaces the contents; the array is saved.
//
// The audio thread may read the array while a stroke of the GUI thread changes it: triggers
// change it, and requests read it, under the audio mutex.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

class CInstFloatArrayDraw final : public CInst
{
public:
    static constexpr int16_t kTypeId = 613;
    CInstFloatArrayDraw(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;

    FloatArray m_array;
    // The array answered to threads other than the audio thread (RequestLock.h).
    CThreadAnswers<FloatArray> m_answers;
    // The stroke: not saved.
    int32_t m_previousIndex = 0;
    float m_previousValue = 0;
    bool m_previousPressed = false;
    bool m_drawing = false;

private:
    // Each answers whether the array changed so that output 0 fires.
    bool ResizeArray(int32_t passId);
    bool Apply(int32_t passId);
    void Replace(int32_t passId);
};
