#pragma once
// The description of the plug-in that exporting a schematic makes: category, texts, class
// identifier and flags, read from its inputs by the export through the accessors below. Each
// accessor reads its input with a fresh pass id.

#include "graph/Inst.h"
#include "platform/Guid.h"

class CInstVstPluginInfo final : public CInst
{
public:
    static constexpr int16_t kTypeId = 607;
    // The sub-category that an instrument without an exact category name takes.
    static constexpr int32_t kInstrumentCategory = 19;
    static constexpr int32_t kCategoryCount = 26;
    CInstVstPluginInfo(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;

    // The index (0 to 25) of the sub-category whose name equals input 0, trimmed and in any
    // case; without one 19 for an instrument, else 0.
    int32_t GetCategoryIndex();
    // True unless input 0 holds "instrument" in any case.
    bool IsEffect();
    // Input 5 stripped of blanks and braces at both ends, parsed as a braced GUID; the zero
    // GUID when it does not parse.
    platform::Guid GetClassId();
    // The integer of input 3 as "%d"; empty when the input has no link.
    std::string GetInput3Text();
    std::string GetInput1Text();
    std::string GetInput2Text();
    std::string GetInput4Text();
    std::string GetInput6Text();
    std::string GetInput7Text();
    std::string GetInput11Text();
    bool GetInput8Bool();
    bool GetInput9Bool();
    bool GetInput10Bool();

private:
    std::string ReadText(int index);
    bool ReadFlag(int index);
};
