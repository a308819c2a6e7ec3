#pragma once
// Display names and help texts of components: the string-table text of the id, or the
// component's built-in text when the table has none (the plug-in carries no string table).

#include <string>

std::string ComponentText(unsigned id, const char* fallback);
