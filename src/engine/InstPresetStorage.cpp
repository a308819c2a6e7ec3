/*
 * Collects the presets linked to output 0 and moves their stored values to and from two forms, a
 * binary chunk and a tab-separated text table. Writers and readers sort the presets by order value
 * first and take the program count from the first preset. A chunk pairs its records with the
 * presets by position and checks only the type, while a table pairs its rows by name and type.
 * Both readers snapshot the values, let a body function load into the presets as it parses, and
 * put the snapshot back when the body returns false or throws.
 */
#include "engine/InstPresetStorage.h"

#include "engine/Helpers.h"
#include "engine/InstPresetBase.h"
#include "engine/InstPresetFloat.h"
#include "engine/InstPresetFloatArray.h"
#include "engine/InstPresetString.h"
#include "engine/PresetTableCells.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/Format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

namespace
{
// The stored values of every preset, taken before a read, put back when the read fails.
class PresetSnapshot
{
public:
    // Saves all programs of each preset, even ahead of a one-program read, and passes false for
    // the live value substitution so that the stored values themselves are kept. Restore loads
    // with the same currentOnly flag, which keeps both sides on one layout.
    explicit PresetSnapshot(const std::vector<CInstPresetBase*>& presets) : m_presets(presets)
    {
        for (CInstPresetBase* preset : m_presets)
        {
            platform::MemFile file;
            platform::Archive archive(file, platform::Archive::kStore);
            preset->SaveValues(archive, false, false);
            m_values.push_back(file.Detach());
        }
    }

    void Restore()
    {
        for (size_t i = 0; i < m_presets.size(); ++i)
        {
            platform::MemFile file(m_values[i]);
            platform::Archive archive(file, platform::Archive::kLoad);
            m_presets[i]->LoadValues(archive, false);
        }
    }

private:
    // Not owned; the presets must outlive the snapshot. Entry i of m_values holds the bytes of
    // preset i.
    std::vector<CInstPresetBase*> m_presets;
    std::vector<std::vector<uint8_t>> m_values;
};

// Removes the phrase from the front of the text, letter case ignored; false when absent.
bool TakePhrase(std::string_view& text, const char* phrase)
{
    SkipWhiteSpace(text);
    const size_t length = std::strlen(phrase);
    if (!StartsWithNoCase(std::string(text.substr(0, length)), phrase))
        return false;
    text.remove_prefix(length);
    return true;
}

// "Number of ..." "=" count, with the count at least 1.
bool TakeCountLine(std::string_view& text, const char* phrase)
{
    if (!TakePhrase(text, phrase))
        return false;
    SkipWhiteSpace(text);
    if (text.empty() || text[0] != '=')
        return false;
    text.remove_prefix(1);
    SkipWhiteSpace(text);
    return ParseIntCell(text, 0) >= 1;
}

// A preset of the kind a table row names, standing for a preset the schematic no longer has;
// null for a type no preset has.
std::unique_ptr<CInstPresetBase> MakeStandInPreset(const std::string& type)
{
    const std::string kind = LowerAscii(Trimmed(type));
    if (kind == "float")
        return std::make_unique<CInstPresetFloat>(nullptr, platform::PointF{});
    if (kind == "float array")
        return std::make_unique<CInstPresetFloatArray>(nullptr, platform::PointF{});
    if (kind == "string")
        return std::make_unique<CInstPresetString>(nullptr, platform::PointF{});
    if (kind == "bool")
        return std::make_unique<CInstPresetBool>(nullptr, platform::PointF{});
    return nullptr;
}
} // namespace

CInstPresetStorage::CInstPresetStorage(int16_t typeCode, CInstCustom* parent,
                                       platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

void CInstPresetStorage::CollectPresetInsts(std::vector<CInstPresetBase*>& presets)
{
    presets.clear();
    // Without an output 0 the list stays empty, which callers treat as having no presets.
    CConnectorOut* output = GetOutput(0);
    if (output == nullptr)
        return;
    std::vector<CInst*> found;
    output->L2R_GetPresetInsts(found);
    for (CInst* component : found)
        if (auto* preset = dynamic_cast<CInstPresetBase*>(component))
            presets.push_back(preset);
}

void CInstPresetStorage::CollectPresetsByOrder(std::vector<CInstPresetBase*>& presets)
{
    CollectPresetInsts(presets);
    std::stable_sort(presets.begin(), presets.end(),
                     [](CInstPresetBase* a, CInstPresetBase* b)
                     { return a->m_order < b->m_order; });
}

void CInstPresetStorage::CollectPresetsForParameters(std::vector<CInstPresetBase*>& presets)
{
    CollectPresetInsts(presets);
    // The host flag is asked once per preset and kept beside it, so the comparison sees the same
    // answer throughout the sort. A host parameter of order 5 comes before another preset of order
    // 1.
    std::vector<std::pair<bool, CInstPresetBase*>> keyed;
    for (CInstPresetBase* preset : presets)
        keyed.emplace_back(preset->IsHostParameter(), preset);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b)
                     {
                         if (a.first != b.first)
                             return a.first;
                         return a.second->m_order < b.second->m_order;
                     });
    presets.clear();
    for (const auto& entry : keyed)
        presets.push_back(entry.second);
}

int32_t CInstPresetStorage::CountHostParameters()
{
    std::vector<CInstPresetBase*> presets;
    CollectPresetInsts(presets);
    int32_t count = 0;
    // One preset can count for several parameters, so the sum may differ from the number of
    // presets. Link order is enough, as a sum does not depend on order.
    for (CInstPresetBase* preset : presets)
        if (preset->IsHostParameter())
            count += preset->GetParamCount();
    return count;
}

void CInstPresetStorage::GetFirstProgram(const std::vector<CInstPresetBase*>& presets,
                                         int32_t& count, int32_t& current)
{
    count = presets.empty() ? 0 : presets.front()->GetProgramCount();
    current = presets.empty() ? 0 : presets.front()->m_currentProgram;
}

void CInstPresetStorage::CompleteNames(std::vector<std::string>& names, bool oneProgram,
                                       int32_t count, int32_t current)
{
    // A single name is used whatever the current program is, since it may already be the reduced
    // list. With names A, B, C and current 1 the result is B; with current 5, or no names at all,
    // it is "Program".
    if (oneProgram)
    {
        std::string name = "Program";
        if (names.size() == 1)
            name = names.front();
        else if (current >= 0 && static_cast<size_t>(current) < names.size())
            name = names[current];
        names.assign(1, name);
        return;
    }
    // Missing names are numbered from 0 by their position: two names and a count of 4 add "Program
    // 2" and "Program 3". Surplus names are cut off by the resize, where a negative count is taken
    // as 0 before the conversion to size_t.
    for (int32_t i = static_cast<int32_t>(names.size()); i < count; ++i)
        names.push_back(platform::Format("Program %d", i));
    names.resize(static_cast<size_t>(std::max(count, 0)));
}

void CInstPresetStorage::WriteChunkHeader(platform::Archive& archive, int32_t version)
{
    archive.Write("/C/", 3);
    archive << version;
}

bool CInstPresetStorage::ReadChunkHeader(platform::Archive& archive, int32_t& version)
{
    platform::File& file = archive.GetFile();
    // Remembered so that data without the mark, or too short for it, can be read again from the
    // start by the caller.
    const uint64_t position = file.GetPosition();
    char mark[3] = {};
    if (file.Read(mark, 3) != 3 || std::memcmp(mark, "/C/", 3) != 0)
    {
        file.Seek(position);
        return false;
    }
    version = archive.Get<int32_t>();
    return true;
}

int32_t CInstPresetStorage::WritePresetChunk(platform::Archive& archive,
                                             std::vector<std::string>& names, bool oneProgram,
                                             bool substituteLive)
{
    std::vector<CInstPresetBase*> presets;
    CollectPresetsByOrder(presets);
    int32_t count = 0;
    int32_t current = 0;
    GetFirstProgram(presets, count, current);

    archive.Write(oneProgram ? kChunkTagOneProgram : kChunkTagAllPrograms, 4);
    // After the tag come the format number 2, the program count and the current program. The
    // names, the preset count and one type and value record per preset follow; ReadPresetChunkBody
    // reads the fields in this same order.
    archive << int32_t{2} << (oneProgram ? int32_t{1} : count) << current;
    // Must run before the names are written, because the reader expects exactly as many strings as
    // the program count above says.
    CompleteNames(names, oneProgram, count, current);
    for (const std::string& name : names)
        archive.WriteString(name);
    archive << static_cast<int32_t>(presets.size());
    for (CInstPresetBase* preset : presets)
    {
        archive << preset->GetPresetType();
        preset->SaveValues(archive, oneProgram, substituteLive);
    }
    return count;
}

int32_t CInstPresetStorage::ReadPresetChunk(platform::Archive& archive,
                                            std::vector<std::string>& names, bool oneProgram)
{
    std::vector<CInstPresetBase*> presets;
    CollectPresetsByOrder(presets);
    // Taken before the body runs, since the body changes presets one after another and may fail
    // halfway through the list.
    PresetSnapshot snapshot(presets);
    std::vector<std::string> read;
    int32_t program = -1;
    bool fits = false;
    try
    {
        // A negative program counts as a failure too, because -1 is the caller's sign that the
        // chunk did not fit.
        fits = ReadPresetChunkBody(archive, presets, read, oneProgram, program) && program >= 0;
    }
    catch (...)
    {
        fits = false;
    }
    if (!fits)
    {
        snapshot.Restore();
        return -1;
    }
    // Names are gathered in a separate list and appended only here, so a failed read leaves the
    // caller's list untouched.
    names.insert(names.end(), read.begin(), read.end());
    return program;
}

bool CInstPresetStorage::ReadPresetChunkBody(platform::Archive& archive,
                                             const std::vector<CInstPresetBase*>& presets,
                                             std::vector<std::string>& names, bool oneProgram,
                                             int32_t& program)
{
    int32_t count = 0;
    // Sets program to the first preset's current program, which stands when the chunk is of format
    // 1 and carries no program field.
    GetFirstProgram(presets, count, program);

    char tag[4] = {};
    archive.Read(tag, 4);
    if (std::memcmp(tag, oneProgram ? kChunkTagOneProgram : kChunkTagAllPrograms, 4) != 0)
        return false;
    const int32_t format = archive.Get<int32_t>();
    const int32_t programs = archive.Get<int32_t>();
    if (format == 2)
        program = archive.Get<int32_t>();
    else if (format != 1)
        return false;
    // Checked before the names are read, which bounds the loop below. With 16 stored programs a
    // chunk of 8 is accepted and one of 17 refused; without presets count is 0, so every
    // all-programs chunk is refused.
    if (oneProgram ? programs != 1 : (programs < 1 || programs > count))
        return false;
    for (int32_t i = 0; i < programs; ++i)
        names.push_back(archive.ReadString());
    int32_t listed = archive.Get<int32_t>();
    if (listed < 0)
        return false;
    // Records go to the presets in ascending order value, and a type mismatch ends the read. With
    // 3 records and 5 presets, the last two presets get their defaults. Records beyond the last
    // preset are left unread in the archive.
    for (CInstPresetBase* preset : presets)
    {
        if (listed > 0)
        {
            if (archive.Get<int32_t>() != preset->GetPresetType())
                return false;
            preset->LoadValues(archive, oneProgram);
            --listed;
        }
        else
        {
            preset->ResetToDefault(oneProgram);
        }
    }
    return true;
}

int32_t CInstPresetStorage::WritePresetTable(std::string& text, std::vector<std::string>& names,
                                             bool oneProgram)
{
    std::vector<CInstPresetBase*> presets;
    CollectPresetsByOrder(presets);
    int32_t count = 0;
    int32_t current = 0;
    GetFirstProgram(presets, count, current);
    const int32_t written = oneProgram ? 1 : count;

    text = platform::Format("Preset Table Format\r\nNumber of programs = %d\r\n"
                            "Number of parameters = %d\r\n",
                            written, static_cast<int>(presets.size()));
    // The text then ends after the two count lines. ReadPresetTable refuses such a text, at the
    // latest for want of the "Parameter" heading.
    if (count <= 0 || presets.empty())
        return written;
    text += "\r\nParameter\tType";
    CompleteNames(names, oneProgram, count, current);
    for (const std::string& name : names)
    {
        text += '\t';
        AppendStringText(text, name);
    }
    text += "\r\n";
    // One row per preset and one column per program, under the heading line written above.
    for (CInstPresetBase* preset : presets)
    {
        AppendStringText(text, preset->GetParamName());
        text += '\t';
        text += preset->GetPresetTypeName();
        text += '\t';
        preset->ValuesToText(text, oneProgram);
        text += "\r\n";
    }
    return written;
}

bool CInstPresetStorage::ReadPresetTable(std::string& text, std::vector<std::string>& names,
                                         bool oneProgram)
{
    std::vector<CInstPresetBase*> presets;
    CollectPresetsByOrder(presets);
    PresetSnapshot snapshot(presets);
    std::vector<std::string> read;
    bool fits = false;
    // A view into text itself, so the string must not be resized while the body runs. It is passed
    // by reference, which keeps the position reached even when the body throws.
    std::string_view rest = text;
    try
    {
        fits = ReadPresetTableBody(text, rest, presets, read, oneProgram);
    }
    catch (...)
    {
        fits = false;
    }
    // Drops what was consumed, after a failed read as well. The view is invalid from here on.
    text.erase(0, static_cast<size_t>(rest.data() - text.data()));
    if (!fits)
    {
        snapshot.Restore();
        return false;
    }
    names.insert(names.end(), read.begin(), read.end());
    return true;
}

bool CInstPresetStorage::ReadPresetTableBody(std::string& buffer, std::string_view& text,
                                             const std::vector<CInstPresetBase*>& presets,
                                             std::vector<std::string>& names, bool oneProgram)
{
    bool ordering = false;
    // The longer heading has to be tried first: the shorter one is its beginning and would match
    // both kinds of table.
    if (TakePhrase(text, "Preset Table Format with Ordering"))
        ordering = true;
    else if (!TakePhrase(text, "Preset Table Format"))
        return false;
    if (!TakeCountLine(text, "Number of programs") || !TakeCountLine(text, "Number of parameters"))
        return false;
    if (!TakePhrase(text, "Parameter") || !TakePhrase(text, "Type"))
        return false;
    if (ordering && !TakePhrase(text, "Order"))
        return false;
    if (presets.empty())
        return false;

    const int32_t count = presets.front()->GetProgramCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // Empty cells add no name, so fewer names than programs may come back.
        std::string name = TakeTableCell(text, "");
        if (!name.empty())
            names.push_back(name);
    }
    // Discards the heading cells of programs beyond the presets' count, so that the rows start on
    // a fresh line.
    TakeRestOfLine(text);

    // The presets no row has read yet, by name and type, each name's in their order: a row
    // goes to the first of its name and type that is left.
    std::map<std::pair<std::string, std::string>, std::deque<CInstPresetBase*>> unread;
    for (CInstPresetBase* preset : presets)
        unread[{preset->GetParamName(), preset->GetPresetTypeName()}].push_back(preset);

    // Presets that no row names keep their values, unlike in a chunk, where presets without a
    // record are reset.
    for (;;)
    {
        SkipWhiteSpace(text);
        const std::string name = TakeTableCell(text, "");
        if (Trimmed(name).empty())
            return true;
        std::string type = TakeTableCell(text, "");
        // The order cell is consumed to reach the values; its number is not used, and the presets
        // keep their own order.
        if (ordering)
            ParseIntCell(text, 0);
        if (StartsWithNoCase(type, "Float Array ("))
        {
            // The count after the type goes back in front of the rest, where the array's
            // values begin. It is written over the type's cell, which lies before the rest and
            // is no shorter, so nothing else in the text moves.
            const std::string count = type.substr(12);
            // For "Float Array (16)" the part from index 12 is "(16)", so the view starts four
            // characters earlier and grows by four. The type is then cut to "Float Array" for the
            // lookup.
            const size_t at = static_cast<size_t>(text.data() - buffer.data()) - count.size();
            count.copy(buffer.data() + at, count.size());
            text = std::string_view(buffer.data() + at, text.size() + count.size());
            type = "Float Array";
        }
        const auto match = unread.find({name, type});
        if (match != unread.end() && !match->second.empty())
        {
            CInstPresetBase* preset = match->second.front();
            match->second.pop_front();
            preset->ValuesFromText(text, oneProgram);
            continue;
        }
        std::unique_ptr<CInstPresetBase> standIn = MakeStandInPreset(type);
        if (!standIn)
            return false;
        standIn->ValuesFromText(text, oneProgram);
    }
}
