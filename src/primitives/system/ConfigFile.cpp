/*
 * Keeps settings as a table of entries sorted by id, which the root config holds, and a list of
 * values indexed by id, which each config has for itself. A child reads the root's table, and a
 * lookup can climb through its parents until it meets a set value. Load turns "name = value" lines
 * into values and Save writes them back. A value may also name another entry; such aliases are
 * collected first and resolved once the direct values are in place.
 */
#include "primitives/system/ConfigFile.h"

#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace
{

// One colour channel from two characters, read as the C library reads a base-16 number (a
// blank or a sign may lead; a character that is no hexadecimal digit ends the number there)
// and cut to 8 bits. This is how the settings-file format reads a colour, so a colour with
// stray characters ("#1g2h3i") reads as the digits it has (#010203) rather than failing the
// line, as every settings file that follows the format expects.
uint32_t ParseChannel(const std::string& text, size_t at)
{
    return uint32_t(std::strtoul(text.substr(at, 2).c_str(), nullptr, 16) & 0xff);
}

// The sort key of a saved line: without its first character and the run behind it of bytes
// above 'Z' taken as signed (lower-case letters and the punctuation among them).
std::string LineKey(const std::string& line)
{
    // The minimum keeps an empty line from being cut past its end. "gridSize" gives the key
    // "Size"; bytes from 0x80 up are negative here and so end the run.
    size_t start = std::min<size_t>(1, line.size());
    while (start < line.size() && static_cast<signed char>(line[start]) > 'Z')
        ++start;
    return line.substr(start);
}

// The entry of id in a table sorted by id; null when there is none.
template <typename Entries> auto FindEntryById(Entries& entries, int32_t id)
{
    // Needs the table sorted by id. Among entries with equal ids this finds the first.
    auto found =
        std::lower_bound(entries.begin(), entries.end(), id,
                         [](const CConfigEntry& entry, int32_t key) { return entry.id < key; });
    return found != entries.end() && found->id == id ? &*found : nullptr;
}

// Runs step over the pairs in passes, dropping each pair it accepts, until a pass drops none.
template <typename Step>
bool ResolvePairsInPasses(std::vector<std::pair<int32_t, int32_t>> pairs, Step step)
{
    // Passes make the order of the pairs irrelevant: with 1→2 before 2→3 and only 3 known, the
    // first pass settles 2 and the next settles 1. A cycle with nothing known drops no pair, so
    // the loop ends and the result is false.
    for (bool removed = true; removed && !pairs.empty();)
        removed = std::erase_if(pairs, step) > 0;
    return pairs.empty();
}

} // namespace

// The table is sorted before anything else because the size of m_values and the lookups by id
// depend on it. Entries with a negative id stay in the table but get no value.
CConfigFile::CConfigFile(const std::vector<CConfigEntry>& entries) : m_entries(entries)
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CConfigEntry& a, const CConfigEntry& b) { return a.id < b.id; });
    if (!m_entries.empty() && m_entries.back().id >= 0)
        m_values.resize(size_t(m_entries.back().id) + 1);
    AliasList references;
    for (const CConfigEntry& entry : m_entries)
    {
        if (entry.id < 0)
            continue;
        m_values[size_t(entry.id)] = entry.value;
        // References to unknown ids are left out here, which lets PropagateAliasTypes use the
        // found target without a null check.
        if (entry.referenceId >= 0 && FindEntry(entry.referenceId))
            references.emplace_back(entry.id, entry.referenceId);
    }
    PropagateAliasTypes(references);
    ResolveAliases(references);
}

CConfigFile::CConfigFile(const CConfigFile* parent) : m_parent(parent)
{
    if (!parent || parent->GetRootEntries().empty())
        throw std::runtime_error("Parent config doesn't have entries");
}

// The reference returned points into a config's value list or at m_empty, so a later Load can
// invalidate it. If no config up to the root has the value set, the root's unset one comes back.
const CConfigValue& CConfigFile::GetValue(int32_t id, bool askParent) const
{
    const CConfigValue& own =
        id >= 0 && size_t(id) < m_values.size() ? m_values[size_t(id)] : m_empty;
    if (askParent && !own.isSet && m_parent)
        return m_parent->GetValue(id, true);
    return own;
}

// An id without a slot is ignored; unlike Load, this does not grow the list.
void CConfigFile::SetValue(int32_t id, const CConfigValue& value)
{
    if (id >= 0 && size_t(id) < m_values.size())
        m_values[size_t(id)] = value;
}

// Walks up on every call, so the parents must stay alive as long as a child is used.
const std::vector<CConfigEntry>& CConfigFile::GetRootEntries() const
{
    const CConfigFile* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return root->m_entries;
}

const CConfigEntry* CConfigFile::FindEntry(const std::string& name) const
{
    for (const CConfigEntry& entry : GetRootEntries())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

const CConfigEntry* CConfigFile::FindEntry(int32_t id) const
{
    return FindEntryById(GetRootEntries(), id);
}

// An entry takes its target's kind only once that is a real kind, so a chain of references fills
// in from its far end. Entries in a cycle keep the reference kind.
void CConfigFile::PropagateAliasTypes(const AliasList& aliases)
{
    ResolvePairsInPasses(aliases,
                         [this](const std::pair<int32_t, int32_t>& alias)
                         {
                             int32_t targetKind = FindEntry(alias.second)->kind;
                             if (targetKind == kConfigKindReference)
                                 return false;
                             FindEntryById(m_entries, alias.first)->kind = targetKind;
                             return true;
                         });
}

// False when some target never becomes set. Only this config's own values count as targets; the
// parent's are not consulted.
bool CConfigFile::ResolveAliases(const AliasList& aliases)
{
    return ResolvePairsInPasses(aliases,
                                [this](const std::pair<int32_t, int32_t>& alias)
                                {
                                    auto [id, target] = alias;
                                    if (size_t(target) >= m_values.size() ||
                                        !m_values[size_t(target)].isSet)
                                        return false;
                                    if (size_t(id) >= m_values.size())
                                        m_values.resize(size_t(id) + 1);
                                    m_values[size_t(id)] = m_values[size_t(target)];
                                    // Set after the copy, which brings along the target's own
                                    // aliasId. In a chain 1→2→3, entry 1 thus records 2, its
                                    // direct target.
                                    m_values[size_t(id)].aliasId = target;
                                    return true;
                                });
}

bool CConfigFile::Load(const std::string& path)
{
    // The old values go before the file is read, so they do not survive a failed load.
    m_values.clear();
    if (GetRootEntries().empty())
        return false;

    std::string text;
    ReadTextFile(path, text);
    std::vector<std::string> lines;
    SplitString(text, lines, "\n", true, true);

    bool ok = true;
    AliasList aliases;
    for (const std::string& line : lines)
    {
        std::string name, valueText;
        SplitAtFirst(line, "=", name, valueText);
        name = Trimmed(name);
        valueText = Trimmed(valueText);
        const CConfigEntry* entry = FindEntry(name);
        // Unknown names and empty values are passed over without making the load fail.
        if (name.empty() || valueText.empty() || !entry || entry->id < 0)
            continue;
        // Names are tried before literals. The alias is only noted, as its target's line may come
        // later; resolved last, it also overrides a direct value given for the same entry.
        if (const CConfigEntry* target = FindEntry(valueText))
        {
            if (target->kind == entry->kind)
                aliases.emplace_back(entry->id, target->id);
            else
                ok = false;
            continue;
        }
        CConfigValue value = ParseValue(entry->kind, valueText);
        if (!value.isSet)
        {
            // One bad line makes the result false, but the remaining lines are still read.
            ok = false;
            continue;
        }
        if (size_t(entry->id) >= m_values.size())
            m_values.resize(size_t(entry->id) + 1);
        m_values[size_t(entry->id)] = std::move(value);
    }
    // ResolveAliases stands first so that it runs even when ok is already false.
    return ResolveAliases(aliases) && ok;
}

bool CConfigFile::Save(const std::string& path, bool askParent) const
{
    const std::vector<CConfigEntry>& entries = GetRootEntries();
    if (entries.empty())
        return false;

    std::vector<std::string> lines;
    for (const CConfigEntry& entry : entries)
    {
        const CConfigValue& value = GetValue(entry.id, askParent);
        const CConfigEntry* alias = value.aliasId >= 0 ? FindEntry(value.aliasId) : nullptr;
        // An alias is saved as its target's name, so that Load can rebuild the link instead of a
        // detached copy.
        std::string valueText = alias ? alias->name : FormatValue(entry.kind, value);
        if (!valueText.empty())
            lines.push_back(FormatString("%-50s = %s", entry.name.c_str(), valueText.c_str()));
    }
    // With nothing to write, an existing file is left as it is and the call succeeds.
    if (lines.empty())
        return true;
    std::stable_sort(lines.begin(), lines.end(), CompareLines);

    CreateFolderPath(GetPathFolder(path));
    std::string text;
    JoinStrings(lines, text, "\r\n", true);
    return WriteTextFile(path, text);
}

// A value that is not set signals failure, which Load checks through isSet.
CConfigValue CConfigFile::ParseValue(int32_t kind, const std::string& text)
{
    switch (kind)
    {
    case kConfigKindBool:
    {
        std::string lower = LowerAscii(text);
        if (lower == "yes" || lower == "no")
            return CConfigValue::FromBool(lower == "yes");
        return {};
    }
    case kConfigKindFloat:
        return CConfigValue::FromFloat(float(platform::ToDouble(text)));
    case kConfigKindInt:
        return CConfigValue::FromInt(platform::ToInt(text));
    case kConfigKindString:
        // The length test stops a lone quote from serving as both ends. Inner quotes are kept as
        // they are, with no escapes.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            return CConfigValue::FromString(text.substr(1, text.size() - 2));
        return {};
    case kConfigKindColour:
    {
        if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9))
            return {};
        // Three shifts carry the initial ff into the top byte: #102030 becomes 0xff102030. With
        // eight digits the first pair fills that byte.
        uint32_t colour = text.size() == 7 ? 0xffu : 0u;
        for (size_t at = 1; at < text.size(); at += 2)
            colour = colour << 8 | ParseChannel(text, at);
        return CConfigValue::FromColour(colour);
    }
    default:
        return {};
    }
}

// Kinds not listed give an empty text, and Save then omits the line.
std::string CConfigFile::FormatValue(int32_t kind, const CConfigValue& value)
{
    switch (kind)
    {
    case kConfigKindBool:
        return value.boolValue ? "yes" : "no";
    case kConfigKindFloat:
        // Six decimals are kept, so 0.0000004 is written as 0.000000 and reads back as 0.
        return FormatString("%f", double(value.floatValue));
    case kConfigKindInt:
        return FormatString("%d", value.intValue);
    case kConfigKindString:
        return '"' + value.stringValue + '"';
    case kConfigKindColour:
        // All eight digits are written, so a colour read as #102030 is saved as #ff102030.
        return FormatString("#%02x%02x%02x%02x", value.colour >> 24, value.colour >> 16 & 0xff,
                            value.colour >> 8 & 0xff, value.colour & 0xff);
    default:
        return {};
    }
}

// The keys put "viewScale" before "gridSize", since "Scale" sorts before "Size"; Save's stable
// sort leaves equal keys in id order.
bool CConfigFile::CompareLines(const std::string& left, const std::string& right)
{
    // Byte strings compare unsigned, as the single-byte code page's comparison does.
    return LineKey(left) < LineKey(right);
}
