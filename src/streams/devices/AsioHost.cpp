/*
 * Runs the one ASIO driver of the process. The driver list creates a driver by index,
 * OpenAsioDevice queries it and creates its buffers, and StartAsioStream sets it running. From
 * then on the driver calls AsioBufferSwitch, which turns the input half into floats, has the
 * owning engine render, and writes the result to the output half. These steps share one
 * AsioHostState, in which only the owner is atomic, so closing stops the driver before it frees
 * what the buffer switch reads.
 */
#include "streams/devices/AsioHost.h"

#include "engine/Synth.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "streams/AudioDevicePause.h"
#include "streams/devices/AsioSamples.h"
#include "streams/devices/AudioDeviceComponents.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace
{

constexpr int32_t kEngineVersion = 2;

// The one driver the process may have open, and what the buffer switch reads of it.
struct AsioHostState
{
    // Borrowed from the driver list, whose entry owns the object. Null means that no device is
    // open, and most functions here test it first.
    platform::IAsioDriver* driver = nullptr;
    int32_t driverIndex = -1;
    platform::Window* window = nullptr;
    platform::WindowHandle windowHandle{};
    // Closing does not reset the sizes; their getters answer 0 by testing the driver instead.
    int32_t minimumSize = 0;
    int32_t maximumSize = 0;
    int32_t preferredSize = 0;
    int32_t granularity = 0;
    double sampleRate = 0.0;
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    // These vectors own the float blocks, and the arrays below point into them in the form the
    // engine's render step takes. Resizing a vector means setting its pointer again.
    std::array<std::vector<float>, kMaxAsioChannels> inputSamples;
    std::array<std::vector<float>, kMaxAsioChannels> outputSamples;
    std::array<float*, kMaxAsioChannels> inputArrays{};
    std::array<float*, kMaxAsioChannels> outputArrays{};
    // Inputs come first, then outputs, with the same index in both arrays: with 2 inputs, output
    // channel 0 is record 2.
    std::array<platform::AsioBufferInfo, 2 * kMaxAsioChannels> buffers{};
    std::array<platform::AsioChannelInfo, 2 * kMaxAsioChannels> channels{};
    platform::AsioCallbacks callbacks;
    // Atomic because the driver's thread reads it while another thread may store a new owner.
    std::atomic<CSynth*> owner{nullptr};
};

// Never destroyed, so a driver callback late in the process's exit still finds the state.
AsioHostState& AsioHostData()
{
    static AsioHostState& state = *new AsioHostState;
    return state;
}

// The mutex covers building and replacing the list, not the use of a reference already handed out;
// such a reference ends with the next reload.
struct DriverListHolder
{
    std::mutex mutex;
    std::unique_ptr<AsioDriverList> list;
};

DriverListHolder& ListHolder()
{
    static DriverListHolder& holder = *new DriverListHolder;
    return holder;
}

void ShowAsioError(const char* text)
{
    platform::MessageBox(text, "", platform::kMbOk | platform::kMbIconError);
}

void IgnoreRateChange(double) {}

// Does no work: AsioMessageCallback does not announce time info as supported, and the audio goes
// through AsioBufferSwitch.
void* NoTimeInfoSwitch(void*, int32_t, int32_t)
{
    return nullptr;
}

// Needs the driver still open, since it owns the other side of the buffers. Assigning empty
// vectors gives up the samples, and the pointers are cleared with them so that none dangles.
void DisposeAsioBuffers()
{
    AsioHostState& host = AsioHostData();
    if (!host.driver)
        return;
    host.driver->DisposeBuffers();
    for (int32_t channel = 0; channel < kMaxAsioChannels; ++channel)
    {
        host.inputSamples[channel] = {};
        host.outputSamples[channel] = {};
        host.inputArrays[channel] = nullptr;
        host.outputArrays[channel] = nullptr;
    }
}

// Stops, disposes and releases the open driver.
void ReleaseOpenDriver()
{
    AsioHostState& host = AsioHostData();
    if (!host.driver)
        return;
    // The order matters: Stop ends the buffer switches before their memory goes, and ReleaseDriver
    // destroys the object, so the buffers must be disposed of before it and the pointer cleared
    // after it.
    host.driver->Stop();
    DisposeAsioBuffers();
    GetAsioDriverList().ReleaseDriver(host.driverIndex);
    host.driver = nullptr;
    host.driverIndex = -1;
    host.inputCount = 0;
    host.outputCount = 0;
}

// Expects an open driver with the counts, sizes and callbacks already in the host state. A false
// return may leave buffers created; the caller then closes the device, which disposes of them.
bool CreateAsioBuffers()
{
    AsioHostState& host = AsioHostData();
    const int32_t count = host.inputCount + host.outputCount;
    for (int32_t i = 0; i < count; ++i)
    {
        platform::AsioBufferInfo& info = host.buffers[i];
        info = {};
        info.isInput = i < host.inputCount ? 1 : 0;
        // Channel numbers start again at 0 for the outputs: with 2 inputs and 2 outputs, record 3
        // is output channel 1.
        info.channelNumber = i < host.inputCount ? i : i - host.inputCount;
    }
    if (host.driver->CreateBuffers(host.buffers.data(), count, host.preferredSize,
                                   &host.callbacks) != platform::kAsioOk)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // The driver reports the sample type per channel here, and the buffer switch later picks
        // its conversion by it.
        platform::AsioChannelInfo& info = host.channels[i];
        info = {};
        info.channel = host.buffers[i].channelNumber;
        info.isInput = host.buffers[i].isInput;
        if (host.driver->GetChannelInfo(info) != platform::kAsioOk)
            return false;
    }
    // A negative size would turn into a huge unsigned one, so it counts as 0.
    const auto size = static_cast<size_t>(std::max(host.preferredSize, 0));
    for (int32_t channel = 0; channel < host.inputCount; ++channel)
    {
        host.inputSamples[channel].assign(size, 0.0f);
        host.inputArrays[channel] = host.inputSamples[channel].data();
    }
    for (int32_t channel = 0; channel < host.outputCount; ++channel)
    {
        host.outputSamples[channel].assign(size, 0.0f);
        host.outputArrays[channel] = host.outputSamples[channel].data();
    }
    return true;
}

// The name of a channel from the driver; empty when it cannot tell.
std::string AsioChannelName(int32_t channel, bool input)
{
    AsioHostState& host = AsioHostData();
    if (!host.driver)
        return {};
    platform::AsioChannelInfo info;
    info.channel = channel;
    info.isInput = input ? 1 : 0;
    if (host.driver->GetChannelInfo(info) != platform::kAsioOk)
        return {};
    // strnlen stops at the end of the field, as a name that fills it may have no terminating zero.
    return std::string(info.name, strnlen(info.name, sizeof(info.name)));
}

} // namespace

// Entries that are not installed or cannot be created are skipped, and indexes count only the
// accepted ones: if the second of three is missing, the third gets index 1.
AsioDriverList::AsioDriverList()
{
    for (platform::AsioDriverEntry& source : platform::GetAsioDriverEntries())
    {
        if (!source.isInstalled || !source.isInstalled() || !source.create)
            continue;
        Entry entry;
        entry.index = static_cast<int32_t>(m_entries.size());
        entry.name = source.description.empty() ? source.key : source.description;
        if (entry.name.size() > kAsioDriverNameBytes - 1)
            entry.name.resize(kAsioDriverNameBytes - 1);
        entry.source = std::move(source);
        m_entries.push_back(std::move(entry));
    }
}

int32_t AsioDriverList::CopyDriverName(int32_t index, char* buffer, int32_t size) const
{
    if (!buffer)
        return kAsioListMissingBuffer;
    if (index < 0 || index >= GetCount())
        return kAsioListNoSuchDriver;
    const std::string& name = m_entries[index].name;
    // The strict comparison leaves room for the terminating zero. A name of 11 characters in a
    // buffer of 8 bytes keeps 4 characters, then three dots and the zero. Sizes 1 to 3 give an
    // empty string, and a size of 0 or less writes nothing.
    if (static_cast<int32_t>(name.size()) < size)
        std::memcpy(buffer, name.c_str(), name.size() + 1);
    else if (size >= 4)
    {
        const auto kept = static_cast<size_t>(size - 4);
        std::memcpy(buffer, name.data(), kept);
        std::memcpy(buffer + kept, "...", 4);
    }
    else if (size > 0)
        buffer[0] = '\0';
    return 0;
}

// The list keeps ownership; the caller's pointer is good until ReleaseDriver for the same index.
// An entry that already holds a driver refuses a second open, and on failure the caller's pointer
// is left unchanged.
int32_t AsioDriverList::OpenDriverByIndex(int32_t index, platform::IAsioDriver** driver)
{
    if (!driver)
        return kAsioListMissingBuffer;
    if (index < 0 || index >= GetCount())
        return kAsioListNoSuchDriver;
    Entry& entry = m_entries[index];
    if (entry.driver)
        return kAsioListAlreadyOpen;
    entry.driver = entry.source.create();
    if (!entry.driver)
        return platform::kAsioNotPresent;
    *driver = entry.driver.get();
    return 0;
}

// Destroys the driver object. An index out of range or an entry without a driver is accepted and
// changes nothing.
int32_t AsioDriverList::ReleaseDriver(int32_t index)
{
    if (index >= 0 && index < GetCount())
        m_entries[index].driver.reset();
    return 0;
}

AsioDriverList& GetAsioDriverList()
{
    DriverListHolder& holder = ListHolder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    if (!holder.list)
        holder.list = std::make_unique<AsioDriverList>();
    return *holder.list;
}

// The device is closed first because the old list owns the driver that the host state points to.
// It also has to happen before the lock is taken: closing calls GetAsioDriverList, which locks the
// same non-recursive mutex.
void ReloadAsioDriverList()
{
    CloseAsioDevice();
    SetAsioOwner(nullptr);
    AsioHostData().sampleRate = 0.0;
    DriverListHolder& holder = ListHolder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    holder.list = std::make_unique<AsioDriverList>();
}

// Appends in list order, so a position equals the driver index only if the vector was empty
// before.
void FillAsioDriverNames(std::vector<std::string>& names)
{
    AsioDriverList& list = GetAsioDriverList();
    for (int32_t index = 0; index < list.GetCount(); ++index)
    {
        char name[kAsioDriverNameBytes];
        list.CopyDriverName(index, name, sizeof(name));
        names.emplace_back(name);
    }
}

bool OpenAsioDevice(int32_t driverIndex, platform::Window* window)
{
    AsioHostState& host = AsioHostData();
    if (host.driver)
    {
        // Only the same driver with the same window counts as already open; a change of either
        // closes and opens again.
        if (host.driverIndex == driverIndex && host.window == window)
            return true;
        ReleaseOpenDriver();
    }
    host.window = window;
    host.windowHandle = window ? window->GetHandle() : platform::WindowHandle{};
    platform::IAsioDriver* driver = nullptr;
    if (GetAsioDriverList().OpenDriverByIndex(driverIndex, &driver) != 0)
    {
        ShowAsioError("ASIO Error: Couldn't open driver");
        return false;
    }
    // Stored before the steps that can fail, because closing finds the driver to release through
    // the host state.
    host.driver = driver;
    host.driverIndex = driverIndex;
    // Each failed step closes the driver and says which step failed.
    auto fail = [](const char* text)
    {
        CloseAsioDevice();
        ShowAsioError(text);
        return false;
    };
    if (!driver->Init(window))
        return fail("ASIO Error: Couldn't initialise driver");
    int32_t inputs = 0;
    int32_t outputs = 0;
    if (driver->GetChannels(inputs, outputs) != platform::kAsioOk)
        return fail("ASIO Error: getChannels call failed");
    // The host arrays hold 32 channels per direction, so a driver offering 64 inputs is used with
    // 32, and a negative count becomes 0.
    host.inputCount = std::clamp(inputs, 0, kMaxAsioChannels);
    host.outputCount = std::clamp(outputs, 0, kMaxAsioChannels);
    if (driver->GetBufferSize(host.minimumSize, host.maximumSize, host.preferredSize,
                              host.granularity) != platform::kAsioOk)
        return fail("ASIO Error: getBufferSize call failed");
    if (driver->GetSampleRate(host.sampleRate) != platform::kAsioOk)
        return fail("ASIO Error: getSampleRate call failed");
    // Filled before the buffers are created, as CreateBuffers receives the address of this
    // structure. It lives in the host state and so outlasts the driver.
    host.callbacks.bufferSwitch = &AsioBufferSwitch;
    host.callbacks.sampleRateDidChange = &IgnoreRateChange;
    host.callbacks.asioMessage = &AsioMessageCallback;
    host.callbacks.bufferSwitchTimeInfo = &NoTimeInfoSwitch;
    if (!CreateAsioBuffers())
        return fail("ASIO Error: Failed to create buffers");
    return true;
}

// While paused it reports success without starting; StartAsioAfterPause starts the driver later.
bool StartAsioStream()
{
    AsioHostState& host = AsioHostData();
    if (!host.driver)
        return false;
    if (GetAsioPauseCount() > 0)
        return true;
    if (host.driver->Start() != platform::kAsioOk)
    {
        ShowAsioError("ASIO Error : Couldn't start audio stream");
        return false;
    }
    return true;
}

void CloseAsioDevice()
{
    ReleaseOpenDriver();
}

// An engine that does not own the device leaves it alone, so closing one engine does not silence
// another.
void CloseAsioForEngine(CSynth* engine)
{
    if (engine && GetAsioOwner() == engine)
    {
        CloseAsioDevice();
        SetAsioOwner(nullptr);
    }
}

// Does nothing for null or for the engine that already owns the device. Otherwise the previous
// owner is stopped before the new one starts, since both would use the same single driver.
void TakeOverAsio(CSynth* engine)
{
    // The plug-in's run modes open no device of their own.
    if (IsPluginRunMode())
        return;
    CSynth* previous = GetAsioOwner();
    if (!engine || previous == engine)
        return;
    if (previous)
        previous->StopAsio(false);
    engine->StartAsio(true);
    SetAsioOwner(engine);
}

CSynth* GetAsioOwner()
{
    return AsioHostData().owner.load(std::memory_order_acquire);
}

// The release store pairs with the acquire loads, so what was written before this call is visible
// to the driver's thread once it sees the new owner.
void SetAsioOwner(CSynth* engine)
{
    AsioHostData().owner.store(engine, std::memory_order_release);
}

bool IsAsioDeviceOpen()
{
    return AsioHostData().driver != nullptr;
}

int32_t GetAsioDriverIndex()
{
    return AsioHostData().driverIndex;
}

// The driver stays open with its buffers and callbacks, so resuming takes only Start.
void StopAsioForPause()
{
    if (platform::IAsioDriver* driver = AsioHostData().driver)
        driver->Stop();
}

void StartAsioAfterPause()
{
    if (platform::IAsioDriver* driver = AsioHostData().driver)
        driver->Start();
}

// Without a driver the requested rate is simply kept. With one, the value read back replaces it
// even if the driver refused: asking for 96000 while it stays at 44100 returns false and leaves
// 44100 stored.
bool SetAsioSampleRate(int32_t rate)
{
    AsioHostState& host = AsioHostData();
    host.sampleRate = rate;
    if (!host.driver)
        return true;
    const bool set = host.driver->SetSampleRate(rate) == platform::kAsioOk;
    host.driver->GetSampleRate(host.sampleRate);
    return set;
}

float GetAsioSampleRate()
{
    return static_cast<float>(AsioHostData().sampleRate);
}

void ShowAsioControlPanel()
{
    AsioHostState& host = AsioHostData();
    if (!host.driver)
    {
        ShowAsioError("ASIO Error: No driver open");
        return;
    }
    host.driver->ControlPanel();
    // The user may have changed the rate in the panel, so it is read again.
    host.driver->GetSampleRate(host.sampleRate);
}

int32_t GetAsioInputCount()
{
    return AsioHostData().driver ? AsioHostData().inputCount : 0;
}

int32_t GetAsioOutputCount()
{
    return AsioHostData().driver ? AsioHostData().outputCount : 0;
}

std::string GetAsioInputName(int32_t channel)
{
    return AsioChannelName(channel, true);
}

std::string GetAsioOutputName(int32_t channel)
{
    return AsioChannelName(channel, false);
}

int32_t GetAsioPreferredBufferSize()
{
    return AsioHostData().driver ? AsioHostData().preferredSize : 0;
}

int32_t GetAsioMinBufferSize()
{
    return AsioHostData().driver ? AsioHostData().minimumSize : 0;
}

int32_t GetAsioMaxBufferSize()
{
    return AsioHostData().driver ? AsioHostData().maximumSize : 0;
}

int32_t GetAsioBufferGranularity()
{
    return AsioHostData().driver ? AsioHostData().granularity : 0;
}

// The driver has two halves per channel and names the one to handle now; other values of the index
// are ignored. The steps run in order: capture, render, write out.
void AsioBufferSwitch(int32_t halfIndex, int32_t)
{
    AsioHostState& host = AsioHostData();
    platform::IAsioDriver* driver = host.driver;
    if (!driver || halfIndex < 0 || halfIndex > 1)
        return;
    const int32_t frames = host.preferredSize;
    for (int32_t channel = 0; channel < host.inputCount; ++channel)
        ConvertAsioToFloat(host.channels[channel].type, host.buffers[channel].buffers[halfIndex],
                           host.inputArrays[channel], frames);
    // Without an owner the float outputs are cleared, or the last rendered block would sound again
    // on each switch.
    if (CSynth* engine = host.owner.load(std::memory_order_acquire))
        engine->RenderAsioBlock(host.inputArrays.data(), host.outputArrays.data(), frames,
                                host.inputCount, host.outputCount);
    else
        for (int32_t channel = 0; channel < host.outputCount; ++channel)
            std::fill(host.outputArrays[channel], host.outputArrays[channel] + frames, 0.0f);
    for (int32_t channel = 0; channel < host.outputCount; ++channel)
    {
        const int32_t record = host.inputCount + channel;
        ConvertFloatToAsio(host.channels[record].type, host.outputArrays[channel],
                           host.buffers[record].buffers[halfIndex], frames);
    }
    // Comes last, as it tells the driver that the output half is filled.
    driver->OutputReady();
}

int32_t AsioMessageCallback(int32_t selector, int32_t value, void*, double*)
{
    switch (selector)
    {
    // Here the value is itself a selector that the driver asks about, so this list has to match
    // the cases handled below.
    case platform::kAsioSelectorSupported:
        return value == platform::kAsioEngineVersion || value == platform::kAsioResetRequest ||
                       value == platform::kAsioResyncRequest ||
                       value == platform::kAsioLatenciesChanged
                   ? 1
                   : 0;
    case platform::kAsioEngineVersion:
        return kEngineVersion;
    // The request is only posted, so the driver is not torn down from inside its own callback.
    case platform::kAsioResetRequest:
        // Reaches the window on the GUI thread, when the window is still there.
        if (AsioHostData().window)
            platform::WindowSystem::Get().PostMessage(AsioHostData().windowHandle,
                                                      platform::kWmCommand, kAsioResetCommand, 0);
        return 1;
    case platform::kAsioResyncRequest:
    case platform::kAsioLatenciesChanged:
        return 1;
    default:
        return 0;
    }
}
