#pragma once
// A set of named, typed values described by a static entry table, kept in a settings file of
// "name = value" lines. Values are asked by entry id; names matter only in the file. A root is
// built over the table and holds its defaults; a child over a root loads the user's file and
// answers every id the file does not set from its parent.
//
// The file is Windows-1252 text, one "%-50s = %s" line per entry, CR LF between lines. A value
// is "yes" or "no", a number in the C locale, a string between double quotes, a colour
// "#aarrggbb" (or "#rrggbb", opaque), or the name of another entry of the same kind, which
// makes the entry take that entry's value (an alias).

#include "style/ConfigValue.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CConfigFile
{
public:
    // A root over the table: every value is the table's default, and reference entries take
    // the kind and the value at the end of their chain.
    explicit CConfigFile(const std::vector<CConfigEntry>& entries);
    // A child that answers unset ids from parent. Throws std::runtime_error("Parent config
    // doesn't have entries") when parent is null or its root has no entries.
    explicit CConfigFile(const CConfigFile* parent);
    virtual ~CConfigFile() = default;
    CConfigFile(const CConfigFile&) = delete;
    CConfigFile& operator=(const CConfigFile&) = delete;

    // The own record of id, or the empty record for an id outside the own table; with
    // askParent, a record without a value is asked of the parent, up the whole chain.
    virtual const CConfigValue& GetValue(int32_t id, bool askParent) const;
    // Copies value into the own record of id; an id outside the own table is ignored.
    virtual void SetValue(int32_t id, const CConfigValue& value);
    // Replaces the own values with the file's. A file that cannot be read counts as empty.
    // False when the root has no entries, a line's value does not fit its entry's kind, or an
    // alias names an entry of another kind or one the file does not set; every other line
    // stays taken.
    virtual bool Load(const std::string& path);
    // Writes one line per entry (values through GetValue with askParent), sorted by
    // CompareLines, creating the file's folders. True when written or when there was nothing
    // to write; false when the root has no entries or the file cannot be created.
    virtual bool Save(const std::string& path, bool askParent) const;

    // The entries of the root of the chain, sorted by id.
    const std::vector<CConfigEntry>& GetRootEntries() const;
    // The first root entry whose name equals name exactly; null when none does.
    const CConfigEntry* FindEntry(const std::string& name) const;

    // The value text of a kind, both ways; a text that does not fit gives an unset record, a
    // kind without a text form the empty text.
    static CConfigValue ParseValue(int32_t kind, const std::string& text);
    static std::string FormatValue(int32_t kind, const CConfigValue& value);
    // Orders saved lines so that the entries of one area stand together: the key of a line
    // drops its first character and the lower-case run behind it, so "ColorLinkDefault" and
    // "FloatLinkWidth" sort under "LinkDefault" and "LinkWidth".
    static bool CompareLines(const std::string& left, const std::string& right);

private:
    // (entry, target) pairs of ids: an entry that takes the value of its target.
    using AliasList = std::vector<std::pair<int32_t, int32_t>>;

    const CConfigEntry* FindEntry(int32_t id) const;
    void PropagateAliasTypes(const AliasList& aliases);
    // Copies each target's record into its entry's record, in passes until nothing changes;
    // true when every alias resolved.
    bool ResolveAliases(const AliasList& aliases);

    CConfigValue m_empty;
    std::vector<CConfigValue> m_values;
    // Sorted by id; empty in a child.
    std::vector<CConfigEntry> m_entries;
    const CConfigFile* m_parent = nullptr;
};
