/*
 * Builds a schematic in memory and turns it into a byte stream. The constructor puts a root module
 * into the synth's root container; Add and AddCode place components in that module, and Link joins
 * their pins, so both components have to exist first. Save writes the header as it stands at that
 * moment, so names and counts have to be filled in before it.
 */
#include "SchematicBuilder.h"

#include "dsp/InstStreamCode.h"
#include "engine/CodeBuffer.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "media/sequencer/SequencerMediaStream.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"

SchematicBuilder::SchematicBuilder(const std::string& rootLabel)
{
    header.m_formatVersion = CSchematicHeader::kFormatVersion;
    header.m_zoom = 1.0f;
    // As an export writes it: the size of each generated-code buffer.
    header.m_codeBufferSize = GetCodeBufferSize();
    m_root = new CInstCustom(1, m_synth.m_rootContainer, {10.0f, 10.0f}, nullptr);
    m_synth.m_rootContainer->m_content->AddComponent(m_root);
    if (!rootLabel.empty())
        m_root->SetLabel(rootLabel);
}

SchematicBuilder::~SchematicBuilder() = default;

CInst* SchematicBuilder::Add(int32_t typeId, float x, float y, const std::string& label)
{
    CInst* component = CreateInstById(typeId, m_root, {x, y});
    // An empty label leaves the component with whatever label it was made with.
    if (!label.empty())
        component->SetLabel(label);
    m_root->m_content->AddComponent(component);
    return component;
}

CInstStreamCode* SchematicBuilder::AddCode(float x, float y, const std::string& label,
                                           const std::string& code)
{
    auto* component = static_cast<CInstStreamCode*>(Add(kTypeIdDspCode, x, y, label));
    CMultiLineStateData state;
    state.text = code;
    component->SetData(&state);
    return component;
}

void SchematicBuilder::Link(CConnectorOut* output, CConnectorIn* input)
{
    CLink* link = m_root->AddLink(output, input);
    link->Disconnect(false);
    link->Connect(true);
}

std::vector<uint8_t> SchematicBuilder::Save(const std::vector<int32_t>& presetManagerPath,
                                            const std::vector<int32_t>& delayPath)
{
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::kStore);
    WriteSchematicHeader(ar, header);
    m_synth.m_imagePool.Save(ar);
    // The export writes the root module in its export form.
    m_synth.m_readingSchematic = true;
    WriteSequencerMedia(ar, &m_synth);
    m_root->SaveCommon(ar);
    // The flag is set only around the two writes above, so the synth does not stay in export form
    // after the save.
    m_synth.m_readingSchematic = false;
    for (const std::vector<int32_t>* path : {&presetManagerPath, &delayPath})
    {
        // The count comes first, so an empty path is written as a single 0 and {3} as 1, 3.
        ar << int32_t(path->size());
        for (int32_t index : *path)
            ar << index;
    }
    return file.Detach();
}
