/*
 * Splits file work into a request, the disk work and a result. A trigger gathers the input strings
 * into a request, a static function works from that request alone without touching the component,
 * and a callback then fires the outputs.
 */
#include "primitives/system/InstTextFile.h"

#include "engine/Paths.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "primitives/system/ParsePath.h"

CInstTextLoad::CInstTextLoad(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_read(&Read, [this](TextRead& read) { TakeText(read); })
{
}

void CInstTextLoad::L2R_TriggerId(int32_t, int index)
{
    // A deferred trigger ends here, before the path input is read.
    if (index != 1 || m_handOver.Defer(*this, index))
        return;
    m_read.RequestOrRunAtOnce(GetSynth(),
                              ResolveSchematicFilePath(*this, GetInput(0)->GetString(NewPassId())));
}

CInstTextLoad::TextRead CInstTextLoad::Read(std::string& path)
{
    const CSlowStep slow("text file");
    TextRead read;
    read.opened = ReadTextFile(path, read.text);
    return read;
}

void CInstTextLoad::TakeText(TextRead& read)
{
    // An empty file that opened also leaves an empty text but still fires both outputs; only a
    // failed open stays quiet.
    m_text = read.opened ? std::move(read.text) : std::string();
    if (!read.opened)
        return;
    TriggerOutput(*this, 0, NewPassId());
    TriggerOutput(*this, 1, NewPassId());
}

std::string CInstTextLoad::R2L_GetString(int32_t, int)
{
    return m_paintedText.Read(GetSynth(), [this] { return m_text; });
}

CInstTextSave::CInstTextSave(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_write(&Write,
                                                [this](bool& written)
                                                {
                                                    if (written)
                                                        TriggerOutput(*this, 0, NewPassId());
                                                })
{
    // A save asked for just before the close is written all the same.
    m_write.KeepWorkWhenGone();
}

void CInstTextSave::L2R_TriggerId(int32_t, int index)
{
    if (index != 2 || m_handOver.Defer(*this, index))
        return;
    // Text and path are both taken now, so later changes at the inputs do not alter a save that
    // waits.
    m_write.RequestOrRunAtOnce(
        GetSynth(), {GetInput(0)->GetString(NewPassId()),
                     ResolveSchematicFilePath(*this, GetInput(1)->GetString(NewPassId()))});
}

bool CInstTextSave::Write(SaveRequest& request)
{
    const CSlowStep slow("text save");
    const std::string& text = request.text;
    const std::string& path = request.path;
    int kilobytes = 0;
    int megabytes = 0;
    float gigabytes = 0;
    // For 5000 bytes of text the limit is 5000 / 1000 + 1 = 6: 6 free kilobytes refuse the save, 7
    // let it go on. If the query itself fails, the save is tried anyway.
    if (GetDiskFreeSpaceInfo(CParsePath(path, false, false).GetFolder(), kilobytes, megabytes,
                             gigabytes) &&
        static_cast<uint64_t>(kilobytes) <= text.size() / 1000 + 1)
        return false;
    // Made only after the room check, so a refused save leaves no new folders behind.
    CreateFolderPath(GetPathFolder(path));
    return WriteTextFile(path, text);
}
