#pragma once
// The schematic stream of a root module built by a test, as an export writes it, and the
// plug-in made of it with the container tool.

#include "engine/CodeBuffer.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/SchematicHeader.h"
#include "platform/Archive.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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
