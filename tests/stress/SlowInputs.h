#pragma once
// The slow inputs of the types whose triggers or ticks read a file or the network, decode, wait
// for a device or compute at length: a picture file, a large body from a local server, a large
// kernel on a frame, a long curve, large text, wave and instrument files, a large frame for the
// detectors, a folder of many files to search. The stress gives such an input its slow value
// alone (no other driver), and reports for every type id the longest hold of the audio mutex by a
// pass of a GUI-lock holder and by a block (a trigger on the audio thread runs inside one).

#include <cstddef>

class CInst;
class SchematicBuilder;

// Links the input's slow value, for the types that have one; true when it did, and then the
// input takes no other driver.
bool LinkSlowInput(SchematicBuilder& schematic, int typeId, CInst* component, size_t input);

// Before the plug-in runs: the holds are counted from zero, those of blocks too.
void StartHoldReport();
// After it closed: prints the longest holds and the slow steps (CSlowStep) the type ran,
// "stress: type id N holds: ...".
void ReportLongestHolds(int typeId);
