/*
 * Looks up shortcuts by component type, and types by shortcut, in one static list of pairs shared
 * by the whole process. Both lookups go through EnsureLoaded, which calls LoadQuickKeys until that
 * has marked the table as loaded. Both scan from the front, so the list may hold duplicates and
 * the earliest entry wins.
 */
#include "editor/support/toolbox/QuickKeys.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "platform/ProcessState.h"

namespace
{

constexpr int32_t kHighestTypeId = 1199;

struct QuickKeyTable
{
    std::vector<std::pair<int32_t, CShortcut>> entries = GetDefaultShortcuts();
    bool loaded = false;
};

QuickKeyTable& Table()
{
    static QuickKeyTable table;
    return table;
}

void EnsureLoaded()
{
    if (!Table().loaded)
        LoadQuickKeys();
}

} // namespace

std::string GetQuickKeysFileName()
{
    return "quick.setting";
}

std::string GetQuickKeysPath()
{
    return GetSettingsFolder() + "/" + GetQuickKeysFileName();
}

void LoadQuickKeys()
{
    // Returns before loaded is set, so in other run modes the table keeps its defaults and each
    // lookup comes back here.
    if (GetRunMode() != 0)
        return;
    QuickKeyTable& table = Table();
    table.entries = GetDefaultShortcuts();
    std::string text;
    if (ReadTextFile(GetQuickKeysPath(), text))
    {
        // A readable file replaces the defaults even when none of its lines is valid, which leaves
        // the table empty.
        table.entries.clear();
        table.entries.reserve(64);
        std::vector<std::string> lines;
        SplitString(text, lines, "\n", true, true);
        for (const std::string& rawLine : lines)
        {
            std::string before;
            std::string after;
            // Upper-casing lets Parse, which matches exactly, accept 29=ctrl+d as type 29 with
            // CTRL and D.
            SplitAtFirst(UpperAscii(rawLine), "=", before, after);
            before = Trimmed(before);
            after = Trimmed(after);
            if (before.empty() || after.empty())
                continue;
            // The leading decimal number, 0 when there is none; a number too large for a long
            // is out of range like any other.
            const long id = std::strtol(before.c_str(), nullptr, 10);
            if (id < 0 || id > kHighestTypeId)
                continue;
            CShortcut shortcut;
            shortcut.Parse(after);
            if (shortcut.key >= 0)
                table.entries.emplace_back(static_cast<int32_t>(id), shortcut);
        }
    }
    table.loaded = true;
}

CShortcut GetQuickKeyForType(int32_t typeId)
{
    EnsureLoaded();
    for (const auto& [id, shortcut] : Table().entries)
        if (id == typeId)
            return shortcut;
    return CShortcut();
}

int32_t FindTypeForQuickKey(const CShortcut& shortcut)
{
    EnsureLoaded();
    // Equality covers the key and all three modifiers, so CTRL+D does not find a type bound to D.
    for (const auto& [id, bound] : Table().entries)
        if (bound == shortcut)
            return id;
    return -1;
}

void ResetQuickKeys()
{
    Table() = QuickKeyTable();
}
