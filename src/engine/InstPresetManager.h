#pragma once
// The preset manager: turns the preset components linked to its Preset output into the
// plug-in's programs and host parameters. The root module's manager answers the host's
// parameter, program and chunk requests; inside the schematic it is driven by its inputs and
// reports program changes on its outputs.
//
// Inputs: 0 program count, 1 current program, 2 current program's name, 3 lock, 4 store,
// 5 names list, 6 batch options, 7 lowest and 8 highest accepted chunk version, 9 reset the
// current program, 10 reset all programs. Outputs: 0 Preset, 1 current program, 2 current
// program's name, 3 all program names, 4 before and 5 after a program change, 6 chunk
// loaded, 7 chunk load failed, 8 version of the last loaded chunk.

#include "engine/HostPresetManager.h"
#include "engine/InstPresetStorage.h"
#include "graph/ThreadRecords.h"
#include "graph/RequestLock.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Batch options of input 6: each bit set keeps the engine from doing one thing.
constexpr int32_t kBatchKeepAudioRunning = 0x1;
constexpr int32_t kBatchKeepVoices = 0x2;
constexpr int32_t kBatchRelinkOnly = 0x4;

// Program names given on the name input are cut to this many characters.
constexpr size_t kMaxProgramNameInput = 24;

class CInstPresetManager : public CInstPresetStorage, public IHostPresetManager
{
public:
    static constexpr int16_t kTypeId = 190;
    CInstPresetManager(CInstCustom* parent, platform::PointF position);
    ~CInstPresetManager() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    void UpdateOutputs() override;
    void OnOutputUnlinked(int index) override;
    bool IsInputLinked(int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int index) override;
    void R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                            int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    // Host parameters ---------------------------------------------------------------------------
    // Numbers the presets' elements, host parameters first; called once after the load.
    void BuildParameterTable() override;
    int32_t GetParameterCount() override;
    // Indices outside the table answer 0, 0.0 or the empty string and change nothing.
    float GetParameter(int32_t index) override;
    void SetParameter(int32_t index, float value) override;
    std::string GetParameterName(int32_t index) override;
    std::string GetParameterLabel(int32_t index) override;
    std::string GetParameterDisplay(int32_t index) override;
    int32_t GetParameterType(int32_t index) override;

    // Programs ------------------------------------------------------------------------------------
    // Switches every preset to the program (limited to the last one) inside a batch change of
    // the engine; with the trigger flag the manager's outputs fire around the switch.
    void SelectProgram(int32_t index, bool trigger, bool redraw) override;
    // The stored name, or "Program %d" with index + 1.
    std::string GetProgramName(int32_t index) override;
    std::string GetCurrentProgramName() override;
    void SetCurrentProgramName(const std::string& name, bool trigger) override;
    void SetProgramName(int32_t index, const std::string& name);
    int32_t GetCurrentProgram() override { return m_currentProgram; }
    // The program count from the inputs is sent to the presets again; the current program is
    // re-applied (forced unless from a refresh).
    void ReapplyPrograms(bool fromRefresh);

    // The host's bypass switch: the first bypass preset of the parameter table.
    bool HasBypassPreset() override { return m_bypassPreset != nullptr; }
    // The bypass preset takes 1.0 (on) or 0.0 (off) as a host value.
    void SetBypass(bool on) override;

    // Program chunks ------------------------------------------------------------------------------
    // The chunk of the current program or of all programs; its address goes to data and
    // stays valid until the calling thread's next call or the manager's destruction. The
    // answer is its size.
    int32_t GetChunk(void** data, bool oneProgram) override;
    // Loads a chunk the host hands back; false when it does not fit (the programs then stay
    // as they were and the current program is selected again).
    bool SetChunk(const void* data, int32_t size, bool oneProgram) override;
    // The version the manager writes into chunks: the plug-in's vendor version in the
    // plug-in run modes when positive, else 0.
    int32_t GetOwnChunkVersion();

    std::vector<std::string> m_programNames{"Program 1"};
    // Entry i answers for host parameter i.
    std::vector<CInstPresetBase*> m_parameterTable;
    CInstPresetBase* m_bypassPreset = nullptr;
    // -1 until the table is built.
    int32_t m_parameterCount = -1;
    int32_t m_presetPassId = -1;
    int32_t m_storePassId = -1;
    int32_t m_programCount = 1;
    int32_t m_currentProgram = 0;
    bool m_locked = false;
    // The chunk each host thread was answered last, kept until that thread asks again; the
    // least recent asker's goes once more threads than kMostChunkThreads have asked.
    static constexpr size_t kMostChunkThreads = 16;
    std::mutex m_chunksMutex;
    ThreadRecordList<std::vector<uint8_t>> m_chunks;
    int32_t m_lastChunkVersion = 0;

private:
    // What the outputs answer, from the state above, which the holder of the audio mutex owns.
    int32_t IntOutput(int index);
    std::string StringOutput(int index);
    bool IsParameterIndex(int32_t index) const;
    // Sends the program count to the presets when it lies within 1 .. 9999.
    void SendProgramCount(int32_t count, bool clear);
    void FireOutput(int index, int32_t passId);
    // Fires the output with a fresh pass id that becomes the last pass id.
    void FireOutputFresh(int index);
    int32_t ReadIntInput(int index);
    std::string ReadStringInput(int index);
    void ResetCurrentProgram();
    // Output 5 (after a program change) fires with the engine's stream compiling resumed.
    void FireAfterChange(CSynth* synth);

    // What a paint was answered, output by output.
    std::array<CPaintKept<int32_t>, 9> m_paintedInts;
    std::array<CPaintKept<std::string>, 4> m_paintedStrings;
};
