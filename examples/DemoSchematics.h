#pragma once
// The demo schematics, built through the system's own classes (factory table, modules, pins,
// presets, links) and saved in the form an export appends to a plug-in; and the plug-ins made
// of them with the container writer. Each host parameter is a float preset whose name comes
// from a String edit linked to its name input, so the host lists it by that name.

#include <cstdint>
#include <string>
#include <vector>

class CInst;
class CInstCustom;

enum class DemoKind
{
    Tone,   // a generator: "Pitch" and "Level" are host parameters, two outputs
    Effect, // processes the host's input: "Gain", then a soft clip, one input, two outputs
    Synth,  // plays the host's MIDI notes: "Cutoff", "Resonance", "Attack", "Release",
            // "Volume", two outputs
};

struct DemoDescription
{
    DemoKind kind;
    const char* fileName;   // the plug-in's file name, e.g. "VelmorantTone.so"
    const char* effectName; // what the host shows
    const char* uniqueId;   // four characters
    bool isSynth;
};

const std::vector<DemoDescription>& GetDemoDescriptions();

// The DSP code of each demo: what its code components carry.
std::vector<const char*> GetDemoDspCodes(DemoKind kind);

// The schematic stream of a demo: header, image pool, the root module in export form, the
// preset manager and delay compensation paths.
std::vector<uint8_t> BuildDemoSchematic(const DemoDescription& demo);

// A schematic of count code components in a chain, running codes in turn: each takes the
// previous one's first output on its first input, the last one feeds both host outputs. With
// no components the outputs stay unlinked. Each code declares a first input and output.
std::vector<uint8_t> BuildCodeChainSchematic(int32_t count, const std::vector<const char*>& codes);

// Every demo plug-in made from pluginPath into the folder, under its file name. False with a
// message when one cannot be written.
bool MakeDemoPlugins(const std::string& pluginPath, const std::string& folder, std::string& error);

// Appends the schematic to a copy of pluginPath and writes it to targetPath (scratch files go
// to scratchFolder). False with a message when the plug-in cannot be written.
bool MakeDemoPlugin(const std::vector<uint8_t>& schematic, const std::string& pluginPath,
                    const std::string& targetPath, const std::string& scratchFolder,
                    std::string& error);
