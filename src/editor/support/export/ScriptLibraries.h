#pragma once
// The script library files that an export carries, and the certificate with them.

class CContainerWriter;

// Loaded-only: the ".rb" files the interpreter has loaded, each under its path relative to the
// first load-path folder that holds it (files under none are not carried). Otherwise the
// ".rb" files of the application folder's "RubyInc" and "RubyBin64" (64-bit) or "RubyBin32",
// at any depth, under their paths relative to the application folder. Then "cert.pem" of the
// application folder. Files that cannot be opened are left out without a message.
void AddScriptLibraries(CContainerWriter& writer, bool loadedOnly, bool is64Bit);
