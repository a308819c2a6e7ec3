#pragma once
// What the engine reads of the teaching goals it lists and of its goal progress component.
// The teaching-goal component implements ITeachingGoal, the goal progress component
// IGoalProgress; the engine keeps plain pointers to them.

#include <cstdint>
#include <string>

class ITeachingGoal
{
public:
    virtual ~ITeachingGoal() = default;
    // The component's label; may be empty.
    virtual std::string GetGoalLabel() const = 0;
    virtual bool IsGoalAchieved() const = 0;
    // Whole seconds from the engine's start to the achievement.
    virtual int32_t GetGoalSeconds() const = 0;
    // Clears the achieved flag; the seconds stay.
    virtual void ResetGoalAchieved() = 0;
};

class IGoalProgress
{
public:
    virtual ~IGoalProgress() = default;
    // Recounts the engine's goals and tells its outputs.
    virtual void Update() = 0;
};
