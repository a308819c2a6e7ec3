#pragma once
// The demo schematics, built through the system's own classes (factory table, modules, pins,
// presets, links) and saved in the form an export appends to a plug-in; and the plug-ins made
// of them with the container writer. Each host parameter is a float preset whose name comes
// from a String edit linked to its name input, so the host lists it by that name.

#include "DemoSignals.h"

#include <cstdint>
#include <string>
#include <vector>

class CInst;
class CInstCustom;
class SchematicBuilder;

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

// The host parameters, in order: a float preset each, linked to the preset manager (which
// makes them host parameters in the order they are linked), named by a String edit on its
// name input. Answers the presets.
std::vector<CInst*> AddParameters(SchematicBuilder& schematic, CInst* manager,
                                  const std::vector<DemoParameter>& parameters);

// The demo's components in the builder's root module, saved at the zoom of its front panel.
void BuildDemo(SchematicBuilder& schematic, const DemoDescription& demo);

// The DSP code of each demo: what its code components carry.
std::vector<const char*> GetDemoDspCodes(DemoKind kind);

// The schematic stream of a demo as its export writes it before zipping: header, image pool,
// the root module in export form, the preset manager and delay compensation paths.
std::vector<uint8_t> BuildDemoSchematic(const DemoDescription& demo);

// A schematic of count code components in a chain, running codes in turn: each takes the
// previous one's first output on its first input, the last one feeds both host outputs. With
// no components the outputs stay unlinked. Each code declares a first input and output.
std::vector<uint8_t> BuildCodeChainSchematic(int32_t count, const std::vector<const char*>& codes);

// A demo exported as the module export makes a 64-bit VST 2 plug-in, from the template in the
// application folder. False with a message when it cannot be written.
bool ExportDemoPlugin(const DemoDescription& demo, const std::string& targetPath,
                      std::string& error);

// A copy of the plug-in in a folder inside the given one that stands for the application
// folder while the scope lasts, so that the export finds it as its 64-bit VST 2 template.
class DemoTemplateScope
{
public:
    DemoTemplateScope(const std::string& pluginPath, const std::string& folder);
    ~DemoTemplateScope();
    DemoTemplateScope(const DemoTemplateScope&) = delete;
    DemoTemplateScope& operator=(const DemoTemplateScope&) = delete;

    bool IsReady() const { return m_ready; }
    // Why it is not ready.
    std::string error;

private:
    std::string m_folder;
    std::string m_previous;
    bool m_ready = false;
};

// Every demo plug-in exported from pluginPath (as the template) into the folder, under its
// file name. False with a message when one cannot be written.
bool MakeDemoPlugins(const std::string& pluginPath, const std::string& folder, std::string& error);

// Appends the schematic to a copy of pluginPath and writes it to targetPath (scratch files go
// to scratchFolder). False with a message when the plug-in cannot be written.
bool MakeDemoPlugin(const std::vector<uint8_t>& schematic, const std::string& pluginPath,
                    const std::string& targetPath, const std::string& scratchFolder,
                    std::string& error);
