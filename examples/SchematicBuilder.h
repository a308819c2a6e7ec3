#pragma once
// A schematic made in code as the editor makes one: a root module in a synth of its own,
// components made through the factory table, links that both ends hear of; saved in the form
// an export appends to a plug-in. The demos and the tests that load schematics in a host are
// built with it.

#include "engine/Synth.h"
#include "graph/SchematicHeader.h"

#include <cstdint>
#include <string>
#include <vector>

class CConnectorIn;
class CConnectorOut;
class CInst;
class CInstCustom;
class CInstStreamCode;

class SchematicBuilder
{
public:
    // The header starts as an export writes it (format version, zoom, code buffer size); the
    // caller fills in the plug-in's names and counts.
    explicit SchematicBuilder(const std::string& rootLabel = {});
    ~SchematicBuilder();
    SchematicBuilder(const SchematicBuilder&) = delete;
    SchematicBuilder& operator=(const SchematicBuilder&) = delete;

    CInstCustom* Root() const { return m_root; }
    CSynth& Synth() { return m_synth; }

    // A component of the type made by the factory table, placed in the root module.
    CInst* Add(int32_t typeId, float x, float y, const std::string& label = {});
    template <typename T> T* Add(float x, float y, const std::string& label = {})
    {
        return static_cast<T*>(Add(T::kTypeId, x, y, label));
    }

    // A DSP code component carrying the code. Its inputs are the code's declared inputs in
    // order; output 0 carries the compiled text, the declared outputs follow it.
    CInstStreamCode* AddCode(float x, float y, const std::string& label, const std::string& code);

    // Links an output to an input in the root module; both ends settle their types on it.
    void Link(CConnectorOut* output, CConnectorIn* input);

    // The schematic stream: header, image pool, the root module in its export form (which
    // carries no sequencer media), then the paths (child indexes) to the preset manager and to
    // the delay-compensation component.
    std::vector<uint8_t> Save(const std::vector<int32_t>& presetManagerPath = {},
                              const std::vector<int32_t>& delayPath = {});

    CSchematicHeader header;

private:
    CSynth m_synth;
    CInstCustom* m_root = nullptr;
};
