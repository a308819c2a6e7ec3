/*
 * Gathers the names and identifier texts of the attached controllers and serves them as two string
 * lists. A trigger on input 0 requests a listing; the first function given to m_listing fills a
 * local pair of lists, and the second swaps that pair into the members and then fires outputs 0
 * and 1. Requests from those outputs read the members through m_answers.
 */
#include "primitives/system/InstDirectInputJoystickList.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/DriverGroups.h"
#include "hardware/controllers/DirectInputJoystick.h"

CInstDirectInputJoystickList::CInstDirectInputJoystickList(CInstCustom* parent,
                                                           platform::PointF position)
    : CInst(kTypeId, parent, position), m_listing(
                                            [](bool&)
                                            {
                                                const CSlowStep slow("joystick list");
                                                Lists lists;
                                                ListDirectInputJoysticks(lists.names, lists.guids);
                                                return lists;
                                            },
                                            [this](Lists& lists)
                                            {
                                                // Both lists are replaced before either output
                                                // fires, so a request made during the first trigger
                                                // already finds names and identifiers of the same
                                                // listing. Both triggers share one pass id.
                                                m_names.swap(lists.names);
                                                m_guids.swap(lists.guids);
                                                const int32_t passId = NewPassId();
                                                TriggerOutput(*this, 0, passId);
                                                TriggerOutput(*this, 1, passId);
                                            })
{
}

std::string CInstDirectInputJoystickList::GetName()
{
    return ComponentText(26421, "Joystick List");
}

std::string CInstDirectInputJoystickList::GetHelpText()
{
    return ComponentText(26422, "Lists the attached game controllers.");
}

uint32_t CInstDirectInputJoystickList::GetRequiredDllGroups()
{
    return kDllGroupGameControllers;
}

bool CInstDirectInputJoystickList::IsInputLinked(int)
{
    return false;
}

void CInstDirectInputJoystickList::L2R_TriggerId(int32_t, int index)
{
    // When Defer returns true, this call ends without requesting a listing.
    if (index != 0 || m_handOver.Defer(*this, index))
        return;
    m_listing.RequestOrRunAtOnce(GetSynth(), true);
}

CInst::StringArray* CInstDirectInputJoystickList::R2L_GetStringArray(int32_t, int index)
{
    if (index != 0 && index != 1)
        return nullptr;
    // Each list has its own answer slot, so that an answer for index 1 does not displace the one
    // for index 0.
    StringArray* list = m_answers[size_t(index)].Answer(GetSynth(), index == 0 ? m_names : m_guids);
    return !list->empty() ? list : nullptr;
}
