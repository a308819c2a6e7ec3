#pragma once
// Components that give a schematic data access to the audio devices of the exported run
// times: the ASIO control panel, the list of output devices of both kinds (DirectSound first,
// then the ASIO drivers), the selection of one of them by index, and the channel names of the
// running devices. They hold no audio; they read and steer the engine's device components.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/EngineListeners.h"
#include "graph/Inst.h"
#include "graph/PublishedValue.h"
#include "graph/RequestLock.h"
#include "streams/midi/MidiComponentTexts.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A component that hears of the engine's audio devices while it is attached.
class CInstAudioDeviceListener : public CInst, public IAudioDeviceListener
{
public:
    CInstAudioDeviceListener(int16_t typeId, CInstCustom* parent, platform::PointF position);
    ~CInstAudioDeviceListener() override;

    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;

protected:
    void StopListening();
};

// Device names the process shares, listed for what an engine has (its key: which device
// components it holds). Listing asks the sound system, so it never runs in a pass or a paint.
// The list is replaced whole and never changed in place: any thread reads a list of its own,
// kept until it reads again.
struct DeviceNames
{
    CInst::StringArray names;
    // DirectSound entries at the front.
    int32_t directSoundCount = 0;
    // The key the names were listed for; -1 before the first listing.
    int32_t key = -1;
};

class CDeviceNameList
{
public:
    using KeyOf = int32_t (*)(const CSynth& engine);
    using Lister = DeviceNames (*)(int32_t key);

    CDeviceNameList(KeyOf keyOf, Lister lister);

    // The names in place, kept for the calling thread until it reads again.
    DeviceNames& Read();
    // The names in place, for a caller that keeps them itself.
    std::shared_ptr<DeviceNames> Share();
    // Under the audio mutex, under which the engine changes its device components.
    int32_t KeyOfEngine(const CSynth& engine) const { return m_keyOf(engine); }
    // Slow: asks the sound system.
    std::shared_ptr<DeviceNames> List(int32_t key) const;
    void Put(std::shared_ptr<DeviceNames> names);
    // Back to the empty list of no key; for tests.
    void Reset();

private:
    KeyOf m_keyOf;
    Lister m_lister;
    CPublishedValue<DeviceNames> m_names;
};

// A component's use of a shared device name list: it asks for the names of its engine's key
// and is told when a listing it asked for is in place. A thread outside any pass or paint
// lists at once; a pass asks the GUI thread to list after its pass (a thread without the GUI
// lock, the audio thread, hands the ask over first: handed over, the component's trigger of
// input handOverIndex calls OnHandedOver), and the names go in place in a later pass, which
// then calls listed. A listed that starts a device (whose lock comes before the audio mutex) is
// called holding the GUI lock alone, after every pass that asks, even with the names in place.
class CDeviceNamesUser
{
public:
    using Listing = COutsidePassWork<int32_t, std::shared_ptr<DeviceNames>>;

    CDeviceNamesUser(CInst& component, CDeviceNameList& list, int handOverIndex,
                     std::function<void()> listed, Listing::DeliverIn in = Listing::kPass);

    // Whether the caller may go on with the names in place, those of the engine's key (a
    // paint, which computes nothing, and a component without an engine take those in place);
    // else asks for listed.
    bool InPlace();
    void OnHandedOver();
    int HandOverIndex() const { return m_handOverIndex; }

private:
    CInst& m_component;
    CDeviceNameList& m_list;
    int m_handOverIndex;
    std::function<void()> m_listed;
    bool m_listedOutsidePass;
    CGuiThreadHandOver m_handOver;
    // Set from a hand-over until the GUI thread took it, so repeated asks queue one.
    std::atomic<bool> m_handedOver{false};
    Listing m_listing;
};

// Input 0 a trigger that opens the driver's control panel; output 0 whether an ASIO device is
// selected.
class CInstASIOPanel : public CInstWithTexts<CInstAudioDeviceListener, 20604, 20603>
{
public:
    static constexpr int16_t kTypeId = 1004;

    CInstASIOPanel(CInstCustom* parent, platform::PointF position);

    bool IsInputLinked(int) override { return false; }
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void OnAudioChannelsChanged() override;

private:
    // The engine's device components change under the audio mutex: a paint that meets it busy
    // answers what it read last.
    CPaintKept<bool> m_painted;
};

// Output 0 Int the number of devices, output 1 StringArray their names.
// The names are the process's shared list (GetAudioDeviceNameList); the outputs fire again
// when a listing asked for goes in place.
class CInstAudioDevices : public CInstWithTexts<CInstAudioDeviceListener, 26255, 26256>
{
public:
    static constexpr int16_t kTypeId = 545;

    CInstAudioDevices(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    // Only the hand-over of a listing's ask reaches it.
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void OnAudioDevicesChanged() override;

private:
    CDeviceNamesUser m_names;
};

// Input 0 the index of a device of the list (negative deselects); output 0 the selected one.
// A trigger in a pass selects after it, holding the GUI lock alone (starting a device takes
// the device lock, which comes before the audio mutex), once the shared names are those of the
// engine; the triggers that wait keep their order.
class CInstAudioSelect : public CInstWithTexts<CInstAudioDeviceListener, 26396, 26395>
{
public:
    static constexpr int16_t kTypeId = 546;

    CInstAudioSelect(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void OnAudioChannelsChanged() override;

private:
    void Select(int32_t index);
    void SelectWaiting();

    // As the ASIO panel's answer.
    CPaintKept<int32_t> m_painted;
    static constexpr size_t kMostWaiting = 16;
    // The indices the triggers in passes read, in order; changed under the audio mutex.
    std::array<int32_t, kMostWaiting> m_waiting{};
    size_t m_waitingCount = 0;
    CDeviceNamesUser m_names;
};

// Output 0 StringArray the input channel names, output 1 the output channel names.
class CInstAudioInOuts : public CInstWithTexts<CInstAudioDeviceListener, 25687, 25688>
{
public:
    static constexpr int16_t kTypeId = 1162;

    CInstAudioInOuts(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void OnAudioChannelsChanged() override;
};

// The shared device names: the DirectSound output devices (when the engine has a DirectSound
// output component), then the ASIO drivers (when it has an ASIO component), listed again only
// when which components the engine has changed.
CDeviceNameList& GetAudioDeviceNameList();
// The shared channel names of the running devices, each list rebuilt whole; any thread reads a
// list of its own, kept until it reads that list again.
void RebuildAudioChannelNames(CSynth* engine);
CPublishedValue<CInst::StringArray>& GetAudioInputChannelNames();
CPublishedValue<CInst::StringArray>& GetAudioOutputChannelNames();
// Forgets the shared names; for tests.
void ResetAudioDeviceNames();
