#pragma once
// A goal of a teaching schematic: achieved the first time anything arrives at its input, with
// the whole seconds since the engine started. The engine lists its goals and the goal-progress
// component counts them; a new label or input type makes the goal open again.

#include "graph/InstAllBase.h"
#include "graph/TeachingGoal.h"

class CInstAllTeachingGoal final : public CInstAllBase, public ITeachingGoal
{
public:
    static constexpr int16_t kTypeId = 1071;

    // Joins the module's attach list and the engine's goals.
    CInstAllTeachingGoal(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstAllTeachingGoal() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Before 152 no base part precedes the goal's own data.
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void SetLabel(const std::string& label) override;
    bool CanChangeInputType(int index) override;
    // The first arrival achieves the goal; nothing leaves the component.
    void L2R_TriggerId(int32_t passId, int index) override;
    const TypeTable& BuildTypeTable() override;
    void OnTypesChanged(int32_t passId) override;

    std::string GetGoalLabel() const override { return GetLabel(); }
    bool IsGoalAchieved() const override { return m_achieved; }
    int32_t GetGoalSeconds() const override { return m_seconds; }
    void ResetGoalAchieved() override { m_achieved = false; }

    bool m_achieved = false;
    int32_t m_seconds = 0;

private:
    void RegisterGoal();
    void UnregisterGoal();
    // Opens an achieved goal again and tells the progress component.
    void Reopen(bool updateAlways);
};
