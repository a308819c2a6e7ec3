#pragma once
// Writes a Mem value of interleaved float samples to a WAV file. The file always gets the
// extension ".wav"; its folder is created when missing.
//
// Inputs: 0 Mem wave, 1 Trigger save, 2 String path, 3 Int sample rate, 4 String sample format
// ("int8", "int24", "int32", "float32", compared exactly; anything else is 16-bit).
// Outputs: 0 Trigger saved, 1 Trigger failed.
//
// The pass copies the wave; the file is written outside every pass (on the GUI thread after the
// pass, holding no lock), and the outcome fires in a later pass. A save of the audio thread is
// handed to the GUI thread first.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"

#include <string>
#include <vector>

class CInstWaveSave : public CInst
{
public:
    static constexpr int16_t kTypeId = 539;
    CInstWaveSave(CInstCustom* parent, platform::PointF position);

    void L2R_TriggerId(int32_t passId, int index) override;

    // The sample format code of CWaveFileWriter for the text of input 4.
    static int32_t FormatFromText(const std::string& text);
    // The file that a save to the path writes; empty when the path names no file.
    static std::string TargetPath(const std::string& path);

private:
    struct SaveRequest
    {
        std::vector<float> samples;
        int32_t channels = 0;
        std::string path;
        int32_t rate = 0;
        int32_t format = 0;
    };
    // Whether the file was written.
    static bool Write(SaveRequest& request);

    CGuiThreadHandOver m_handOver;
    COutsidePassWork<SaveRequest, bool> m_write;
};
