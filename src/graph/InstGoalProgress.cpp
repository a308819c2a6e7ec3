/*
 * Passes the engine's teaching goals on to the schematic as two counts and a text. The engine
 * calls Update, which stores the counts and then triggers the outputs; receivers that read back
 * get the stored counts, while the text is put together from the engine's goals. Attaching and
 * detaching keep the engine's registration and the module's attach list in step.
 */
#include "graph/InstGoalProgress.h"

#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"

#include <vector>

namespace
{

constexpr unsigned kGoalProgressNameTextId = 22371;
constexpr unsigned kGoalProgressHelpTextId = 22370;
// Output 2, the text, fires only on components that have it.
constexpr size_t kTextOutput = 2;

} // namespace

CInstGoalProgress::CInstGoalProgress(int16_t typeCode, CInstCustom* parent,
                                     platform::PointF position)
    : CInst(typeCode, parent, position)
{
    AddToModuleAttachList();
    CInstGoalProgress::OnAttach();
}

CInstGoalProgress::~CInstGoalProgress()
{
    RemoveFromModuleAttachList();
    CInstGoalProgress::OnDetach();
}

std::string CInstGoalProgress::GetName()
{
    return ComponentText(kGoalProgressNameTextId, "Goal Progress");
}

std::string CInstGoalProgress::GetHelpText()
{
    return ComponentText(
        kGoalProgressHelpTextId,
        "Shows how far the teaching goals of the schematic are achieved: the number of "
        "goals, the number achieved and one line per goal. A trigger resets the goals.");
}

// Lets go of the list and the engine before the base class detaches; Attach takes the same steps
// in reverse order.
void CInstGoalProgress::Detach()
{
    RemoveFromModuleAttachList();
    OnDetach();
    CInst::Detach();
}

void CInstGoalProgress::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstGoalProgress::OnDetach()
{
    if (CSynth* synth = GetSynth())
        synth->DetachGoalProgress(this);
}

void CInstGoalProgress::OnAttach()
{
    if (CSynth* synth = GetSynth())
        synth->SetGoalProgress(this);
}

void CInstGoalProgress::Update()
{
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    // Both counts are stored before the outputs fire, so a receiver that reads back during the
    // trigger gets the new values.
    m_goalCount = static_cast<int32_t>(synth->m_teachingGoals.size());
    m_achievedCount = synth->CountAchievedTeachingGoals();
    TriggerOutputs();
}

void CInstGoalProgress::Reset()
{
    // Cleared ahead of the engine test, so the achieved count drops to 0 even without an engine;
    // the goal count then keeps its last value.
    m_achievedCount = 0;
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    m_goalCount = static_cast<int32_t>(synth->m_teachingGoals.size());
    synth->ResetTeachingGoals();
    TriggerOutputs();
}

void CInstGoalProgress::TriggerOutputs()
{
    // The outputs share one pass id, which makes their triggers part of a single pass.
    int32_t passId = NewPassId();
    for (size_t i = 0; i <= kTextOutput && i < m_outputs.size(); ++i)
        m_outputs[i]->L2R_TriggerId(passId);
}

void CInstGoalProgress::L2R_TriggerId(int32_t, int)
{
    Reset();
}

int32_t CInstGoalProgress::R2L_GetInt(int32_t, int index)
{
    // Other indexes are answered with 0 here, before the index reaches the two-element array.
    if (index != 0 && index != 1)
        return 0;
    // The counts are read as a pair, so a kept copy holds two values taken together.
    const std::array<int32_t, 2> counts =
        m_paintedCounts.Read(GetSynth(),
                             [this] {
                                 return std::array<int32_t, 2>{m_goalCount, m_achievedCount};
                             });
    return counts[size_t(index)];
}

std::string CInstGoalProgress::R2L_GetString(int32_t, int)
{
    return m_paintedText.Read(GetSynth(), [this] { return GoalsText(); });
}

std::string CInstGoalProgress::GoalsText()
{
    std::string text;
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return text;
    std::vector<std::string> lines;
    synth->GetGoalProgressText(lines);
    JoinStrings(lines, text, "\r\n", true);
    return text;
}
