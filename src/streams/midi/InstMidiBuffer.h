#pragma once
// Collects the MIDI messages that reach it and sends them on in arrival order when triggered,
// or throws them away. Collecting and sending may run on different threads: they share a lock.

#include "engine/MidiMessage.h"
#include "graph/Inst.h"
#include "streams/midi/MidiComponentTexts.h"

#include <mutex>
#include <vector>

class CInstMidiBuffer : public CInstWithTexts<CInst, 20605, 20606>
{
public:
    static constexpr int16_t kTypeId = 339;
    CInstMidiBuffer(CInstCustom* parent, platform::PointF position);

    // Input 1: every collected message goes out on output 0 with the pass id, then output 1
    // fires (also when there was none). Input 2: the collected messages are dropped.
    void L2R_TriggerId(int32_t passId, int index) override;
    // A copy of every message is kept, SysEx and empty ones included.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    size_t GetCollectedCount();

private:
    std::mutex m_mutex;
    std::vector<CMidiMessage> m_collected;
};
