/*
 * Turns a wildcard pattern into a list of file names and serves it in three forms. A trigger reads
 * and resolves the pattern, SearchFiles runs it through glob, and TakeNames swaps the names in and
 * fires the outputs. The list, the count and the joined text are all derived from m_names when
 * requested, so that one swap updates them together.
 */
#include "primitives/system/InstFindFiles.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/RequestLock.h"
#include "platform/Text.h"
#include "primitives/system/ParsePath.h"

#include <glob.h>

namespace
{

// Outside every pass: the names the pattern (a native path) matches, without folder.
CInst::StringArray SearchFiles(const std::string& pattern)
{
    CInst::StringArray names;
    if (pattern.empty())
        return names;
    const CSlowStep slow("find files");
    // Zeroed so that globfree can be called on every path, including a failed glob. A pattern
    // without a match is such a failure and leaves the names empty.
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
        {
            std::string path = found.gl_pathv[i];
            // For "/a/b.wav" the last slash is at 2, so the name starts at 3. Without a slash,
            // npos + 1 wraps to 0 and the whole path is kept.
            names.push_back(platform::Utf8ToCp1252(path.substr(path.find_last_of('/') + 1)));
        }
    globfree(&found);
    return names;
}

} // namespace

CInstFindFiles::CInstFindFiles(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position),
      m_search(&SearchFiles, [this](StringArray& names) { TakeNames(names); })
{
}

std::string CInstFindFiles::GetName()
{
    return ComponentText(21780, "Find Files");
}

std::string CInstFindFiles::GetHelpText()
{
    return ComponentText(21779, "Lists the files that match a wildcard pattern.");
}

void CInstFindFiles::L2R_TriggerId(int32_t, int index)
{
    if (index != 1 || m_handOver.Defer(*this, index))
        return;
    CConnectorIn* input = GetInput(0);
    // A missing input counts as an empty pattern. That skips the path resolution and makes
    // SearchFiles return no names, so the trigger empties the list.
    std::string pattern = input != nullptr ? input->GetString(NewPassId()) : std::string();
    // Backslashes separate folders here, as slashes do (glob would read them as escapes); the
    // file system names files in UTF-8, the system's text is Windows-1252.
    if (!pattern.empty())
        pattern = NativePath(ResolveSchematicFilePath(*this, pattern));
    m_search.RequestOrRunAtOnce(GetSynth(), std::move(pattern));
}

void CInstFindFiles::TakeNames(StringArray& names)
{
    {
        // The inner scope releases this guard before the outputs fire. The version goes up under
        // the same guard as the swap, so the two change together.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_names.swap(names);
        ++m_version;
    }
    for (int output = 0; output < 3; ++output)
        if (CConnectorOut* connector = GetOutput(output))
            connector->L2R_TriggerId(NewPassId());
}

CInst::StringArray* CInstFindFiles::R2L_GetStringArray(int32_t, int)
{
    return m_answers.Answer(GetSynth(), m_names, m_version);
}

int32_t CInstFindFiles::R2L_GetInt(int32_t, int)
{
    return m_paintedCount.Read(GetSynth(), [this] { return static_cast<int32_t>(m_names.size()); });
}

std::string CInstFindFiles::R2L_GetString(int32_t, int index)
{
    if (index != 0)
        return std::string();
    // The names "a" and "b" give "a\r\nb\r\n"; an empty list gives an empty text.
    return m_paintedText.Read(GetSynth(),
                              [this]
                              {
                                  std::string text;
                                  for (const std::string& name : m_names)
                                      text += name + "\r\n";
                                  return text;
                              });
}
