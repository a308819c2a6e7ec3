/*
 * Supplies the default bodies of the engine's listener interfaces and the calls that link a
 * listener to its engine. Control runs both ways: Register hands the object's own pointer to the
 * engine, and the engine's later notifications arrive through the virtual methods, which do
 * nothing here or answer false until a component overrides them. Since the method names repeat
 * across the interfaces, a class deriving from several has to qualify its calls, as in
 * IKeyboardListener::Register(). Adding and removing go through the same engine pointer, taken in
 * the constructor.
 */
#include "graph/EngineListeners.h"

#include "engine/Synth.h"

// False tells the caller that the key was not taken, so a component overriding just one of the two
// key methods leaves the other kind of event unclaimed.
bool IKeyboardListener::OnKeyDown(int, uint32_t, uint32_t, uint32_t)
{
    return false;
}

bool IKeyboardListener::OnKeyUp(int, uint32_t, uint32_t, uint32_t)
{
    return false;
}

void IKeyboardListener::Register()
{
    // A null engine makes the call a silent no-op; the caller gets no sign that nothing was
    // registered.
    if (m_listenerEngine)
        m_listenerEngine->AddKeyboardListener(this);
}

void IKeyboardListener::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveKeyboardListener(this);
}

// The two reference parameters stay as they came in, so an end point without an override adds no
// code and claims no offsets.
void IStreamEndPoint::R2L_Compile(int32_t, int32_t, unsigned char*, int32_t&) {}
void IStreamEndPoint::R2L_AllocateOffsets(int32_t, int32_t&) {}
void IStreamEndPoint::R2L_InitData(int32_t, CMonoSoundProcess*) {}
void IStreamEndPoint::OnBlockEnd(int32_t) {}

void IStreamEndPoint::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddStreamEndPoint(this);
}

void IStreamEndPoint::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveStreamEndPoint(this);
}

void IAfterLoadListener::OnAfterLoad() {}

void IAfterLoadListener::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddAfterLoadListener(this);
}

void IAfterLoadListener::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveAfterLoadListener(this);
}

void ISampleRateListener::OnSampleRateChanged() {}

void ISampleRateListener::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddSampleRateListener(this);
}

void ISampleRateListener::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveSampleRateListener(this);
}

void IAudioDeviceListener::OnAudioDevicesChanged() {}
void IAudioDeviceListener::OnAudioChannelsChanged() {}

void IAudioDeviceListener::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddAudioDeviceListener(this);
}

// Having bodies rather than being pure, these let a listener override just the events it needs.
void IMidiInputListener::OnMidiIn(const CMidiMessage&) {}
void IMidiInputListener::OnMidiInputsChanged() {}
void IMidiInputListener::SelectMidiInput(int32_t) {}
void IMidiInputListener::DeselectMidiInput(int32_t) {}
void IMidiInputListener::OnMidiInputLost(int32_t) {}

void IMidiInputListener::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddMidiInputListener(this);
}

void IMidiInputListener::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveMidiInputListener(this);
}

void IMidiOutputListener::OnMidiOutputsChanged() {}
void IMidiOutputListener::SelectMidiOutput(int32_t) {}
void IMidiOutputListener::DeselectMidiOutput(int32_t) {}
void IMidiOutputListener::OnMidiOutputLost(int32_t) {}

void IMidiOutputListener::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddMidiOutputListener(this);
}

void IMidiOutputListener::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveMidiOutputListener(this);
}

void IPreCompileListener::OnPreCompile() {}

void IPreCompileListener::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddPreCompileListener(this);
}

void IPreCompileListener::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemovePreCompileListener(this);
}

void IBufferedInput::OnBufferedInput(int32_t) {}

void IBufferedInput::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddBufferedInput(this);
}

void IBufferedInput::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveBufferedInput(this);
}

void IMainSoundProcessListener::OnMainSoundProcess() {}

void IMainSoundProcessListener::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddMainSoundProcessListener(this);
}

void IMainSoundProcessListener::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveMainSoundProcessListener(this);
}

void IAboutToCloseListener::OnAboutToClose() {}

// The default never holds the close back; a component with unfinished work overrides it.
bool IAboutToCloseListener::IsBusy()
{
    return false;
}

void IAboutToCloseListener::Register()
{
    if (m_listenerEngine)
        m_listenerEngine->AddAboutToCloseListener(this);
}

void IAboutToCloseListener::Unregister()
{
    if (m_listenerEngine)
        m_listenerEngine->RemoveAboutToCloseListener(this);
}
