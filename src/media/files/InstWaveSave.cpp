#include "media/files/InstWaveSave.h"

#include "engine/Paths.h"
#include "graph/ConnectorIn.h"
#include "graph/MemBlock.h"
#include "media/files/MediaComponentSupport.h"
#include "media/files/WaveFileWriter.h"

namespace
{

struct FormatName
{
    const char* text;
    int32_t format;
};

constexpr FormatName kFormatNames[] = {
    {"float32", kWaveFloat32},
    {"int24", kWaveSigned24},
    {"int32", kWaveSigned32},
    {"int8", kWaveUnsigned8},
};

} // namespace

CInstWaveSave::CInstWaveSave(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

int32_t CInstWaveSave::FormatFromText(const std::string& text)
{
    for (const FormatName& name : kFormatNames)
    {
        if (text == name.text)
            return name.format;
    }
    return kWaveSigned16;
}

std::string CInstWaveSave::TargetPath(const std::string& path)
{
    std::string name = GetPathFileName(path);
    SplitFileExtension(name);
    if (name.empty())
        return {};
    return GetPathFolder(path) + "/" + name + ".wav";
}

void CInstWaveSave::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1)
        return;
    TriggerOutput(*this, SaveFile(passId) ? 0 : 1, NewPassId());
}

bool CInstWaveSave::SaveFile(int32_t passId)
{
    CMemBlock* block = GetInput(0)->R2L_GetMem(passId);
    if (block == nullptr)
        return false;
    std::string path = GetInput(2)->GetString(passId);
    std::string folder = GetPathFolder(path);
    CreateFolderPath(folder);
    if (!IsDirectory(folder))
        return false;
    std::string target = TargetPath(path);
    if (target.empty())
        return false;
    CWaveFileWriter writer;
    bool saved = writer.Open(target, FormatFromText(GetInput(4)->GetString(passId)),
                             GetInput(3)->GetInt(passId), block->GetChannelLayout()) &&
                 writer.Write(static_cast<const float*>(block->GetData()), block->GetSize() / 4);
    writer.Close();
    return saved;
}
