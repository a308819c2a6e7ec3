#pragma once
// The format version of the schematic and module streams that this system writes. Every load
// takes the version of its stream and reads older layouts by tests on it.

constexpr int kCurrentFileVersion = 170;

// The current format version: 170.
int GetCurrentFileVersion();
