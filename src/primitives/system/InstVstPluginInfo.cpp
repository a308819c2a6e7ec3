/*
 * Turns the inputs into the values that describe the exported plug-in. Nothing is cached: each
 * accessor gives what its input holds at the time of the call. ReadText and ReadFlag settle what a
 * missing input gives (empty text, false), and the other accessors build on them, except
 * GetInput3Text, which has to look at the links itself.
 */
#include "primitives/system/InstVstPluginInfo.h"

#include "engine/Helpers.h"
#include "engine/Preferences.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "platform/Format.h"

namespace
{

// Blank, brace, blank at the start; blank, brace, blank at the end.
std::string StripClassIdText(std::string text)
{
    auto stripFront = [&text](char c)
    {
        while (!text.empty() && text.front() == c)
            text.erase(text.begin());
    };
    auto stripBack = [&text](char c)
    {
        while (!text.empty() && text.back() == c)
            text.pop_back();
    };
    // The order matters, as a brace can be reached only once the blanks outside it are gone, and
    // the blanks inside only after the brace: " { 12AB } " ends as "12AB". Text without braces
    // comes through the same steps unchanged but for its blanks.
    stripFront(' ');
    stripFront('{');
    stripFront(' ');
    stripBack(' ');
    stripBack('}');
    stripBack(' ');
    return text;
}

} // namespace

CInstVstPluginInfo::CInstVstPluginInfo(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstVstPluginInfo::GetName()
{
    return ComponentText(26030, "Plug-in Info");
}

std::string CInstVstPluginInfo::GetHelpText()
{
    return ComponentText(26031, "Describes the plug-in that exporting the schematic makes.");
}

std::string CInstVstPluginInfo::ReadText(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetString(NewPassId()) : std::string();
}

bool CInstVstPluginInfo::ReadFlag(int index)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr && input->GetBoolean(NewPassId());
}

int32_t CInstVstPluginInfo::GetCategoryIndex()
{
    const std::string category = LowerAscii(Trimmed(ReadText(0)));
    for (int32_t index = 0; index < kCategoryCount; ++index)
        if (LowerAscii(GetVst3SubCategory(index)) == category)
            return index;
    // The loop needs the whole name to match, while this fallback accepts the word "instrument"
    // anywhere in the text.
    return IsEffect() ? 0 : kInstrumentCategory;
}

bool CInstVstPluginInfo::IsEffect()
{
    return LowerAscii(ReadText(0)).find("instrument") == std::string::npos;
}

platform::Guid CInstVstPluginInfo::GetClassId()
{
    platform::Guid guid;
    std::string braced(1, '{');
    braced.append(StripClassIdText(ReadText(5))).push_back('}');
    StringToGuid(braced, guid);
    return guid;
}

std::string CInstVstPluginInfo::GetInput3Text()
{
    CConnectorIn* input = GetInput(3);
    // Keeps an unlinked input (empty text) apart from a linked one whose value is 0 (the text
    // "0").
    if (input == nullptr || !input->HasLinks())
        return {};
    return platform::Format("%d", input->GetInt(NewPassId()));
}

std::string CInstVstPluginInfo::GetInput1Text()
{
    return ReadText(1);
}

std::string CInstVstPluginInfo::GetInput2Text()
{
    return ReadText(2);
}

std::string CInstVstPluginInfo::GetInput4Text()
{
    return ReadText(4);
}

std::string CInstVstPluginInfo::GetInput6Text()
{
    return ReadText(6);
}

std::string CInstVstPluginInfo::GetInput7Text()
{
    return ReadText(7);
}

std::string CInstVstPluginInfo::GetInput11Text()
{
    return ReadText(11);
}

bool CInstVstPluginInfo::GetInput8Bool()
{
    return ReadFlag(8);
}

bool CInstVstPluginInfo::GetInput9Bool()
{
    return ReadFlag(9);
}

bool CInstVstPluginInfo::GetInput10Bool()
{
    return ReadFlag(10);
}
