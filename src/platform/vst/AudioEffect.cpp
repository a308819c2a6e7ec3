/*
 * Connects the C interface of VST 2 with C++ objects, in both directions. The host calls the
 * function pointers in cEffect; each entry function finds the AudioEffect behind the structure,
 * stops exceptions and calls the matching method. Opcodes pass through AudioEffectX::dispatcher
 * first, which leaves those it does not handle to AudioEffect::dispatcher. Calls to the host go
 * through callHost, which answers 0 when there is no callback. Many methods are neutral defaults
 * that do nothing or decline. The object lives until effClose, which deletes it.
 */
#include "platform/vst/AudioEffect.h"

#include "platform/AudioThread.h"
#include "platform/Log.h"

#include <cstring>
#include <optional>

namespace platform::vst
{

namespace
{

// Calls into the object behind the effect; an exception is logged and stops here, and the
// host gets the fallback, as it does for an effect that is not ours.
template <typename Result, typename Call>
Result CallGuarded(AEffect* effect, const char* where, Result fallback, Call&& call)
{
    // Null for a structure that is not ours or whose object is gone; the host then gets the
    // fallback and nothing is called.
    AudioEffect* object = AudioEffect::FromAeffect(effect);
    if (!object)
        return fallback;
    // The caller is host code behind a C function pointer, which an exception must not reach.
    try
    {
        return call(*object);
    }
    catch (...)
    {
        platform::LogCurrentException(where);
        return fallback;
    }
}

// For the calls that answer nothing.
template <typename Call> void CallGuarded(AEffect* effect, const char* where, Call&& call)
{
    // Uses the overload above with a dummy int result, so lookup, guarding and logging exist only
    // once.
    CallGuarded(effect, where, 0,
                [&call](AudioEffect& object)
                {
                    call(object);
                    return 0;
                });
}

intptr_t DispatchEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt)
{
    // The host hands over a block's events on its audio thread, just before the block.
    std::optional<AudioThreadScope> audio;
    // Other opcodes run without the scope. It is declared outside the guarded call, so it still
    // covers the logging of an exception.
    if (opcode == effProcessEvents)
        audio.emplace();
    // The type of the fallback sets the result type: a plain 0 would make it int and cut 64-bit
    // answers short.
    return CallGuarded(effect, "VST dispatcher", intptr_t{0},
                       [&](AudioEffect& object)
                       { return object.dispatcher(opcode, index, value, ptr, opt); });
}

void ProcessEntry(AEffect* effect, float** inputs, float** outputs, int32_t count)
{
    // Opened before the object is looked up, so the lookup, the processing and any logging all
    // happen within the scope.
    AudioThreadScope audio;
    CallGuarded(effect, "VST process",
                [&](AudioEffect& object) { object.process(inputs, outputs, count); });
}

void ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t count)
{
    AudioThreadScope audio;
    CallGuarded(effect, "VST processReplacing",
                [&](AudioEffect& object) { object.processReplacing(inputs, outputs, count); });
}

void ProcessDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs, int32_t count)
{
    AudioThreadScope audio;
    CallGuarded(effect, "VST processDoubleReplacing",
                [&](AudioEffect& object)
                { object.processDoubleReplacing(inputs, outputs, count); });
}

void SetParameterEntry(AEffect* effect, int32_t index, float value)
{
    CallGuarded(effect, "VST setParameter",
                [&](AudioEffect& object) { object.setParameter(index, value); });
}

float GetParameterEntry(AEffect* effect, int32_t index)
{
    return CallGuarded(effect, "VST getParameter", 0.0f,
                       [&](AudioEffect& object) { return object.getParameter(index); });
}

} // namespace

// Fills the structure the host will read. Inside the body, numPrograms and numParams are the
// parameters, which hide the members of the same names.
AudioEffect::AudioEffect(HostCallback host, int32_t numPrograms, int32_t numParams)
    : audioMaster(host), numPrograms(numPrograms), numParams(numParams)
{
    // Clears first so that fields not set below, the flags among them, start at zero; done later,
    // it would wipe the function pointers.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &DispatchEntry;
    cEffect.process = &ProcessEntry;
    cEffect.setParameter = &SetParameterEntry;
    cEffect.getParameter = &GetParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    // Defaults of one input and two outputs; an effect with other channels has to change them.
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Stored as an AudioEffect pointer, the very type FromAeffect casts back to. A pointer to a
    // derived class could differ under multiple inheritance.
    cEffect.object = this;
    cEffect.uniqueID = kDefaultUniqueId;
    cEffect.version = 1;
    cEffect.processReplacing = &ProcessReplacingEntry;
    cEffect.processDoubleReplacing = &ProcessDoubleReplacingEntry;
}

// The effect owns the editor it holds at this point, so an editor passed to setEditor must come
// from new.
AudioEffect::~AudioEffect()
{
    delete editor;
    cEffect.object = nullptr;
}

// The magic number alone marks any VST 2 effect, including those of other plug-ins in the same
// process. Comparing the dispatcher pointer too shows that the object field was filled in by the
// constructor here, which makes the cast valid.
AudioEffect* AudioEffect::FromAeffect(AEffect* effect)
{
    if (!effect || effect->magic != kEffectMagic || effect->dispatcher != &DispatchEntry)
        return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

// Unpacks the generic arguments for each opcode; their meaning changes from case to case. Unknown
// opcodes answer 0, which a host takes as not supported.
intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt)
{
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // The object must have been created with new. No member may be touched after this line,
        // which is why a constant is returned; CallGuarded does not use the object afterwards
        // either.
        delete this;
        return 1;
    case effSetProgram:
        // A number at or past the end is ignored: with 16 programs, 16 changes nothing.
        if (value < numPrograms)
            setProgram(int32_t(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(int32_t(value));
        return 0;
    case effMainsChanged:
        // Nonzero switches the effect on, zero switches it off.
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        // The editor writes through the pointer even when it has no rectangle, so a null one must
        // be stopped here.
        if (editor && ptr)
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        if (editor)
            return editor->open(ptr) ? 1 : 0;
        return 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effGetChunk:
        if (!ptr)
            return 0;
        // The method stores the address of its data through ptr and returns the size in bytes. The
        // host reads the data after this call, so the buffer must outlive it. A nonzero index asks
        // for a single preset, zero for the whole bank.
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // Here ptr is the data itself and value its size in bytes.
        return setChunk(ptr, int32_t(value), index != 0);
    default:
        return 0;
    }
}

// Leaves the output buffers as they are; an effect that makes sound has to supply its own version.
void AudioEffect::process(float** inputs, float** outputs, int32_t count)
{
    (void)inputs;
    (void)outputs;
    (void)count;
}

void AudioEffect::processReplacing(float** inputs, float** outputs, int32_t count)
{
    (void)inputs;
    (void)outputs;
    (void)count;
}

void AudioEffect::processDoubleReplacing(double** inputs, double** outputs, int32_t count)
{
    (void)inputs;
    (void)outputs;
    (void)count;
}

void AudioEffect::setParameter(int32_t index, float value)
{
    (void)index;
    (void)value;
}

float AudioEffect::getParameter(int32_t index)
{
    (void)index;
    return 0.0f;
}

// For changes that start in the plug-in, such as a knob being turned. The value is applied before
// the host is told, so a host that reads the parameter back during the callback sees the new one.
void AudioEffect::setParameterAutomated(int32_t index, float value)
{
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::getParameterLabel(int32_t index, char* label)
{
    (void)index;
    // An empty string, so that the host does not show whatever its buffer held before.
    if (label)
        *label = 0;
}

void AudioEffect::getParameterDisplay(int32_t index, char* text)
{
    (void)index;
    if (text)
        *text = 0;
}

void AudioEffect::getParameterName(int32_t index, char* text)
{
    (void)index;
    if (text)
        *text = 0;
}

int32_t AudioEffect::getChunk(void** data, bool isPreset)
{
    (void)data;
    (void)isPreset;
    return 0;
}

int32_t AudioEffect::setChunk(void* data, int32_t byteSize, bool isPreset)
{
    (void)data;
    (void)byteSize;
    (void)isPreset;
    return 0;
}

// Changes only the given bits and leaves the other flags alone. The host reads them straight from
// the structure.
void AudioEffect::SetFlag(int32_t flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::canProcessReplacing(bool state)
{
    SetFlag(effFlagsCanReplacing, state);
}

void AudioEffect::programsAreChunks(bool state)
{
    SetFlag(effFlagsProgramChunks, state);
}

// Not only for the host: resume() and getPlugCategory() read this flag as well.
void AudioEffect::isSynth(bool state)
{
    SetFlag(effFlagsIsSynth, state);
}

void AudioEffect::noTail(bool state)
{
    SetFlag(effFlagsNoSoundInStop, state);
}

// Keeps the host's editor flag in step with the pointer; null clears it. An editor set earlier is
// not deleted here, so it stays the caller's.
void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    SetFlag(effFlagsHasEditor, editor != nullptr);
}

// The one way out to the host. Without a callback the answer is 0, which the wrappers below turn
// into false, zero or a null pointer.
intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (!audioMaster)
        return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

int32_t AudioEffect::getMasterVersion()
{
    return int32_t(callHost(audioMasterVersion));
}

int32_t AudioEffect::getCurrentUniqueId()
{
    return int32_t(callHost(audioMasterCurrentId));
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

// AudioEffectX
// -------------------------------------------------------------------------------------

AudioEffectX::AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams)
    : AudioEffect(host, numPrograms, numParams)
{
}

// Handles the opcodes of the extended interface. Yes-or-no answers become 1 or 0, while numbers
// pass through unchanged.
intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt)
{
    switch (opcode)
    {
    case effProcessEvents:
        return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed:
        // The category comes in value and the program in index, the reverse of the order in which
        // the host's call lists them.
        return getProgramNameIndexed(int32_t(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetInputProperties:
        return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetSpeakerArrangement:
        // Two pointers are needed but there is only one pointer argument, so the input arrangement
        // travels in value as an integer.
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement:
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        // The buffer is checked here, so these name methods are not called with null from the
        // dispatcher.
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return canDo(static_cast<char*>(ptr));
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor)
        {
            // The key is spread over three arguments: the character in index, the virtual key in
            // value and the modifier bits in opt. The float is converted back to a small integer,
            // so 2.0 becomes 2.
            VstKeyCode key{index, uint8_t(value), uint8_t(opt)};
            bool taken = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
            // 1 tells the host that the editor used the key; 0 leaves the key to the host.
            return taken ? 1 : 0;
        }
        return 0;
    case effSetEditKnobMode:
        return editor && editor->setKnobMode(int32_t(value)) ? 1 : 0;
    case effBeginSetProgram:
        return beginSetProgram();
    case effEndSetProgram:
        return endSetProgram();
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetProcessPrecision:
        return setProcessPrecision(int32_t(value)) ? 1 : 0;
    default:
        // Opening, closing, programs, parameters, chunks and the basic editor calls are handled
        // there.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// Reached through effMainsChanged. Asks the host for events if the effect is a synth or says it
// can receive MIDI.
void AudioEffectX::resume()
{
    // canDo takes a non-const pointer, so the string needs an array of its own. Only 1 means yes;
    // -1 is a clear no and must not count.
    char receive[] = "receiveVstMidiEvent";
    if ((cEffect.flags & effFlagsIsSynth) || canDo(receive) == 1)
        wantEvents();
}

int32_t AudioEffectX::processEvents(VstEvents* events)
{
    (void)events;
    return 0;
}

bool AudioEffectX::canParameterBeAutomated(int32_t index)
{
    (void)index;
    return true;
}

bool AudioEffectX::string2parameter(int32_t index, char* text)
{
    (void)index;
    (void)text;
    return false;
}

bool AudioEffectX::getProgramNameIndexed(int32_t category, int32_t index, char* text)
{
    (void)category;
    (void)index;
    (void)text;
    return false;
}

bool AudioEffectX::getInputProperties(int32_t index, VstPinProperties* properties)
{
    (void)index;
    (void)properties;
    return false;
}

bool AudioEffectX::getOutputProperties(int32_t index, VstPinProperties* properties)
{
    (void)index;
    (void)properties;
    return false;
}

int32_t AudioEffectX::getPlugCategory()
{
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::setSpeakerArrangement(VstSpeakerArrangement* inputs,
                                         VstSpeakerArrangement* outputs)
{
    (void)inputs;
    (void)outputs;
    return false;
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** inputs,
                                         VstSpeakerArrangement** outputs)
{
    // Both pointers are cleared although the answer is no, so the caller is not left with stale
    // addresses.
    if (inputs)
        *inputs = nullptr;
    if (outputs)
        *outputs = nullptr;
    return false;
}

bool AudioEffectX::setBypass(bool on)
{
    (void)on;
    return false;
}

bool AudioEffectX::getEffectName(char* name)
{
    (void)name;
    return false;
}

bool AudioEffectX::getVendorString(char* text)
{
    (void)text;
    return false;
}

bool AudioEffectX::getProductString(char* text)
{
    (void)text;
    return false;
}

intptr_t AudioEffectX::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    (void)index;
    (void)value;
    (void)ptr;
    (void)opt;
    return 0;
}

// 0 means "don't know" in VST 2; 1 is yes and -1 is no.
int32_t AudioEffectX::canDo(char* text)
{
    (void)text;
    return 0;
}

bool AudioEffectX::getParameterProperties(int32_t index, VstParameterProperties* properties)
{
    (void)index;
    (void)properties;
    return false;
}

bool AudioEffectX::setProcessPrecision(int32_t precision)
{
    (void)precision;
    return false;
}

// The filter travels in the value argument and names the time fields wanted. The returned integer
// is really a pointer into the host's memory: do not free it, and expect null when the host has no
// time to give.
VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter)
{
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

int32_t AudioEffectX::getCurrentProcessLevel()
{
    return int32_t(callHost(audioMasterGetCurrentProcessLevel));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only an answer of exactly 1 counts as success here, unlike the calls below, which accept
    // anything but 0.
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

// Asks the host to resize the editor's window, with the width in index and the height in value.
// False means the host refused or there is none.
bool AudioEffectX::sizeWindow(int32_t width, int32_t height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

// Pairs with endEdit around one gesture on a parameter, so that the host can treat the automated
// values between them as one change.
bool AudioEffectX::beginEdit(int32_t index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(int32_t index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::getHostVendorString(char* text)
{
    return callHost(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text)
{
    return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

int32_t AudioEffectX::getHostVendorVersion()
{
    return int32_t(callHost(audioMasterGetVendorVersion));
}

int32_t AudioEffectX::canHostDo(const char* text)
{
    // The callback takes a plain void pointer for all opcodes, so const has to be cast away; the
    // text is only meant to be read.
    return int32_t(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

void AudioEffectX::wantEvents(int32_t filter)
{
    callHost(audioMasterWantMidi, 0, filter);
}

} // namespace platform::vst
