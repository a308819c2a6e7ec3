/*
 * Answers a pull on output 0 with the setting chosen on the body, read at that moment and not
 * stored. The float and integer reads share Value and differ only in the final conversion.
 * Choosing an option fires the output so that linked nodes can pull the new value; a setting that
 * changes by itself fires nothing from here.
 */
#include "primitives/system/InstXSettings.h"

#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "streams/devices/AsioHost.h"

#include <algorithm>

namespace
{

// The value of the zoom option, whatever the editor's zoom.
constexpr double kDefaultZoomValue = 8;

// Must keep the order of the Option enum, since Value takes the selected index as an Option: entry
// 1 is kSampleRate.
constexpr const char* kSettingNames[] = {
    "Default Zoom Level",   "Sample Rate",          "ASIO Frames Prefered Size",
    "ASIO Frames Min Size", "ASIO Frames Max Size", "ASIO Frames Granularity",
};

} // namespace

CInstXSettings::CInstXSettings(CInstCustom* parent, platform::PointF position)
    : CInstOptionSelector(kTypeId, parent, position)
{
    SetOptions({std::begin(kSettingNames), std::end(kSettingNames)});
}

std::string CInstXSettings::GetName()
{
    return ComponentText(21360, "Settings");
}

std::string CInstXSettings::GetHelpText()
{
    return ComponentText(21361, "Outputs the value of the engine or audio-device setting "
                                "chosen on its body.");
}

double CInstXSettings::Value(int index)
{
    if (index != 0)
        return 0;
    const int32_t option = GetSelectedIndex();
    // Answered before the engine is looked up, as the constant needs none.
    if (option == kDefaultZoom)
        return kDefaultZoomValue;
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return 0;
    switch (option)
    {
    case kSampleRate:
        return synth->GetSampleRate();
    case kAsioPreferredSize:
        return GetAsioPreferredBufferSize();
    case kAsioMinSize:
        return GetAsioMinBufferSize();
    case kAsioMaxSize:
        return GetAsioMaxBufferSize();
    case kAsioGranularity:
        return GetAsioBufferGranularity();
    default:
        return 0;
    }
}

float CInstXSettings::R2L_GetFloat(int32_t, int index)
{
    return static_cast<float>(Value(index));
}

int32_t CInstXSettings::R2L_GetInt(int32_t, int index)
{
    return static_cast<int32_t>(Value(index));
}

void CInstXSettings::SelectOption(int32_t index, bool byUser)
{
    // The base selects first; if the output fired earlier, linked nodes would read the previous
    // option's value.
    CInstOptionSelector::SelectOption(index, byUser);
    TriggerOutput(*this, 0, NewPassId());
}

float CInstXSettings::GetBodyHeight()
{
    return std::max(CInstOptionSelector::GetBodyHeight(), 2.0f * float(m_outputs.size()) + 3);
}
