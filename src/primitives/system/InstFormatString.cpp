#include "primitives/system/InstFormatString.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr int kMaxFieldSize = 4096;

// One "%" directive as the format grammar reads it: flags [-+0 #]*, a width of
// digits, an optional "." and precision of digits, a length modifier and the conversion.
struct Conversion
{
    size_t end = 0; // one past the conversion character
    FormatValueKind kind = FormatValueKind::kNone;
    std::string flags;
    int width = -1;     // -1: none
    int precision = -1; // -1: none; a "." alone gives 0
    std::string modifier;
    char conversion = 0;
};

// Digits from at, their value limited to the largest field size.
int ReadDigits(const std::string& text, size_t& at)
{
    int value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        value = std::min(value * 10 + (text[at++] - '0'), kMaxFieldSize);
    return value;
}

bool StartsAt(const std::string& text, size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// The "%" directive that begins at start, if any.
bool MatchConversion(const std::string& text, size_t start, Conversion& result)
{
    if (start >= text.size() || text[start] != '%')
        return false;
    Conversion c;
    size_t at = start + 1;
    while (at < text.size() && std::strchr("-+0 #", text[at]) != nullptr && text[at] != 0)
        c.flags += text[at++];
    if (at < text.size() && text[at] >= '0' && text[at] <= '9')
        c.width = ReadDigits(text, at);
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        c.precision = ReadDigits(text, at);
    }
    // Each kind's modifiers, longest first, so "ll" is not taken for "l".
    struct KindRule
    {
        FormatValueKind kind;
        const char* conversions;
        std::initializer_list<const char*> modifiers;
    };
    static const KindRule kRules[] = {
        {FormatValueKind::kText, "sSZ", {"h", "l", "w", ""}},
        {FormatValueKind::kFloat, "aAeEfFgG", {"l", ""}},
        {FormatValueKind::kInteger,
         "diouxX",
         {"hh", "h", "I32", "I64", "I", "j", "ll", "l", "L", "t", "z", ""}},
    };
    for (const KindRule& rule : kRules)
        for (const char* modifier : rule.modifiers)
        {
            size_t conversionAt = at + std::strlen(modifier);
            if (!StartsAt(text, at, modifier) || conversionAt >= text.size() ||
                std::strchr(rule.conversions, text[conversionAt]) == nullptr ||
                text[conversionAt] == 0)
                continue;
            c.kind = rule.kind;
            c.modifier = modifier;
            c.conversion = text[conversionAt];
            c.end = conversionAt + 1;
            result = c;
            return true;
        }
    return false;
}

// Whether the whole text is conversions, "%%" and characters other than '%'.
bool IsWholeFormat(const std::string& text)
{
    for (size_t at = 0; at < text.size();)
    {
        Conversion c;
        if (text[at] != '%')
            ++at;
        else if (StartsAt(text, at, "%%"))
            at += 2;
        else if (MatchConversion(text, at, c))
            at = c.end;
        else
            return false;
    }
    return true;
}

// The flags that the conversion defines; the others change nothing in the C library on the
// system's platform and are left out.
std::string ValidFlags(const Conversion& c)
{
    const char* valid = "-+ 0#";
    switch (c.conversion)
    {
    case 's':
    case 'S':
    case 'Z':
        valid = "-";
        break;
    case 'd':
    case 'i':
        valid = "-+ 0";
        break;
    case 'u':
        valid = "-0";
        break;
    case 'o':
    case 'x':
    case 'X':
        valid = "-0#";
        break;
    default:
        break;
    }
    std::string flags;
    for (char flag : c.flags)
        if (std::strchr(valid, flag) != nullptr && flags.find(flag) == std::string::npos)
            flags += flag;
    return flags;
}

// The conversion applied to its value, through a format of that one conversion.
std::string FormatConversion(const Conversion& c, double floatValue, int32_t integerValue,
                             const std::string& textValue)
{
    // Appended piece by piece: GCC 12 warns wrongly about a literal plus a temporary string.
    std::string directive = "%";
    directive += ValidFlags(c);
    if (c.width >= 0)
        directive += std::to_string(c.width);
    if (c.precision >= 0)
    {
        directive += '.';
        directive += std::to_string(c.precision);
    }
    switch (c.kind)
    {
    case FormatValueKind::kFloat:
        return FormatString((directive + c.conversion).c_str(), floatValue);
    case FormatValueKind::kInteger:
    {
        // The value passed is an int: "h" and "hh" narrow it as they define, the others
        // would read a wider argument than there is.
        if (c.modifier == "h" || c.modifier == "hh")
            directive += c.modifier;
        directive += c.conversion;
        if (c.conversion == 'd' || c.conversion == 'i')
            return FormatString(directive.c_str(), integerValue);
        return FormatString(directive.c_str(), static_cast<unsigned>(integerValue));
    }
    case FormatValueKind::kText:
        return FormatString((directive + 's').c_str(), textValue.c_str());
    case FormatValueKind::kNone:
        break;
    }
    return std::string();
}

} // namespace

bool ClassifyFormat(const std::string& format, FormatValueKind& kind)
{
    kind = FormatValueKind::kNone;
    if (!IsWholeFormat(format))
        return false;
    // Conversions are counted by searching: each search starts after the previous match, so
    // the '%' of a "%%" may begin one.
    int count = 0;
    for (size_t at = 0; at < format.size();)
    {
        Conversion c;
        if (MatchConversion(format, at, c))
        {
            if (++count > 1)
                return false;
            kind = c.kind;
            at = c.end;
        }
        else
            ++at;
    }
    return true;
}

std::string ApplyFormat(const std::string& format, double floatValue, int32_t integerValue,
                        const std::string& textValue)
{
    FormatValueKind kind;
    if (!ClassifyFormat(format, kind))
        return std::string();
    std::string result;
    for (size_t at = 0; at < format.size();)
    {
        Conversion c;
        if (format[at] != '%')
            result += format[at++];
        else if (StartsAt(format, at, "%%"))
        {
            result += '%';
            at += 2;
        }
        else if (MatchConversion(format, at, c))
        {
            result += FormatConversion(c, floatValue, integerValue, textValue);
            at = c.end;
        }
        else
            ++at; // not reached: the format was checked whole
    }
    return result;
}

CInstFormatString::CInstFormatString(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    RegisterForUpdateAfterLoad();
}

std::string CInstFormatString::GetName()
{
    return ComponentText(22117, "Format String");
}

std::string CInstFormatString::GetHelpText()
{
    return ComponentText(22116, "Formats the value with a printf-style format text.");
}

void CInstFormatString::UpdateOutputs()
{
    CInst::UpdateOutputs();
    Format(NewPassId());
}

void CInstFormatString::L2R_TriggerId(int32_t passId, int)
{
    Format(passId);
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
}

std::string CInstFormatString::R2L_GetString(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    if (IsPaintingFor(engine))
        return m_paintedResult.Read(engine, [this] { return m_result; });
    CRequestLock lock(engine);
    if (!m_formatted)
        Format(passId);
    return m_result;
}

void CInstFormatString::Format(int32_t passId)
{
    std::string result = Formatted(passId);
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_formatted = true;
    m_result.swap(result);
}

std::string CInstFormatString::Formatted(int32_t passId)
{
    CConnectorIn* formatInput = GetInput(1);
    CConnectorIn* valueInput = GetInput(0);
    if (formatInput == nullptr || valueInput == nullptr)
        return {};
    std::string format = formatInput->GetString(passId);
    FormatValueKind kind;
    if (!ClassifyFormat(format, kind))
        return {};
    double floatValue = 0;
    int32_t integerValue = 0;
    std::string textValue;
    switch (kind)
    {
    case FormatValueKind::kFloat:
        floatValue = valueInput->GetFloat(passId);
        break;
    case FormatValueKind::kInteger:
        integerValue = valueInput->GetInt(passId);
        break;
    case FormatValueKind::kText:
        textValue = valueInput->GetString(passId);
        break;
    case FormatValueKind::kNone:
        break;
    }
    return ApplyFormat(format, floatValue, integerValue, textValue);
}
