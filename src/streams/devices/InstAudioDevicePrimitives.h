#pragma once
// Components that give a schematic data access to the audio devices of the exported run
// times: the ASIO control panel, the list of output devices of both kinds (DirectSound first,
// then the ASIO drivers), the selection of one of them by index, and the channel names of the
// running devices. They hold no audio; they read and steer the engine's device components.

#include "graph/EngineListeners.h"
#include "graph/Inst.h"
#include "streams/midi/MidiComponentTexts.h"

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
};

// Output 0 Int the number of devices, output 1 StringArray their names.
class CInstAudioDevices : public CInstWithTexts<CInstAudioDeviceListener, 26255, 26256>
{
public:
    static constexpr int16_t kTypeId = 545;

    CInstAudioDevices(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void OnAudioDevicesChanged() override;
};

// Input 0 the index of a device of the list (negative deselects); output 0 the selected one.
class CInstAudioSelect : public CInstWithTexts<CInstAudioDeviceListener, 26396, 26395>
{
public:
    static constexpr int16_t kTypeId = 546;

    CInstAudioSelect(CInstCustom* parent, platform::PointF position);

    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void OnAudioChannelsChanged() override;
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
// output component), then the ASIO drivers (when it has an ASIO component). Rebuilt only when
// which components the engine has changed.
void RefreshAudioDeviceNames(CSynth* engine);
const std::vector<std::string>& GetAudioDeviceNames();
int32_t GetAudioDeviceDirectSoundCount();
// The shared channel names of the running devices.
void RebuildAudioChannelNames(CSynth* engine);
const std::vector<std::string>& GetAudioInputChannelNames();
const std::vector<std::string>& GetAudioOutputChannelNames();
// Forgets the shared names; for tests.
void ResetAudioDeviceNames();
