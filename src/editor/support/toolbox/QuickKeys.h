#pragma once
// Quick keys: the process-wide table that binds component type ids to keyboard shortcuts.
// It starts as the sixteen defaults; in the editing environment (run mode 0) the user's file
// "quick.setting" in the settings folder replaces it as a whole, read once on the first
// lookup. Each line of the file binds one type: id "=" shortcut text, e.g. 29=CTRL+D.

#include <cstdint>
#include <string>

#include "editor/support/toolbox/Shortcut.h"

// "quick.setting".
std::string GetQuickKeysFileName();
std::string GetQuickKeysPath();
// Fills the table from the file; nothing outside run mode 0.
void LoadQuickKeys();
// The first binding of the type; an empty shortcut when it has none.
CShortcut GetQuickKeyForType(int32_t typeId);
// The type of the first binding of the shortcut; -1 when none.
int32_t FindTypeForQuickKey(const CShortcut& shortcut);
// For tests: the table back to the defaults and not loaded, so the next lookup reads again.
void ResetQuickKeys();
