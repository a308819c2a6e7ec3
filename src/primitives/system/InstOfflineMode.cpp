/*
 * Answers two yes-or-no questions about the host and the engine each time an output is read, and
 * keeps no copy of the state here. One component takes its answer from the playback flags of its
 * base class, the other from the engine's batch update count.
 */
#include "primitives/system/InstOfflineMode.h"

#include "engine/Synth.h"
#include "graph/ComponentTexts.h"

namespace
{

// The base constructor gets this list, so offline rendering is the one kind of playback state this
// component names to it.
constexpr int32_t kOfflineKinds[] = {kPlaybackOffline};

} // namespace

CInstOfflineMode::CInstOfflineMode(CInstCustom* parent, platform::PointF position)
    : CInstPlaybackInfoBase(kTypeId, parent, position, kOfflineKinds)
{
}

std::string CInstOfflineMode::GetName()
{
    return ComponentText(23519, "Offline Mode");
}

std::string CInstOfflineMode::GetHelpText()
{
    return ComponentText(23520, "True while the host renders offline.");
}

bool CInstOfflineMode::R2L_GetBoolean(int32_t, int)
{
    return GetPlaybackFlag(kPlaybackOffline);
}

CInstRedrawsSuspended::CInstRedrawsSuspended(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstRedrawsSuspended::GetName()
{
    return ComponentText(25662, "Redraws Suspended");
}

std::string CInstRedrawsSuspended::GetHelpText()
{
    return ComponentText(25663, "True while the engine runs a batch update.");
}

bool CInstRedrawsSuspended::R2L_GetBoolean(int32_t, int)
{
    CSynth* synth = GetSynth();
    // The count matters only as zero or not: with two batch updates open it is 2, and the output
    // still reads true.
    return synth != nullptr && synth->m_batchNesting > 0;
}
