#pragma once
// The stream of a schematic built by a test, as an export writes it for a plug-in: the header,
// the image pool and the root module, saved as the schematic reads it.

#include "engine/CodeBuffer.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/SchematicHeader.h"
#include "platform/Archive.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> SaveSchematicForPlugin(CSynth& synth, CInstCustom* root,
                                                   const char* uniqueId, const char* effectName,
                                                   bool isSynth)
{
    CSchematicHeader header;
    header.m_formatVersion = CSchematicHeader::kFormatVersion;
    header.m_zoom = 1.0f;
    // As an export writes it: the size of each generated-code buffer.
    header.m_codeBufferSize = GetCodeBufferSize();
    if (isSynth)
        header.m_isSynth = 1;
    header.m_uniqueId = uniqueId;
    header.m_effectName = effectName;
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    WriteSchematicHeader(archive, header);
    synth.m_imagePool.Save(archive);
    synth.m_readingSchematic = true;
    root->SaveCommon(archive);
    synth.m_readingSchematic = false;
    archive << int32_t(0) << int32_t(0);
    return file.Detach();
}
