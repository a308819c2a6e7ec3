/*
 * Turns three texts or three stored numbers into a string format, and a string format back into
 * words. Small word tables translate between texts and numbers. In CInstStringFormat the inputs, a
 * loaded archive and the panel control all lead to SetFormat, which publishes a new format in
 * m_format, where requests and Save read it. CInstStringFormatAttributes stores three words that
 * Describe refreshes at each trigger, and its outputs answer from them in between.
 */
#include "primitives/system/InstStringFormat.h"

#include "engine/Helpers.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/AttributeControls.h"

#include <span>

namespace
{

constexpr int kStringFormatControlResource = 4007;
// The last stream format whose string format components hold no data of their own.
constexpr int kLastVersionWithoutFormat = 158;

// Pairs a word with its number. Words in the tables passed to NumberOfText must be upper case,
// because they are sought in an upper-cased text.
struct FormatWord
{
    const char* word;
    int32_t value;
};

// Stems rather than whole words, so that longer spellings match too. Each name in kFlagNames
// contains its stem once upper-cased, so what StringFormatFlagsText writes in words reads back as
// the same flags.
constexpr FormatWord kFlagWords[] = {
    {"RIGHTTO", platform::StringFormatFlagsDirectionRightToLeft},
    {"VERT", platform::StringFormatFlagsDirectionVertical},
    {"NOWRAP", platform::StringFormatFlagsNoWrap},
};
// The order decides when a text holds several words: "right center" gives 1, because CENT is tried
// first. "left" matches nothing and gives 0.
constexpr FormatWord kAlignmentWords[] = {{"CENT", 1}, {"RIGHT", 2}, {"FAR", 2}};
constexpr FormatWord kLineAlignmentWords[] = {{"CENT", 1}, {"BOTT", 2}, {"DOWN", 2}, {"FAR", 2}};

constexpr FormatWord kFlagNames[] = {
    {"righttoleft", platform::StringFormatFlagsDirectionRightToLeft},
    {"vertical", platform::StringFormatFlagsDirectionVertical},
    {"nowrap", platform::StringFormatFlagsNoWrap},
};

// The text's number; when that is 0, the sum of the values of the words the upper-cased text
// contains, or only the first such word's value.
int32_t NumberOfText(const std::string& text, std::span<const FormatWord> words, bool sum)
{
    if (text.empty())
        return 0;
    if (int32_t number = platform::ToInt(text))
        return number;
    std::string upper = UpperAscii(text);
    int32_t value = 0;
    for (const FormatWord& word : words)
        if (upper.find(word.word) != std::string::npos)
        {
            if (!sum)
                return word.value;
            // Adding sets the flag's bit, as each flag stands in the table once: "vertical,
            // nowrap" matches VERT and NOWRAP and yields both flags.
            value += word.value;
        }
    return value;
}

std::string ReadInput(CInst& component, int index, int32_t passId)
{
    // Without an input the text is empty, which the text functions turn into 0.
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr ? input->GetString(passId) : std::string();
}

} // namespace

int32_t StringFormatFlagsFromText(const std::string& text)
{
    return NumberOfText(text, kFlagWords, true);
}

int32_t AlignmentFromText(const std::string& text)
{
    return NumberOfText(text, kAlignmentWords, false);
}

int32_t LineAlignmentFromText(const std::string& text)
{
    return NumberOfText(text, kLineAlignmentWords, false);
}

std::string StringFormatFlagsText(int32_t flags)
{
    // Collects the bits that have a name. A single bit outside them makes the whole value a
    // decimal number, so that no flag is silently lost from the text.
    int32_t known = 0;
    for (const FormatWord& name : kFlagNames)
        known |= name.value;
    if ((flags & ~known) != 0)
        return FormatString("%d", flags);
    // The names come out in table order, whatever text the flags were made from. Flags of 0 leave
    // the list, and so the text, empty.
    std::vector<std::string> words;
    for (const FormatWord& name : kFlagNames)
        if (flags & name.value)
            words.push_back(name.word);
    std::string text;
    JoinStrings(words, text, ", ", false);
    return text;
}

std::string AlignmentText(int32_t alignment)
{
    return alignment == 1 ? "center" : alignment == 2 ? "right" : "left";
}

std::string LineAlignmentText(int32_t alignment)
{
    return alignment == 1 ? "center" : alignment == 2 ? "bottom" : "top";
}

CInstStringFormat::CInstStringFormat(CInstCustom* parent, platform::PointF position)
    : CInstProperty(kTypeId, parent, position)
{
}

CInstStringFormat::~CInstStringFormat() = default;

std::string CInstStringFormat::GetName()
{
    return "StringFormat";
}

void CInstStringFormat::Load(platform::Archive& archive, int version)
{
    if (version <= kLastVersionWithoutFormat)
    {
        // Nothing is taken from the archive here, since these streams hold no bytes for this
        // component. Reading on would consume the data that follows.
        m_computeAfterLoad = true;
        RegisterForUpdateAfterLoad();
        return;
    }
    CInstProperty::Load(archive, version);
    // The three numbers must be read in the order in which Save writes them, after the property
    // part.
    int32_t flags = archive.Get<int32_t>();
    int32_t alignment = archive.Get<int32_t>();
    int32_t lineAlignment = archive.Get<int32_t>();
    SetFormat(flags, alignment, lineAlignment);
}

void CInstStringFormat::Save(platform::Archive& archive)
{
    CInstProperty::Save(archive);
    // Kept alive while it is written, whichever thread replaces it meanwhile.
    const std::shared_ptr<platform::StringFormat> format = m_format.Share();
    if (format == nullptr)
    {
        // Load reads three numbers in any case, so a missing format is written as zeros to keep
        // the stream aligned. It comes back as a format with all three values 0, not as null.
        archive << int32_t{0} << int32_t{0} << int32_t{0};
        return;
    }
    archive << format->GetFormatFlags() << static_cast<int32_t>(format->GetAlignment())
            << static_cast<int32_t>(format->GetLineAlignment());
}

void CInstStringFormat::UpdateOutputs()
{
    // Load sets this flag for the older streams, whose format has to come from the inputs. A
    // component loaded with its own numbers keeps them.
    if (m_computeAfterLoad)
        BuildFromInputs(NewPassId());
}

void CInstStringFormat::CreatePropertyControl()
{
    // A module already in place is kept, so repeated calls do not build a second control.
    if (m_propertyItem == nullptr || m_propertyItem->GetModule() != nullptr)
        return;
    // The resource has to be registered before LoadFromResource asks for it by number.
    RegisterStringFormatControlResource();
    auto* module = new CInstCustom(1, nullptr, {0, 0}, GetSynth());
    module->LoadFromResource(kStringFormatControlResource);
    m_propertyItem->SetModule(module);
}

void CInstStringFormat::OnPropertyValue(int32_t passId, int)
{
    if (m_propertyItem == nullptr)
        return;
    // The three values are read out and a new format is made from them, so m_format never points
    // at the control's object. Without a format from the control the present one stays, but the
    // output is still triggered.
    if (platform::StringFormat* control = m_propertyItem->R2L_GetStringFormat(passId, 0))
        SetFormat(control->GetFormatFlags(), static_cast<int32_t>(control->GetAlignment()),
                  static_cast<int32_t>(control->GetLineAlignment()));
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}

platform::StringFormat* CInstStringFormat::R2L_GetStringFormat(int32_t, int)
{
    return m_format.Read();
}

void CInstStringFormat::L2R_TriggerId(int32_t passId, int)
{
    // The new format is published before anything is triggered, so a request that the trigger
    // causes finds it already in place.
    BuildFromInputs(passId);
    // The panel control is triggered under a pass id of its own, while the output below carries on
    // the incoming pass.
    if (m_inPanel && m_propertyItem != nullptr && m_propertyItem->GetModule() != nullptr)
        m_propertyItem->L2R_TriggerId(NewPassId(), 1);
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}

void CInstStringFormat::BuildFromInputs(int32_t passId)
{
    int32_t flags = StringFormatFlagsFromText(ReadInput(*this, 0, passId));
    int32_t alignment = AlignmentFromText(ReadInput(*this, 1, passId));
    SetFormat(flags, alignment, LineAlignmentFromText(ReadInput(*this, 2, passId)));
}

void CInstStringFormat::SetFormat(int32_t flags, int32_t alignment, int32_t lineAlignment)
{
    // The format is filled in completely before Set publishes it. A published object is not
    // altered afterwards, so a concurrent reader cannot meet half-changed values.
    auto format = std::make_shared<platform::StringFormat>();
    format->SetFormatFlags(flags);
    format->SetAlignment(static_cast<platform::StringAlignment>(alignment));
    format->SetLineAlignment(static_cast<platform::StringAlignment>(lineAlignment));
    m_format.Set(std::move(format));
}

CInstStringFormatAttributes::CInstStringFormatAttributes(CInstCustom* parent,
                                                         platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstStringFormatAttributes::GetName()
{
    return "StringFormatAttributes";
}

std::string CInstStringFormatAttributes::R2L_GetString(int32_t passId, int index)
{
    if (index > 2)
        return {};
    // An empty m_alignment means that nothing has been described yet, because AlignmentText
    // returns a word for every number. m_flags could not serve as this mark: it is also empty for
    // a format without flags.
    if (m_alignment.empty())
        Describe(passId);
    switch (index)
    {
    case 0:
        return m_flags;
    case 1:
        return m_alignment;
    default:
        return m_lineAlignment;
    }
}

void CInstStringFormatAttributes::L2R_TriggerId(int32_t passId, int)
{
    // All three words are renewed before the first output is triggered, so the receivers read
    // words of the same format.
    Describe(passId);
    for (CConnectorOut* output : m_outputs)
        output->L2R_TriggerId(passId);
}

void CInstStringFormatAttributes::Describe(int32_t passId)
{
    CConnectorIn* input = GetInput(0);
    platform::StringFormat* format =
        input != nullptr ? input->R2L_GetStringFormat(passId) : nullptr;
    if (format == nullptr)
    {
        // Without a format the words are those of alignment 0, "left" and "top", with no flags.
        // This also fills m_alignment, so later requests do not describe again.
        m_alignment = AlignmentText(0);
        m_lineAlignment = LineAlignmentText(0);
        m_flags.clear();
        return;
    }
    m_alignment = AlignmentText(static_cast<int32_t>(format->GetAlignment()));
    m_lineAlignment = LineAlignmentText(static_cast<int32_t>(format->GetLineAlignment()));
    m_flags = StringFormatFlagsText(format->GetFormatFlags());
}
