#pragma once
// What is engine-wide but not part of the schematic. Each engine owns one settings object; the
// trigger-nesting limits that links apply follow from this engine's own trigger-limit mode, so
// instances in one host process keep their own limits.

#include <atomic>
#include <cstdint>

// The nesting limits of links: at `limit` nested passes a link is marked as a loop; triggers
// still pass until the count reaches limit + grace.
struct TriggerLimits
{
    int32_t limit;
    int32_t grace;
};

// Mode 1 selects the high limits; every other value the normal ones.
constexpr int32_t kHighTriggerLimitMode = 1;
// The default of the "Trigger Limit" preference, which seeds a new engine's mode.
constexpr int32_t kDefaultTriggerLimitMode = 1000;

TriggerLimits GetTriggerLimitsForMode(int32_t mode);

class CEngineSettings
{
public:
    explicit CEngineSettings(int32_t triggerMode = kDefaultTriggerLimitMode);
    CEngineSettings(const CEngineSettings&) = delete;
    CEngineSettings& operator=(const CEngineSettings&) = delete;

    // Set from the preference when the engine is made, from the schematic header when it
    // loads, and by the trigger-limit dialog; only this engine's limits change.
    void SetTriggerMode(int32_t mode);
    int32_t GetTriggerMode() const { return m_triggerMode.load(std::memory_order_relaxed); }
    // Read by links on whichever thread triggers them.
    TriggerLimits GetTriggerLimits() const { return GetTriggerLimitsForMode(GetTriggerMode()); }

private:
    std::atomic<int32_t> m_triggerMode;

public:
    // Set while the root module of a schematic is read: registrations then skip their
    // duplicate checks, and goal updates wait for the end of the load.
    bool m_loading = false;
    // Set while a module refreshes its property components; saving and loading then leave
    // the serialization progress alone.
    bool m_refreshingProperties = false;
};
