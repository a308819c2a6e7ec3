/*
 * Records the first arrival at an input and the time it took, and keeps the engine informed. The
 * engine's goal list is given a pointer to this object, so the constructor and the attach calls
 * join it, and the detach calls and the destructor leave it. L2R_TriggerId closes the goal;
 * Reopen, reached from a new label or a type change, opens it again. Both set the state first and
 * call UpdateGoalProgress afterwards, so that a count made there reads current values.
 */
#include "primitives/flow/InstAllTeachingGoal.h"

#include "engine/EngineSettings.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

#include <ctime>

namespace
{

// Streams from this version hold the base part before the goal's data.
constexpr int kFirstBaseVersion = 152;

} // namespace

CInstAllTeachingGoal::CInstAllTeachingGoal(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstAllBase(kTypeId, parent, position)
{
    AddToModuleAttachList();
    RegisterGoal();
}

CInstAllTeachingGoal::~CInstAllTeachingGoal()
{
    UnregisterGoal();
    RemoveFromModuleAttachList();
}

std::string CInstAllTeachingGoal::GetName()
{
    return ComponentText(25684, "Teaching Goal");
}

std::string CInstAllTeachingGoal::GetHelpText()
{
    return ComponentText(25683, "Counts as achieved the first time anything arrives at its "
                                "input.");
}

void CInstAllTeachingGoal::Load(platform::Archive& archive, int version)
{
    if (version >= kFirstBaseVersion)
        CInstAllBase::Load(archive, version);
    else
        UpdateConnectorTypes(false, -1);
    // Read after the connectors are set up: a type change on the way would reopen the goal through
    // OnTypesChanged, and the stored state has to win.
    m_achieved = archive.Get<uint8_t>() != 0;
    m_seconds = archive.Get<int32_t>();
}

void CInstAllTeachingGoal::Save(platform::Archive& archive)
{
    CInstAllBase::Save(archive);
    archive << uint8_t(m_achieved ? 1 : 0) << m_seconds;
}

void CInstAllTeachingGoal::RegisterGoal()
{
    if (CSynth* engine = GetSynth())
        engine->AddTeachingGoal(this);
}

void CInstAllTeachingGoal::UnregisterGoal()
{
    if (CSynth* engine = GetSynth())
        engine->RemoveTeachingGoal(this);
}

// Undoes Attach in reverse order, with the base part last.
void CInstAllTeachingGoal::Detach()
{
    RemoveFromModuleAttachList();
    UnregisterGoal();
    CInstAllBase::Detach();
}

void CInstAllTeachingGoal::Attach()
{
    CInstAllBase::Attach();
    RegisterGoal();
    AddToModuleAttachList();
}

// Leaves only the engine's goals; the place on the module's attach list stays.
void CInstAllTeachingGoal::OnDetach()
{
    UnregisterGoal();
    CInstAllBase::OnDetach();
}

void CInstAllTeachingGoal::OnAttach()
{
    RegisterGoal();
}

// An open goal keeps its m_seconds and causes no update unless updateAlways is set. SetLabel sets
// it because the label is part of what a goal reports, achieved or not.
void CInstAllTeachingGoal::Reopen(bool updateAlways)
{
    const bool wasAchieved = m_achieved;
    m_achieved = false;
    if (wasAchieved)
        m_seconds = 0;
    if (wasAchieved || updateAlways)
        if (CSynth* engine = GetSynth())
            engine->UpdateGoalProgress();
}

void CInstAllTeachingGoal::SetLabel(const std::string& label)
{
    CInstAllBase::SetLabel(label);
    Reopen(true);
}

void CInstAllTeachingGoal::OnTypesChanged(int32_t)
{
    Reopen(false);
}

bool CInstAllTeachingGoal::CanChangeInputType(int)
{
    return true;
}

void CInstAllTeachingGoal::L2R_TriggerId(int32_t, int)
{
    if (m_achieved)
        return;
    m_achieved = true;
    // Without an engine there is no start to measure from: the goal is achieved at 0 s.
    CSynth* engine = GetSynth();
    // The difference is taken in 64 bits and then narrowed: with m_createdAt at 1000, an arrival
    // at 1090 gives 90.
    m_seconds =
        engine != nullptr
            ? static_cast<int32_t>(int64_t(std::time(nullptr)) - engine->m_settings->m_createdAt)
            : 0;
    if (engine != nullptr)
        engine->UpdateGoalProgress();
}

const CInstAllBase::TypeTable& CInstAllTeachingGoal::BuildTypeTable()
{
    static const TypeTable table = {{kCtTrigger},  {kCtFloat},      {kCtInt},  {kCtString},
                                    {kCtBoolean},  {kCtColour},     {kCtArea}, {kCtFloatArray},
                                    {kCtIntArray}, {kCtStringArray}};
    return table;
}
