#pragma once
// The file that a component opens or writes for the text of its path input.

#include <string>

class CInst;

// The path parsed as a file path. Inside an engine, a relative path is resolved against the
// schematic's folder, and a bare file name is placed in it.
std::string ResolveComponentFilePath(CInst& component, const std::string& text);
