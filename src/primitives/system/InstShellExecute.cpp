#include "primitives/system/InstShellExecute.h"

#include "engine/Helpers.h"
#include "engine/Paths.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Text.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/Process.h"
#include "platform/sys/ShellOpen.h"

namespace
{

constexpr const char* kOpenLine = "open";
constexpr const char* kElevatedPrefix = "runas";
constexpr size_t kElevatedPrefixLength = 5;

// Starts the program of the line, with the line's own arguments followed by the parameters, in
// the program's folder; false when it could not be started.
bool RunCommandLine(const std::string& line, const std::string& parameters, bool wait)
{
    std::vector<std::string> arguments = platform::SplitCommandLine(line + " " + parameters);
    if (arguments.empty() || arguments.front().empty())
        return false;
    const std::string program = arguments.front();
    arguments.erase(arguments.begin());
    return RunCommand(program, arguments, GetPathFolder(program), wait);
}

} // namespace

CInstShellExecute::CInstShellExecute(CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(kTypeId, parent, position)
{
}

void CInstShellExecute::L2R_TriggerId(int32_t, int index)
{
    if (index != 2 || DeferToGuiThread(index))
        return;
    const std::string line = GetInput(0)->GetString(NewPassId());
    const std::string parameters = GetInput(1)->GetString(NewPassId());
    const bool wait = !GetInput(3)->GetBoolean(NewPassId());
    {
        // The start, and the wait for the program's end, take as long as they take: the pass
        // lets the audio mutex go meanwhile.
        platform::GuiPassPause pause;
        // The line "open" has no folder: the document opens from the caller's.
        if (line == kOpenLine)
            platform::ShellOpen({{}, NativePath(parameters), {}, {}});
        // An empty line names no program: the parameters are never run in its place.
        else if (!Trimmed(line).empty() &&
                 line.compare(0, kElevatedPrefixLength, kElevatedPrefix) != 0)
            RunCommandLine(line, parameters, wait);
    }
    TriggerOutput(*this, 0, NewPassId());
}

bool CInstShellExecute::IsInputLinked(int index)
{
    return index != 2 && CInst::IsInputLinked(index);
}

CInstWebURL::CInstWebURL(CInstCustom* parent, platform::PointF position)
    : CInstAudioDeferred(kTypeId, parent, position)
{
}

void CInstWebURL::L2R_TriggerId(int32_t, int index)
{
    if (index != 1 || DeferToGuiThread(index))
        return;
    const std::string address = GetInput(0)->GetString(NewPassId());
    platform::GuiPassPause pause;
    if (!address.empty())
        platform::ShellOpen({kOpenLine, platform::Cp1252ToUtf8(address), {}, {}});
}

bool CInstWebURL::IsInputLinked(int)
{
    return false;
}
