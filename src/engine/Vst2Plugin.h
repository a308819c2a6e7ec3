#pragma once
// The VST 2 effect that the host talks to: one per plug-in instance. It loads the schematic
// into its own engine, turns the root module's pins into its audio inputs and outputs,
// answers the host's opcodes (programs, parameters and chunks through the root module's
// preset manager), feeds the host's time information and MIDI to the engine block by block,
// and passes the MIDI that components send to the host.

#include "engine/AudioEngineLock.h"
#include "engine/HostPace.h"
#include "engine/VstPlugin.h"
#include "graph/SchematicHeader.h"
#include "platform/vst/AudioEffect.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CConnectorIn;
class CConnectorOut;
class CHostBlockRenderer;
class CInstCustom;
class CPluginFile;
class CSchematicWnd;
class CSynth;
class IHostPresetManager;

namespace platform
{
class Archive;
}

// Texts the host reads when there is no preset manager.
inline constexpr const char* kNoProgramsText = "<no programs>";
inline constexpr const char* kNoParametersText = "<no parameters>";
inline constexpr const char* kNoParameterDisplayText = "0.0";

class CVst2Plugin : public platform::vst::AudioEffectX, public IVstPlugin
{
public:
    // Makes the instance and loads the schematic of the plug-in file (by default the
    // application object's main file; the application must have started). Throws what the load
    // throws (a bad magic, a stream that ends early, an unknown component type); the instance
    // is then not made.
    explicit CVst2Plugin(platform::vst::HostCallback host, CPluginFile* file = nullptr);
    ~CVst2Plugin() override;

    // AudioEffectX ---------------------------------------------------------------------------
    // Tells the engine's about-to-close listeners and waits until none is busy.
    void close() override;
    void suspend() override;
    void resume() override;
    // The rate the host sets: the engine takes it at the next resume or block, whichever comes
    // first.
    void setSampleRate(float rate) override;
    void processReplacing(float** inputs, float** outputs, int32_t count) override;
    void process(float** inputs, float** outputs, int32_t count) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    int32_t getProgram() override;
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
    bool canParameterBeAutomated(int32_t index) override;
    bool string2parameter(int32_t index, char* text) override;
    bool getParameterProperties(int32_t index,
                                platform::vst::VstParameterProperties* properties) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool getInputProperties(int32_t index, platform::vst::VstPinProperties* properties) override;
    bool getOutputProperties(int32_t index, platform::vst::VstPinProperties* properties) override;
    bool setSpeakerArrangement(platform::vst::VstSpeakerArrangement* inputs,
                               platform::vst::VstSpeakerArrangement* outputs) override;
    bool getSpeakerArrangement(platform::vst::VstSpeakerArrangement** inputs,
                               platform::vst::VstSpeakerArrangement** outputs) override;
    bool setBypass(bool on) override;
    int32_t processEvents(platform::vst::VstEvents* events) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    int32_t canDo(char* text) override;
    int32_t getPlugCategory() override;
    // The questions of engine/VendorQueries.h; 0 for any other.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // IVstPlugin ------------------------------------------------------------------------------
    int32_t GetVendorVersion() override;
    void UpdateDisplay() override;
    void ResizeEditor() override;
    void EditParameter(int32_t index, bool begin) override;
    void SetParameterAutomated(int32_t index, float value) override;
    // Queues the message for the end of the block. Any thread: the queue is locked, except on
    // the audio thread, which never waits for it and keeps its messages until it gets it.
    // Past its bound the oldest waiting messages are dropped: while the host is suspended, or
    // not yet resumed, the queue keeps only the newest few, which the first block sends.
    void SendMidiToHost(const CMidiMessage& message) override;
    void SetLatency(int32_t samples) override;

    // For the entry, the editor and tests ------------------------------------------------------
    // True when the root module showed a front panel when the instance was made: the panel's
    // area belongs to the GUI thread, so the answer is the construction's, read under the GUI
    // lock.
    bool HasFrontPanel() const { return m_hasFrontPanel; }
    CSynth* GetSynth() const { return m_synth; }
    CInstCustom* GetRootModule() const { return m_rootModule; }
    IHostPresetManager* GetPresetManager() const { return m_presetManager; }
    CSchematicWnd* GetSchematicWnd() const { return m_schematicWnd; }
    const CSchematicHeader& GetHeader() const { return m_header; }
    bool IsSuspended() const { return m_suspended; }
    int32_t GetLatency() const { return m_latency; }
    // The messages in the locked queue.
    size_t GetQueuedHostMidiCount();
    const std::vector<CConnectorIn*>& GetInputPins() const { return m_inputPins; }
    const std::vector<CConnectorOut*>& GetOutputPins() const { return m_outputPins; }

private:
    // Undoes the construction, also a construction that threw: the engine (under the audio
    // mutex), the window, the instance count, the queues. Runs once.
    void TearDown();
    // Reads the schematic stream: header, image pool, root module, the paths to the preset
    // manager and the delay compensation.
    void LoadSchematic(platform::Archive& ar);
    // The root module's Mono pins become audio channels, its Midi pins the host's MIDI.
    void ConnectPins();
    void RunAfterLoadSteps();
    // Reads the host's time information and hands it to the engine and the host information.
    void TimeInfoStep();
    void ApplyTimeInfo(const platform::vst::VstTimeInfo* info);
    // Hands the engine the rate the host set since the last block, unless it runs at it.
    void ApplySetSampleRate();
    void ProcessHostBlock(float** inputs, float** outputs, int32_t count, bool replace);
    // The block being rendered: when it started, and how long it may wait for the engine,
    // decided when it first has to wait (DecideBlockWait).
    struct BlockWait
    {
        std::chrono::steady_clock::time_point start;
        int32_t count = 0;
        bool decided = false;
        bool offline = false;
        // Rendered ahead of the clock (offline, or the host leads it): the block takes the
        // audio mutex after every waiter, live blocks of other instances first.
        bool ahead = false;
        std::chrono::steady_clock::time_point deadline;
    };
    // Follows the host's pace (CHostPace) with the block that starts: the transport's state
    // and position tell whether it goes on from the last block.
    void FollowHostPace(const platform::vst::VstTimeInfo* info, const BlockWait& block);
    // An offline host waits for the engine without limit, any other as long as it is ahead of
    // the clock, and at least a quarter of the block.
    void DecideBlockWait(BlockWait& block);
    // Takes the audio mutex for the block as DecideBlockWait allows, a block rendered ahead
    // after the live blocks that wait for it; false when it stayed busy.
    bool LockForBlock(std::unique_lock<AudioEngineMutex>& lock, BlockWait& block);
    // Waits, as DecideBlockWait allows, for a rebuild under way to put its code in place and
    // for a batch change to resume the audio: a block rendered meanwhile is silence. Holds the
    // mutex again on return, unless it stayed busy (false).
    bool WaitForEngine(std::unique_lock<AudioEngineMutex>& lock, BlockWait& block);
    // The test question kVendorTestHoldAudioMutex (VendorQueries.h): true when it held.
    bool HoldAudioMutexForTest(intptr_t milliseconds);
    // Keeps the figures of a block that had to wait, for the hold-time question.
    void NoteBlockWait(const BlockWait& block);
    // A block rendered as silence because the mutex stayed busy: kept for the catch-up, with
    // the time information of the first block skipped.
    void SkipHostBlock(float** inputs, float** outputs, int32_t count, bool replace,
                       const platform::vst::VstTimeInfo* info);
    // Sends the queued MIDI to the host in one events block, which stays valid until the next.
    // On the audio thread: while another thread holds the queue, the MIDI waits for the next
    // block.
    void SendQueuedMidiToHost();
    // Audio thread, holding the queue: appends its own messages to it.
    void MoveAudioHostMidi();
    // Holding the queue: past its bound (smaller while the host is suspended) drops the oldest.
    void BoundHostMidiQueue();
    // A host value that the audio thread could not deliver because another thread held the
    // audio mutex: kept for the next block (one per parameter, the last value wins).
    void KeepPendingParameter(int32_t index, float value);
    // The same for a bypass switch.
    void KeepPendingBypass(bool on);
    // Delivers the kept values and switch; the caller holds the audio mutex.
    void DeliverPendingParameters();
    // Runs a step of a host call that reads or changes what triggers of any thread change under
    // the audio mutex (the parameters' texts, which the graph answers; the program names) under
    // that mutex. The audio thread never waits for it: while another thread holds it there, the
    // step does not run and the answer is false.
    template <typename Step> bool UnderAudioMutex(const Step& step);
    // The parameter's name as the host is told it.
    std::string ParameterName(int32_t index);

    // Set while the instance counts among the application's live instances.
    bool m_counted = false;
    bool m_hasFrontPanel = false;
    bool m_suspended = false;
    bool m_stopNotice = false;
    bool m_lastPlaying = false;
    double m_lastSampleRate = 0.0;
    double m_lastTempo = 0.0;
    int32_t m_hostReceivesMidi = 0;
    int32_t m_category = platform::vst::kPlugCategEffect;
    int32_t m_latency = 0;
    CSynth* m_synth = nullptr;
    CSchematicWnd* m_schematicWnd = nullptr;
    CInstCustom* m_rootModule = nullptr;
    IHostPresetManager* m_presetManager = nullptr;
    std::vector<CConnectorIn*> m_inputPins;
    std::vector<CConnectorOut*> m_outputPins;
    // The labels of the module pin components of those pins, which the host sees.
    std::vector<std::string> m_inputPinNames;
    std::vector<std::string> m_outputPinNames;
    // The host's MIDI events of the block, delivered at their offsets.
    std::unique_ptr<CHostBlockRenderer> m_pendingMidi;
    // The time information of the first block waiting to be caught up (audio thread only).
    platform::vst::VstTimeInfo m_catchUpTimeInfo{};
    bool m_catchUpHasTimeInfo = false;
    // The time information of the block being rendered, read once at its start.
    platform::vst::VstTimeInfo m_blockTimeInfo{};
    // How far the host is ahead of the clock (audio thread only), and the transport of the
    // last block it saw: started, playing, where the next block would start.
    CHostPace m_pace;
    bool m_paceTransportKnown = false;
    bool m_pacePlaying = false;
    double m_paceLastPosition = 0.0;
    double m_paceNextPosition = 0.0;
    // The rate the host set last, on any thread, and whether a block is to take it.
    std::atomic<float> m_setSampleRate{0.0f};
    std::atomic<bool> m_sampleRateSet{false};
    // Set by suspend and resume: the pace starts again at the next block.
    std::atomic<bool> m_paceRestart{false};
    // For the hold-time question: the longest a block waited for the engine, and the longest
    // it was allowed to, in nanoseconds.
    std::atomic<int64_t> m_longestBlockWait{0};
    std::atomic<int64_t> m_longestBlockWaitAllowed{0};
    // The thread that last rendered a block: the host's audio thread.
    std::atomic<std::thread::id> m_audioThread{};
    // Host values kept by the audio thread (KeepPendingParameter), one slot per parameter of
    // the load; made before the first block, so keeping a value allocates nothing.
    struct PendingParameter
    {
        std::atomic<float> value{0.0f};
        std::atomic<bool> kept{false};
    };
    std::unique_ptr<PendingParameter[]> m_pendingParameters;
    int32_t m_pendingParameterCount = 0;
    std::atomic<bool> m_parametersPending{false};
    // The bypass switch kept by the audio thread: 0 off, 1 on, or none.
    static constexpr int8_t kNoBypassKept = -1;
    std::atomic<int8_t> m_pendingBypass{kNoBypassKept};
    std::mutex m_hostMidiMutex;
    std::vector<platform::vst::VstMidiEvent> m_hostMidiQueue;
    // Under the queue's lock: whether the host is resumed, which bounds the queue; whether
    // messages were dropped since it last drained.
    bool m_hostProcessing = false;
    bool m_hostMidiDropping = false;
    // The audio thread's messages that found the queue locked, oldest first; touched only on
    // the audio thread, and moved to the queue, ahead of its later ones, when it next has it.
    std::vector<platform::vst::VstMidiEvent> m_audioHostMidi;
    // The events block last handed to the host: its header with the pointers, and the copies.
    std::vector<intptr_t> m_hostEvents;
    std::vector<platform::vst::VstMidiEvent> m_hostEventCopies;
    platform::vst::VstSpeakerArrangement m_inputArrangement{};
    platform::vst::VstSpeakerArrangement m_outputArrangement{};
    // The file whose schematic the instance runs (it lives as long as the process's
    // application object), and its header.
    CPluginFile* m_file = nullptr;
    CSchematicHeader m_header;
};

// Copies a text into a host buffer of maxChars characters and a terminator: the buffer is
// cleared over maxChars + 1 bytes, then receives at most maxChars characters.
void CopyTextToHost(char* buffer, const std::string& text, size_t maxChars);
