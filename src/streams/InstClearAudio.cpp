/*
 * Asks the engine to rebuild its audio when a trigger arrives, whichever input it came through,
 * unless the hand-over takes the trigger first.
 */
#include "streams/InstClearAudio.h"

#include "engine/Synth.h"
#include "platform/StringTable.h"

CInstClearAudio::CInstClearAudio(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInstClearAudio::~CInstClearAudio() = default;

std::string CInstClearAudio::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstClearAudio::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

void CInstClearAudio::L2R_TriggerId(int32_t, int index)
{
    CSynth* engine = GetSynth();
    // The engine is tested first, so without one nothing is deferred.
    if (engine == nullptr || m_handOver.Defer(*this, index))
        return;
    engine->RebuildAudioOutsideHold();
}
