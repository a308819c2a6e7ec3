/*
 * Converts between note numbers and note texts, one value or a whole array at a time. Two free
 * functions do the conversion and the two components wrap them. A single-value request reads the
 * input and converts on the spot, while an array request goes through ConvertArray, which keeps
 * its result in the component's cache for the pass. Triggers are handed on without computing
 * anything; the work happens when a value is requested.
 */
#include "primitives/flow/InstAllNoteName.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "primitives/flow/MathsMember.h"
#include "registry/ConnectorTypes.h"

#include <cctype>
#include <cstdio>

namespace
{

// A natural note carries '-' where a sharp carries '#'.
constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};

constexpr CInstAllBase::LegacyTypeId kFromNoteNameLegacyIds[] = {
    {CInstAllFromNoteName::kLegacyTypeId, {kCtString}}};

// The input's array converted element by element into the cache, once per pass id.
template <typename To, typename From, typename Ask, typename Convert>
std::vector<To>* ConvertArray(CMathsCache& cache, CInst& component, int32_t passId, Ask ask,
                              Convert convert)
{
    if (std::vector<To>* cached = cache.Find<std::vector<To>>(passId))
        return cached;
    cache.BeginPass(passId);
    std::vector<To>& result = cache.Store(std::vector<To>());
    CConnectorIn* input = component.GetInput(0);
    // A missing input or a null array leaves the result empty rather than null, and that empty
    // vector is what the cache keeps for this pass.
    if (const std::vector<From>* values = input != nullptr ? ask(*input) : nullptr)
    {
        result.reserve(values->size());
        for (const From& value : *values)
            result.push_back(convert(value));
    }
    // The pointer leads into the cache, so the caller must not free it.
    return &result;
}

} // namespace

std::string NoteNumberToName(int32_t note)
{
    // This check also protects the table lookup below, because the remainder of a negative number
    // is negative in C++.
    if (note < 0 || note > 127)
        return {};
    char text[8];
    // Note 61 has remainder 1 and quotient 5, which gives "C#4". Note 0 gives "C--1": the filler
    // dash, then octave -1. No name is longer than four characters, so the buffer suffices.
    std::snprintf(text, sizeof text, "%s%d", kNoteNames[note % 12], note / 12 - 1);
    return text;
}

int32_t NoteNameToNumber(const std::string& name)
{
    size_t start = 0;
    while (start < name.size() && std::isspace(static_cast<unsigned char>(name[start])))
        ++start;
    // Reads past the end give a space, which matches no letter, sign or digit below, so short and
    // empty names need no length checks.
    auto at = [&](size_t i)
    {
        return start + i < name.size()
                   ? static_cast<char>(std::tolower(static_cast<unsigned char>(name[start + i])))
                   : ' ';
    };
    const char c0 = at(0);
    const char c1 = at(1);
    const char c2 = at(2);
    int32_t note = 0;
    // Position decides what a 'b' means: here it is the note B, in the second place a flat. 'C'
    // and unknown letters share the default, 0.
    switch (c0)
    {
    case 'd':
        note = 2;
        break;
    case 'e':
        note = 4;
        break;
    case 'f':
        note = 5;
        break;
    case 'g':
        note = 7;
        break;
    case 'a':
        note = 9;
        break;
    case 'b':
        note = 11;
        break;
    default:
        break;
    }
    // The octave is normally the third character, after a sharp, a flat or the filler dash. A
    // digit in the second place takes over, so "C4" and "C-4" both read as 60.
    char octave = c2;
    if (c1 == '#')
        ++note;
    else if (c1 == 'b')
        --note;
    else if (c1 >= '0' && c1 <= '8')
        octave = c1;
    // Octave 0 starts at 12, hence the added 1: "Bb3" is 11 - 1 + 12 * 4 = 58. Without an octave
    // digit nothing is added, and "A" reads as 9.
    if (octave >= '0' && octave <= '8')
        note += 12 * (octave - '0' + 1);
    return note;
}

// CInstAllToNoteName ---------------------------------------------------------------------------

CInstAllToNoteName::CInstAllToNoteName(int16_t, CInstCustom* parent, platform::PointF position)
    : CInstAllBase(kTypeId, parent, position)
{
}

std::string CInstAllToNoteName::GetName()
{
    return ComponentText(23970, "Int To Note");
}

std::string CInstAllToNoteName::GetHelpText()
{
    return ComponentText(23971, "The name of a MIDI note number, such as C#4.");
}

bool CInstAllToNoteName::CanChangeOutputType(int)
{
    return true;
}

bool CInstAllToNoteName::CanChangeInputType(int)
{
    return true;
}

std::string CInstAllToNoteName::R2L_GetString(int32_t passId, int index)
{
    if (!Serves(index, kCtString))
        return {};
    CConnectorIn* input = GetInput(0);
    // A missing input counts as note 0, so the answer is then "C--1", not an empty text.
    return NoteNumberToName(input != nullptr ? input->GetInt(passId) : 0);
}

CInst::StringArray* CInstAllToNoteName::R2L_GetStringArray(int32_t passId, int index)
{
    // Null means that the output does not serve this type; a served request gets an array,
    // possibly an empty one.
    if (!Serves(index, kCtStringArray))
        return nullptr;
    CRequestCache::Scope cache(m_cache, *this);
    return ConvertArray<std::string, int32_t>(
        *cache, *this, passId, [passId](CConnectorIn& input) { return input.GetIntArray(passId); },
        NoteNumberToName);
}

void CInstAllToNoteName::L2R_TriggerId(int32_t passId, int)
{
    TriggerFirstOutput(passId);
}

const CInstAllBase::TypeTable& CInstAllToNoteName::BuildTypeTable()
{
    // Each row pairs an input type with the output type it leads to. A new value row also needs an
    // R2L_ method that answers for its output type.
    static const TypeTable table = {
        {kCtTemplate, kCtTemplate}, {kCtInt, kCtString}, {kCtIntArray, kCtStringArray}};
    return table;
}

// CInstAllFromNoteName -------------------------------------------------------------------------

CInstAllFromNoteName::CInstAllFromNoteName(int16_t createdAs, CInstCustom* parent,
                                           platform::PointF position)
    : CInstAllBase(kTypeId, parent, position)
{
    m_firstOwnDataVersion = kFirstTypesVersion;
    ApplyLegacyTypeId(createdAs, kFromNoteNameLegacyIds);
}

std::string CInstAllFromNoteName::GetName()
{
    return ComponentText(23885, "Note To Int");
}

std::string CInstAllFromNoteName::GetHelpText()
{
    return ComponentText(23886, "The MIDI note number of a note name, such as C#4.");
}

bool CInstAllFromNoteName::CanChangeOutputType(int)
{
    return true;
}

bool CInstAllFromNoteName::CanChangeInputType(int)
{
    return true;
}

int32_t CInstAllFromNoteName::R2L_GetInt(int32_t passId, int index)
{
    if (!Serves(index, kCtInt))
        return 0;
    CConnectorIn* input = GetInput(0);
    // A missing input reads as an empty text, which converts to 0.
    return NoteNameToNumber(input != nullptr ? input->GetString(passId) : std::string());
}

CInst::IntArray* CInstAllFromNoteName::R2L_GetIntArray(int32_t passId, int index)
{
    if (!Serves(index, kCtIntArray))
        return nullptr;
    CRequestCache::Scope cache(m_cache, *this);
    return ConvertArray<int32_t, std::string>(
        *cache, *this, passId,
        [passId](CConnectorIn& input) { return input.GetStringArray(passId); }, NoteNameToNumber);
}

void CInstAllFromNoteName::L2R_TriggerId(int32_t passId, int)
{
    TriggerFirstOutput(passId);
}

const CInstAllBase::TypeTable& CInstAllFromNoteName::BuildTypeTable()
{
    static const TypeTable table = {
        {kCtTemplate, kCtTemplate}, {kCtString, kCtInt}, {kCtStringArray, kCtIntArray}};
    return table;
}
