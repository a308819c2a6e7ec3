// The two export commands of a selected module: the dialog, the driver warnings, the overwrite
// questions, one file per chosen architecture (32-bit first), then the program or the test
// host started with the plug-in.

#include "editor/support/export/ExportExecutableDlg.h"
#include "editor/support/export/ExportVst.h"
#include "engine/Paths.h"
#include "engine/Preferences.h"
#include "graph/ExportTarget.h"
#include "graph/InstCustom.h"
#include "hardware/RequiredDllWarnings.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sys/ShellOpen.h"
#include "platform/ui/Cursor.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace
{

constexpr const char* kNoPanelMessage =
    "This module has no front panel, so there is nothing to show when it runs on its own.\n"
    "Give the module a front panel and export it again.";

// The central tickers stay silent from the dialog to the end of the export, through the same
// process-wide flag that a schematic load sets; while files are written the wait cursor shows.
// Both are put back on every path. The schematic window takes the keyboard focus only when
// pressed, never when the pointer passes over it, so there is no focus-on-hover flag to clear
// while the files are written: the progress dialog keeps the focus, and its Cancel the keys.
class ExportSession
{
public:
    ExportSession() : m_timersSilenced(platform::GetProcessState().loading.exchange(true)) {}
    ~ExportSession()
    {
        m_waitCursor.reset();
        platform::GetProcessState().loading = m_timersSilenced;
    }
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    void BeginWriting() { m_waitCursor.emplace(); }

private:
    bool m_timersSilenced;
    std::optional<platform::WaitCursor> m_waitCursor;
};

// A target of one architecture.
struct ExportTargetFile
{
    bool enabled = false;
    std::string path;
};

// Asks about every enabled target that exists, 32-bit first; false when one was refused (or is
// in use), which stops the whole export.
bool ConfirmTargets(const std::array<ExportTargetFile, 2>& targets, ExportTargetKind kind)
{
    for (const ExportTargetFile& target : targets)
        if (target.enabled && !ConfirmExportTarget(target.path, kind))
            return false;
    return true;
}

// Writes each enabled target, 32-bit first, then starts the launch of each one written, so
// that no launched program or host runs while the other file is still being written.
void WriteTargets(const std::array<ExportTargetFile, 2>& targets,
                  const std::function<bool(const std::string&, bool)>& write,
                  const std::function<void(const std::string&, bool)>& launch)
{
    bool written[2] = {false, false};
    for (size_t arch = 0; arch < targets.size(); ++arch)
        written[arch] = targets[arch].enabled && write(targets[arch].path, arch == 1);
    for (size_t arch = 0; arch < targets.size(); ++arch)
        if (written[arch])
            launch(targets[arch].path, arch == 1);
}

bool RefusedWithoutPanel(CInstCustom& module)
{
    if (module.HasPanelGui())
        return false;
    platform::MessageBox(kNoPanelMessage, "", platform::kMbOk | platform::kMbIconWarning);
    return true;
}

constexpr const char* kNoSuffix = "";
constexpr const char* k64BitSuffix = " (64)";

} // namespace

void CInstCustom::ExportAsExecutable()
{
    if (!platform::GetProcessState().exeTemplateAvailable || RefusedWithoutPanel(*this))
        return;
    ExportSession session;
    CExportExecutableDlg dialog(this);
    if (dialog.DoModal() != platform::kIdOk)
        return;
    ShowRequiredDllWarnings(this);
    const CPreferences& preferences = GetPreferences();
    const CExportExeSettings records[2] = {preferences.m_exeSettings32,
                                           preferences.m_exeSettings64};
    const std::array<ExportTargetFile, 2> targets = {
        ExportTargetFile{records[0].m_export, records[0].GetExportFileName(kNoSuffix)},
        ExportTargetFile{records[1].m_export, records[1].GetExportFileName(k64BitSuffix)}};
    if (!targets[0].enabled && !targets[1].enabled)
        return;
    if (!ConfirmTargets(targets, ExportTargetKind::kProgram))
        return;
    session.BeginWriting();
    WriteTargets(
        targets,
        [&](const std::string& path, bool is64Bit)
        { return WriteExecutableFile(path, records[is64Bit ? 1 : 0], is64Bit); },
        [&](const std::string& path, bool is64Bit)
        {
            if (records[is64Bit ? 1 : 0].m_launchOnCompletion)
                platform::ShellOpen({"open", path, {}, {}});
        });
}

void CInstCustom::ExportAsPlugin()
{
    if (RefusedWithoutPanel(*this))
        return;
    ExportSession session;
    CExportVst dialog(this);
    if (dialog.DoModal() != platform::kIdOk)
        return;
    ShowRequiredDllWarnings(this);
    const CPreferences& preferences = GetPreferences();
    const bool vst3 = dialog.GetExportType() == ExportVstType::kVst3;
    const CExportVstSettings vst2Records[2] = {preferences.m_vstSettings32,
                                               preferences.m_vstSettings64};
    const CExportVst3Settings vst3Records[2] = {preferences.m_vst3Settings32,
                                                preferences.m_vst3Settings64};
    std::array<ExportTargetFile, 2> targets;
    bool launch[2];
    for (int arch = 0; arch < 2; ++arch)
    {
        const char* suffix = arch == 1 ? k64BitSuffix : kNoSuffix;
        targets[size_t(arch)] = vst3
                                    ? ExportTargetFile{vst3Records[arch].m_export,
                                                       vst3Records[arch].GetExportFileName(suffix)}
                                    : ExportTargetFile{vst2Records[arch].m_export,
                                                       vst2Records[arch].GetExportFileName(suffix)};
        launch[arch] = vst3 ? vst3Records[arch].m_launchHostOnCompletion
                            : vst2Records[arch].m_launchHostOnCompletion;
    }
    if (!targets[0].enabled && !targets[1].enabled)
        return;
    if (!ConfirmTargets(targets, ExportTargetKind::kPlugin))
        return;
    session.BeginWriting();
    WriteTargets(
        targets,
        [&](const std::string& path, bool is64Bit)
        {
            const int arch = is64Bit ? 1 : 0;
            return vst3 ? WriteVst3PluginFile(path, vst3Records[arch], is64Bit)
                        : WriteVst2PluginFile(path, vst2Records[arch], is64Bit);
        },
        [&](const std::string& path, bool is64Bit)
        {
            if (launch[is64Bit ? 1 : 0])
                platform::ShellOpen({"open", GetHostExePath(is64Bit), {}, {path}});
        });
}
