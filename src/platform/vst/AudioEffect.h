#pragma once
// The plug-in side of the VST 2 interface: AudioEffect owns the effect record that the host
// holds and turns the host's calls into virtual operations; AudioEffectX adds the opcodes of
// interface version 2 and the host callbacks they need. A plug-in derives from AudioEffectX
// and overrides what it answers.
//
// No exception leaves a call from the host: every entry through the effect record catches
// whatever the plug-in throws, logs it and answers 0 (or nothing).

#include "platform/vst/AEffEditor.h"
#include "platform/vst/VstAbi.h"

#include <cstdint>

namespace platform::vst
{

class AudioEffect
{
public:
    // Unique id of an effect that sets none.
    static constexpr int32_t kDefaultUniqueId = FourCharCode('N', 'o', 'E', 'f');

    AudioEffect(HostCallback host, int32_t numPrograms, int32_t numParams);
    // Deletes the editor.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    // The effect behind a record that this class made; null for any other.
    static AudioEffect* FromAeffect(AEffect* effect);

    // Every opcode of the host reaches here. effClose runs close and then deletes the effect.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }
    virtual float getSampleRate() const { return sampleRate; }
    virtual int32_t getBlockSize() const { return blockSize; }

    virtual void process(float** inputs, float** outputs, int32_t count);
    virtual void processReplacing(float** inputs, float** outputs, int32_t count);
    virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t count);

    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    // setParameter, then the host is told of the change.
    virtual void setParameterAutomated(int32_t index, float value);

    virtual int32_t getProgram() { return curProgram; }
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual void setProgramName(char* name) { (void)name; }
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(int32_t index, char* label);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);
    // The chunk's address goes to data; the answer is its size (0: none).
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset);

    // Settings of the effect record.
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(int32_t count) { cEffect.numInputs = count; }
    void setNumOutputs(int32_t count) { cEffect.numOutputs = count; }
    void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true);
    void programsAreChunks(bool state = true);
    void isSynth(bool state = true);
    void noTail(bool state = true);
    // Takes the editor, which the effect deletes, and declares that there is one (or none).
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }
    int32_t getNumPrograms() const { return numPrograms; }
    int32_t getNumParams() const { return numParams; }

    // Host callbacks.
    // The host's interface version; 0 for a host that does not answer (or no host).
    int32_t getMasterVersion();
    int32_t getCurrentUniqueId();
    void masterIdle();
    // A host call with the effect record; 0 without host.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

protected:
    HostCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
    AEffect cEffect;

private:
    void SetFlag(int32_t flag, bool state);
};

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;
    // Asks the host for MIDI when the effect is an instrument or takes MIDI events.
    void resume() override;

    // Events from the host; the answer is 1 when they were taken.
    virtual int32_t processEvents(VstEvents* events);
    virtual bool canParameterBeAutomated(int32_t index);
    virtual bool string2parameter(int32_t index, char* text);
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool getInputProperties(int32_t index, VstPinProperties* properties);
    virtual bool getOutputProperties(int32_t index, VstPinProperties* properties);
    virtual int32_t getPlugCategory();
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* inputs,
                                       VstSpeakerArrangement* outputs);
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** inputs,
                                       VstSpeakerArrangement** outputs);
    virtual bool setBypass(bool on);
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
    // 1 yes, -1 no, 0 don't know.
    virtual int32_t canDo(char* text);
    virtual int32_t getGetTailSize() { return 0; }
    virtual bool getParameterProperties(int32_t index, VstParameterProperties* properties);
    virtual int32_t getVstVersion() { return kVstVersion; }
    virtual int32_t startProcess() { return 0; }
    virtual int32_t stopProcess() { return 0; }
    virtual bool setProcessPrecision(int32_t precision);
    virtual int32_t beginSetProgram() { return 0; }
    virtual int32_t endSetProgram() { return 0; }

    // Host callbacks of interface version 2.
    // The host's time information for the request mask; null when it gives none.
    VstTimeInfo* getTimeInfo(int32_t filter);
    int32_t getCurrentProcessLevel();
    bool sendVstEventsToHost(VstEvents* events);
    bool ioChanged();
    bool sizeWindow(int32_t width, int32_t height);
    bool updateDisplay();
    bool beginEdit(int32_t index);
    bool endEdit(int32_t index);
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    int32_t getHostVendorVersion();
    // 1 yes, -1 no, 0 don't know.
    int32_t canHostDo(const char* text);
    void wantEvents(int32_t filter = 1);
};

} // namespace platform::vst
