#pragma once
// Process-wide mode and flags shared by every plug-in instance in the process.

#include <atomic>

namespace platform
{

struct ProcessState
{
    // 0 the editing environment, 1 to 3 the exported run times; the plug-in sets 2.
    std::atomic<int> runMode{0};
    // Set while an instance loads its schematic and while a module is exported; the central
    // tickers stay silent.
    std::atomic<bool> loading{false};
    // Set while a host parameter value or a host or device MIDI message is delivered; redraw
    // components put their redraws off while it is set.
    std::atomic<bool> hostEvent{false};
    // Set while the process tears the component graph down; destructors skip unlinking.
    std::atomic<bool> tearingDown{false};
    // While set, the oscillator wave tables are neither read from nor written to cache files.
    std::atomic<bool> waveTableCacheOff{false};
    // Modules draw their label while set.
    std::atomic<bool> drawComponentLabels{true};
    std::atomic<bool> componentShadows{true};
    // While set, image components and script bitmaps of an engine store their pictures as
    // indexes into the engine's image pool; the module library clears it while it copies or
    // writes a module, whose stream must carry the pictures themselves.
    std::atomic<bool> imagesByReference{true};
    // Set at start-up in run mode 0 when the runtime of exported programs is there.
    std::atomic<bool> exeTemplateAvailable{false};
    // The target that code components store their code objects for: 1 the 32-bit form, 2 the
    // 64-bit one. Its resting value is 2, the target this library runs, so that saved code
    // loads here without being assembled again; an export sets the file's architecture while
    // it writes a module and puts the resting value back.
    std::atomic<int> saveTargetArchitecture{2};
};

ProcessState& GetProcessState();
// Restores every value to its initial state; for tests.
void ResetProcessState();

} // namespace platform

// Sets a process-wide flag for one scope and puts its previous value back afterwards.
class CProcessFlagScope
{
public:
    CProcessFlagScope(std::atomic<bool>& flag, bool value)
        : m_flag(flag), m_saved(flag.load(std::memory_order_relaxed))
    {
        m_flag.store(value, std::memory_order_relaxed);
    }
    ~CProcessFlagScope() { m_flag.store(m_saved, std::memory_order_relaxed); }
    CProcessFlagScope(const CProcessFlagScope&) = delete;
    CProcessFlagScope& operator=(const CProcessFlagScope&) = delete;

private:
    std::atomic<bool>& m_flag;
    bool m_saved;
};

void SetRunMode(int mode);
int GetRunMode();
// True in run modes 2 and 3, the plug-in's.
bool IsPluginRunMode();
// True in run modes 1 to 3, the exported run times and the plug-in.
bool IsExportedRunMode();
// Run mode 0: the schematic can be edited.
bool IsEditingRunMode();
