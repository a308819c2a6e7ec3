#pragma once
// File paths that come from schematic data, taken through the path parser.

#include <string>

class CInst;

// The path that a file component opens for the text of its input. Inside an engine, a relative
// path is resolved against the schematic's folder, and a bare file name is looked for there.
std::string ResolveSchematicFilePath(CInst& component, const std::string& text);
