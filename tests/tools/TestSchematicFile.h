#pragma once
// Schematics built by a test: components and links made as the editor makes them, the
// schematic stream of the root module as an export writes it, and the plug-in made of it with
// the container tool.

#include "engine/CodeBuffer.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// The root module of a schematic in the engine's root container.
inline CInstCustom* AddRootModule(CSynth& synth)
{
    auto* root = new CInstCustom(1, synth.m_rootContainer, {10.0f, 10.0f}, nullptr);
    synth.m_rootContainer->m_content->AddComponent(root);
    return root;
}

// A component of the type id, made by its factory, in the module.
inline CInst* AddComponent(CInstCustom* module, int typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, module, {x, y});
    module->m_content->AddComponent(component);
    return component;
}

// A link made as the editor makes one: both ends hear of it, so the components settle their
// types on it.
inline void LinkAsEditor(CInstCustom* module, CConnectorOut* output, CConnectorIn* input)
{
    CLink* link = module->AddLink(output, input);
    link->Disconnect(false);
    link->Connect(true);
}

// The header (the caller's names, ids and flags; format version, zoom and code buffer size as an
// export writes them), the image pool and the root module; no preset manager and no delay
// compensation.
inline std::vector<uint8_t> SaveTestSchematic(CSynth& synth, CInstCustom* root,
                                              CSchematicHeader header)
{
    header.m_formatVersion = CSchematicHeader::kFormatVersion;
    header.m_zoom = 1.0f;
    header.m_codeBufferSize = GetCodeBufferSize();
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::kStore);
    WriteSchematicHeader(ar, header);
    synth.m_imagePool.Save(ar);
    synth.m_readingSchematic = true;
    root->SaveCommon(ar);
    synth.m_readingSchematic = false;
    ar << int32_t(0) << int32_t(0);
    return file.Detach();
}

// A copy of the plug-in named fileName in the folder, with the schematic appended.
inline std::string MakeTestPlugin(const TempFolder& folder, const std::vector<uint8_t>& schematic,
                                  const std::string& fileName)
{
    const std::string schematicPath = folder / (fileName + ".vqx");
    std::ofstream(schematicPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(schematic.data()), std::streamsize(schematic.size()));
    const std::string plugin = folder / fileName;
    ProgramRun made =
        RunProgram(VELMORANT_BINARY_DIR "/tools/velmorant-container",
                   {"append", VELMORANT_PLUGIN, plugin, "--schematic", schematicPath});
    EXPECT_EQ(made.status, 0) << made.output;
    return plugin;
}
