#pragma once
// The interfaces through which components hear from their engine. A component derives from
// the ones it needs beside CInst; each interface keeps the engine it reports to, and its
// Register and Unregister put it on that engine's list and take it off again. Components
// register in their constructor and on attach, and unregister on detach and in their
// destructor; the destructors here do not unregister. Without an engine (a component in the
// toolbox, say) registration does nothing. Every notification defaults to doing nothing or
// answering false. The engine member has a name of its own, since a component derives from
// several of these beside CInst.

#include <cstdint>

class CSynth;
class CMidiMessage;
class CMonoSoundProcess;

class IKeyboardListener
{
public:
    explicit IKeyboardListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IKeyboardListener() = default;
    // character: what the key types (0 when none or several); keyFlags masked with 0x7fff.
    // Answer true when the key was taken.
    virtual bool OnKeyDown(int character, uint32_t virtualKey, uint32_t repeatCount,
                           uint32_t keyFlags);
    virtual bool OnKeyUp(int character, uint32_t virtualKey, uint32_t repeatCount,
                         uint32_t keyFlags);

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

// A component the active audio output compiles after its own inputs.
class IStreamEndPoint
{
public:
    explicit IStreamEndPoint(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IStreamEndPoint() = default;
    virtual void R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                             int32_t& codePosition);
    virtual void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset);
    virtual void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess);
    virtual void OnBlockEnd(int32_t sampleCount);

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

class IAfterLoadListener
{
public:
    explicit IAfterLoadListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IAfterLoadListener() = default;
    virtual void OnAfterLoad();

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

class ISampleRateListener
{
public:
    explicit ISampleRateListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~ISampleRateListener() = default;
    virtual void OnSampleRateChanged();

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

// Has no Unregister: its owners call CSynth::RemoveAudioDeviceListener themselves.
class IAudioDeviceListener
{
public:
    explicit IAudioDeviceListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IAudioDeviceListener() = default;
    virtual void OnAudioDevicesChanged();
    virtual void OnAudioChannelsChanged();

    void Register();

private:
    CSynth* m_listenerEngine;
};

class IMidiInputListener
{
public:
    explicit IMidiInputListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IMidiInputListener() = default;
    // A message from the input device this listener claimed.
    virtual void OnMidiIn(const CMidiMessage& message);
    virtual void OnMidiInputsChanged();
    // Take or give up the input with that index.
    virtual void SelectMidiInput(int32_t deviceIndex);
    virtual void DeselectMidiInput(int32_t deviceIndex);
    // The engine could not open the claimed input's device again after a load.
    virtual void OnMidiInputLost(int32_t deviceIndex);

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

class IMidiOutputListener
{
public:
    explicit IMidiOutputListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IMidiOutputListener() = default;
    virtual void OnMidiOutputsChanged();
    virtual void SelectMidiOutput(int32_t deviceIndex);
    virtual void DeselectMidiOutput(int32_t deviceIndex);
    virtual void OnMidiOutputLost(int32_t deviceIndex);

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

class IPreCompileListener
{
public:
    explicit IPreCompileListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IPreCompileListener() = default;
    virtual void OnPreCompile();

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

// Fills a buffer of its own before each block, which its compiled code then plays. The engine
// asks for at most kMaxBlockSamples at once: a longer host block is served in pieces.
class IBufferedInput
{
public:
    static constexpr int32_t kMaxBlockSamples = 8192;

    explicit IBufferedInput(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IBufferedInput() = default;
    virtual void OnBufferedInput(int32_t sampleCount);

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

class IMainSoundProcessListener
{
public:
    explicit IMainSoundProcessListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IMainSoundProcessListener() = default;
    virtual void OnMainSoundProcess();

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};

// A component that may hold the plug-in's close back until it is done.
class IAboutToCloseListener
{
public:
    explicit IAboutToCloseListener(CSynth* synth) : m_listenerEngine(synth) {}
    virtual ~IAboutToCloseListener() = default;
    virtual void OnAboutToClose();
    // While true the close waits.
    virtual bool IsBusy();

    void Register();
    void Unregister();

private:
    CSynth* m_listenerEngine;
};
