/*
 * A save trigger copies the wave and the settings into a request, and Write creates the folder and
 * writes the file from that copy alone. Its result picks the output to fire, 0 or 1. A missing
 * wave fires output 1 straight from the trigger, without a request.
 */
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

// 16-bit has no entry because it is the fallback of FormatFromText; "Float32" with a capital also
// ends there.
constexpr FormatName kFormatNames[] = {
    {"float32", kWaveFloat32},
    {"int24", kWaveSigned24},
    {"int32", kWaveSigned32},
    {"int8", kWaveUnsigned8},
};

} // namespace

CInstWaveSave::CInstWaveSave(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position),
      m_write(&Write, [this](bool& saved) { TriggerOutput(*this, saved ? 0 : 1, NewPassId()); })
{
    // A save asked for just before the close is written all the same.
    m_write.KeepWorkWhenGone();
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
    // Only the last extension is replaced: "takes/one.mp3" becomes "takes/one.wav". A name that is
    // empty without its extension gives an empty target, which Write reports as a failure.
    std::string name = GetPathFileName(path);
    SplitFileExtension(name);
    if (name.empty())
        return {};
    return GetPathFolder(path) + "/" + name + ".wav";
}

void CInstWaveSave::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1 || m_handOver.Defer(*this, index))
        return;
    // The pass copies the wave, which a block may change once it is over.
    CMemBlock* block = GetInput(0)->R2L_GetMem(passId);
    if (block == nullptr)
    {
        TriggerOutput(*this, 1, NewPassId());
        return;
    }
    const auto* samples = static_cast<const float*>(block->GetData());
    // The block states its size in bytes, so 4000 bytes are copied as 1000 floats.
    m_write.RequestOrRunAtOnce(
        GetSynth(), {std::vector<float>(samples, samples + block->GetSize() / 4),
                     block->GetChannelLayout(), GetInput(2)->GetString(passId),
                     GetInput(3)->GetInt(passId), FormatFromText(GetInput(4)->GetString(passId))});
}

bool CInstWaveSave::Write(SaveRequest& request)
{
    const CSlowStep slow("wave save");
    std::string folder = GetPathFolder(request.path);
    CreateFolderPath(folder);
    // The folder itself is checked, not the outcome of creating it, so one that already existed is
    // accepted too.
    if (!IsDirectory(folder))
        return false;
    std::string target = TargetPath(request.path);
    if (target.empty())
        return false;
    CWaveFileWriter writer;
    // A failed Open skips the writing and makes the result false.
    bool saved = writer.Open(target, request.format, request.rate, request.channels) &&
                 writer.Write(request.samples.data(), uint32_t(request.samples.size()));
    writer.Close();
    return saved;
}
