#pragma once
// The cell operations of the preset table text: tab-separated cells on CR LF lines, strings
// escaped so that tabs and line breaks inside them keep the layout. Each Take/Parse operation
// consumes what it reads from the front of a view of the text, so that a whole table reads in
// time linear in its length.

#include <string>
#include <string_view>
#include <vector>

// Skips blanks and tabs, then takes the cell up to the next tab, carriage return or line feed
// (which stays in the text) and unescapes it. When the text then starts with a line end, or
// is empty, the cell is the default and only the blanks are consumed.
std::string TakeTableCell(std::string_view& text, const std::string& fallback);
// Consumes the text up to, not including, the first carriage return or line feed.
void TakeRestOfLine(std::string_view& text);
// Skips blanks and tabs (not line ends) and takes the longest run of digits, "-" and "+";
// the default when the run is empty.
int ParseIntCell(std::string_view& text, int fallback);
// The same with digits, "-", "+", "e", "E" and ".".
float ParseFloatCell(std::string_view& text, float fallback);
// Removes leading blanks, tabs, carriage returns and line feeds.
void SkipWhiteSpace(std::string_view& text);

// "%.6f"; the escaped string. Booleans have their list forms (graph/BoolList.h).
void AppendFloatText(std::string& text, float value);
void AppendStringText(std::string& text, const std::string& value);
// The escaped strings separated by single tabs.
void StringVectorToText(std::string& text, const std::vector<std::string>& values);
