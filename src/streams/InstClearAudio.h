#pragma once
// Clears the audio: a trigger on any input makes the engine rebuild all stream code, which
// restarts every sound process with fresh data blocks. A trigger of the audio thread is handed
// to the GUI thread first; a pass has the rebuild made after it.

#include "engine/GuiThreadHandOver.h"
#include "graph/Inst.h"

class CInstClearAudio : public CInst
{
public:
    static constexpr int16_t kTypeId = 501;
    static constexpr int32_t kNameTextId = 20825;
    static constexpr int32_t kHelpTextId = 20824;

    CInstClearAudio(CInstCustom* parent, platform::PointF position);
    ~CInstClearAudio() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // With an engine: CSynth::RebuildAudioOutsideHold.
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    CGuiThreadHandOver m_handOver;
};
