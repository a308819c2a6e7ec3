#pragma once
// The schematic stream of the tools' test plug-ins, written as an export writes it: the
// header, the image pool, the root module in its export form, then the paths to the preset
// manager and the delay compensation.

#include "engine/CodeBuffer.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/SchematicHeader.h"
#include "platform/Archive.h"

#include <cstdint>
#include <functional>
#include <vector>

// A header at zoom 1 with the size of each generated-code buffer, as an export fills it.
inline CSchematicHeader TestPluginHeader(const char* uniqueId, const char* effectName)
{
    CSchematicHeader header;
    header.m_formatVersion = CSchematicHeader::kFormatVersion;
    header.m_zoom = 1.0f;
    header.m_codeBufferSize = GetCodeBufferSize();
    header.m_uniqueId = uniqueId;
    header.m_effectName = effectName;
    return header;
}

// Without `paths`, the stream says there is neither a preset manager nor a delay compensation.
inline std::vector<uint8_t>
SaveExportedSchematic(CSynth& synth, CInstCustom* root, const CSchematicHeader& header,
                      const std::function<void(platform::Archive&)>& paths = {})
{
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::kStore);
    WriteSchematicHeader(ar, header);
    synth.m_imagePool.Save(ar);
    synth.m_readingSchematic = true;
    root->SaveCommon(ar);
    synth.m_readingSchematic = false;
    if (paths)
        paths(ar);
    else
        ar << int32_t(0) << int32_t(0);
    return file.Detach();
}
