/*
 * Tracks files dragged over an area and gives out their paths, the position, whether they hover
 * and when they are dropped. L2R_Mouse tests the area, lets FilterDroppedFiles choose the paths,
 * stores the results and then triggers the outputs. m_over remembers whether accepted files are
 * hovering, so output 3 fires on changes and not at every event. The list and the point are
 * written under the engine guard, which is released before the triggers.
 */
#include "primitives/gui/InstMouseDropFiles.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "graph/RequestLock.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>

namespace
{

// Drop events: files over the window, the drag left it, files dropped.
constexpr int32_t kFilesOver = kMouseDragEnter;
constexpr int32_t kFilesLeft = kMouseDragOver;
constexpr int32_t kFilesDropped = kMouseDrop;

// A file type as typed ("*.WAV", "wav") as the extension it names (".wav").
std::string ExtensionOfType(const std::string& type)
{
    // The dot is dropped too, because one is already put in front: "*.wav" and "wav" both become
    // ".wav". Case is kept, so the caller passes the type in lower case.
    static constexpr std::string_view kDropped = " <>|\\/.*?\";,:";
    std::string extension = ".";
    for (char c : type)
        if (kDropped.find(c) == std::string_view::npos)
            extension += c;
    return extension;
}

std::string ExtensionOfPath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    // A path without a dot gives an empty string, which matches nothing, as each extension in the
    // list starts with a dot.
    return dot == std::string::npos ? std::string() : LowerAscii(path.substr(dot));
}

} // namespace

std::vector<std::string> FilterDroppedFiles(const std::vector<std::string>& paths,
                                            const std::string& fileTypes, bool allowFolders,
                                            int32_t maxCount)
{
    const std::string types = LowerAscii(Trimmed(fileTypes));
    std::vector<std::string> extensions;
    if (!types.empty())
    {
        std::vector<std::string> parts;
        SplitString(types, parts, ",", false, false);
        for (const std::string& part : parts)
            extensions.push_back(ExtensionOfType(part));
    }
    // Zero and negative counts mean one file; converted directly, -1 would become a huge limit.
    // The first matching paths in the given order are kept.
    const size_t limit = size_t(maxCount < 2 ? 1 : maxCount);
    std::vector<std::string> kept;
    for (const std::string& path : paths)
    {
        if (kept.size() >= limit)
            break;
        const bool folder = IsDirectory(path);
        bool keep;
        // With no types given every file passes, and folders pass if allowed. With types given,
        // allowed folders pass whatever their name.
        if (extensions.empty())
            keep = !folder || allowFolders;
        else
            keep = (allowFolders && folder) || std::find(extensions.begin(), extensions.end(),
                                                         ExtensionOfPath(path)) != extensions.end();
        if (keep)
            kept.push_back(path);
    }
    return kept;
}

CInstMouseDropFiles::CInstMouseDropFiles(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstMouseDropFiles::GetName()
{
    return ComponentText(23817, "Drop Files");
}

std::string CInstMouseDropFiles::GetHelpText()
{
    return ComponentText(23818, "Files dragged over and dropped on an area of a view.");
}

void CInstMouseDropFiles::L2R_Mouse(int32_t, CMouseEventInfo& event, int)
{
    const int32_t kind = event.m_kind;
    if (kind != kFilesOver && kind != kFilesLeft && kind != kFilesDropped)
        return;
    const int32_t passId = NewPassId();
    bool inside = false;
    // When the drag has left, the point is not looked at and the event counts as outside. So does
    // a missing area.
    if (kind != kFilesLeft)
        if (platform::RectF* area = InputArea(*this, 1, passId))
            inside = area->Contains(event.m_point);
    // The filter, which asks the file system about each path, runs on entry and again for the
    // drop. Moves in between keep the list found on entry.
    if (inside && (!m_over || kind == kFilesDropped))
    {
        std::vector<std::string> kept =
            FilterDroppedFiles(event.m_files, InputString(*this, 2, passId),
                               InputBoolean(*this, 3, passId), InputInt(*this, 4, passId));
        // Files of which none is accepted are treated as if they were outside the area, so the
        // event is not claimed unless it ends a hover.
        if (kept.empty())
            inside = false;
        else
        {
            {
                OptionalAudioEngineGuard lock(GetSynth() != nullptr);
                // Swapping keeps the guarded part short: the old list is freed with kept, after
                // the guard is gone.
                m_files.swap(kept);
            }
            TriggerOutput(*this, 0, NewPassId());
        }
    }
    if (inside)
    {
        {
            OptionalAudioEngineGuard lock(GetSynth() != nullptr);
            // The event's own point, not one relative to the area.
            m_point = event.m_point;
        }
        TriggerOutput(*this, 1, NewPassId());
        TriggerOutput(*this, 2, NewPassId());
        if (kind == kFilesDropped)
        {
            // The drop is reported once files and position are in place and before output 3 goes
            // false. A drop that had no hover before it leaves output 3 untriggered.
            TriggerOutput(*this, 4, NewPassId());
            if (m_over)
            {
                m_over = false;
                TriggerOutput(*this, 3, NewPassId());
            }
        }
        else if (!m_over)
        {
            m_over = true;
            TriggerOutput(*this, 3, NewPassId());
        }
        event.m_claimed = true;
    }
    else if (m_over)
    {
        // Reached when the drag leaves the area or the window, or when a drop has no accepted
        // file. The last list and point stay readable.
        m_over = false;
        TriggerOutput(*this, 3, NewPassId());
        event.m_claimed = true;
    }
}

CInst::StringArray* CInstMouseDropFiles::R2L_GetStringArray(int32_t, int index)
{
    return index == 0 ? m_answers.Answer(GetSynth(), m_files) : nullptr;
}

float CInstMouseDropFiles::R2L_GetFloat(int32_t, int index)
{
    CRequestLock lock(GetSynth());
    switch (index)
    {
    case 1:
        return m_point.X;
    case 2:
        return m_point.Y;
    default:
        return 0;
    }
}

bool CInstMouseDropFiles::R2L_GetBoolean(int32_t, int index)
{
    return index == 3 && m_over;
}
