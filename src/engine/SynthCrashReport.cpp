// The engine's crash report: what it tells of a fault that the code guard recorded inside
// generated stream code.

#include "asm/CodeGuard.h"
#include "asm/Disassembler.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/OwnMemory.h"
#include "streams/devices/AudioDeviceComponents.h"
#include "streams/devices/OptionSelector.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr char kCrashTitle[] = "Stream assmembler code caused a crash\r\n";
constexpr char kFaultMark[] = ">>>  ";
// The listing before the fault shows the instructions that start in this many bytes before it.
constexpr int32_t kBytesShownBeforeFault = 100;
constexpr int32_t kInstructionsBeforeFault = 400;
constexpr int32_t kInstructionsFromFault = 60;

// The listings around the fault, read from a copy of the code: by the time the GUI thread
// looks, the code that faulted may have been rebuilt and its pages freed. Empty when they are.
std::string ListCodeAroundFault(const void* code, uint32_t codeSize, const void* faultAddress)
{
    const auto start = reinterpret_cast<uintptr_t>(code);
    const auto fault = reinterpret_cast<uintptr_t>(faultAddress);
    if (code == nullptr || codeSize > INT32_MAX || fault < start || fault - start >= codeSize)
        return {};
    std::vector<uint8_t> bytes(codeSize);
    if (!platform::CopyOwnMemory(bytes.data(), code, bytes.size()))
        return {};
    const auto faultOffset = static_cast<int32_t>(fault - start);
    const auto size = static_cast<int32_t>(codeSize);
    std::string listing;
    if (faultOffset > 0)
        listing += ListMachineCode(bytes.data(), faultOffset,
                                   std::max(faultOffset - kBytesShownBeforeFault, 0),
                                   kInstructionsBeforeFault);
    listing += kFaultMark;
    listing +=
        ListMachineCode(bytes.data() + faultOffset, size - faultOffset, 0, kInstructionsFromFault);
    return listing;
}

// The device output components show the report on their String output.
void FireFirstOutput(CInstOptionSelector* selector)
{
    if (selector && !selector->m_outputs.empty())
        selector->m_outputs[0]->L2R_TriggerId(selector->NewPassId());
}

} // namespace

void CSynth::ReportStreamCodeCrash()
{
    if (!m_crashMessage.empty())
        return;
    const void* code = nullptr;
    uint32_t codeSize = 0;
    const void* faultAddress = nullptr;
    {
        // The audio thread records its faults while it holds the mutex, so the three words
        // are read as one record. The GUI thread's timers ask again at their next tick while
        // the mutex is busy: they never keep a block waiting.
        std::unique_lock<AudioEngineMutex> lock(GetAudioEngineMutex(), std::try_to_lock);
        if (!lock.owns_lock())
            return;
        const GeneratedCodeFault* record = GetGeneratedCodeFault();
        faultAddress = record->faultAddress.load(std::memory_order_acquire);
        code = record->code.load(std::memory_order_relaxed);
        codeSize = record->codeSize.load(std::memory_order_relaxed);
    }
    if (faultAddress == nullptr)
        return;
    // The devices stop before the pass: their stop takes the device mutex, which comes before
    // the audio mutex.
    StopDirectSound(true);
    StopAsio(true);
    std::string message = kCrashTitle + ListCodeAroundFault(code, codeSize, faultAddress);
    // The outputs fire, and the message that their requests read is put in place, in a pass:
    // no block, timer or host call runs beside what they trigger.
    platform::GuiPassScope pass;
    m_crashMessage = std::move(message);
    FireFirstOutput(m_directSoundOutput ? m_directSoundOutput->GetSelector() : nullptr);
    FireFirstOutput(m_asioOutput ? m_asioOutput->GetSelector() : nullptr);
}
