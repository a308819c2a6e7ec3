#pragma once
// Chooses one of six engine and audio-device settings from its body and outputs its value:
// the default zoom level, the sample rate, and the audio device's preferred, minimum and
// maximum buffer sizes and buffer granularity.

#include "streams/devices/OptionSelector.h"

class CInstXSettings final : public CInstOptionSelector
{
public:
    static constexpr int16_t kTypeId = 167;
    enum Option : int32_t
    {
        kDefaultZoom = 0,
        kSampleRate = 1,
        kAsioPreferredSize = 2,
        kAsioMinSize = 3,
        kAsioMaxSize = 4,
        kAsioGranularity = 5,
    };
    CInstXSettings(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // The chosen setting's value on output 0; 0 for other outputs, without a choice, and for
    // the engine's settings without an engine.
    float R2L_GetFloat(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Selects as the base does, then fires output 0 with a fresh pass id.
    void SelectOption(int32_t index, bool byUser) override;
    // At least 2 x outputs + 3.
    float GetBodyHeight() override;

private:
    double Value(int index);
};
