#pragma once
// The goal progress component: reports the engine's teaching goals, how many there are and
// how many are achieved on its Int outputs 0 and 1, and one line per goal on its String
// output 2. A trigger at its input resets every goal. The engine keeps one goal progress
// component, the one registered last, and tells it whenever the goals change.

#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "graph/TeachingGoal.h"

#include <array>
#include <string>

constexpr int16_t kTypeIdGoalProgress = 1072;

class CInstGoalProgress : public CInst, public IGoalProgress
{
public:
    // Joins the module's attach list and registers with the engine when it has one.
    CInstGoalProgress(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // Leaves the module's attach list and makes the engine forget the component, so that
    // neither the module nor a goal removed later (while the schematic is taken down) reaches
    // a deleted component.
    ~CInstGoalProgress() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;

    // Recounts the engine's goals and triggers the outputs with one pass id.
    void Update() override;
    // Clears every goal's achieved flag, recounts and triggers the outputs.
    void Reset();

    void L2R_TriggerId(int32_t passId, int index) override;
    // Output 0: the goal count, output 1: the achieved count, as of the last update. A paint
    // is answered its copy, as for the text.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // The goals' lines joined by CR LF, made afresh; empty without an engine.
    std::string R2L_GetString(int32_t passId, int index) override;

private:
    void TriggerOutputs();
    std::string GoalsText();

    // Changed by updates under the audio mutex.
    int32_t m_goalCount = 0;
    int32_t m_achievedCount = 0;
    CPaintKept<std::array<int32_t, 2>> m_paintedCounts;
    CPaintKept<std::string> m_paintedText;
};
