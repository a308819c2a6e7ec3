#pragma once
// The preset storage components: they read and write the programs of the presets linked to
// their Preset output as the preset table text, list the presets' parameter names, and load
// and save VST 2 program files (one program) and bank files (all programs) around the
// engine's program chunk. Each acts when its last input is triggered.
//
// A reader triggered on a thread without the GUI lock (host MIDI on the audio thread) hands the
// trigger to the GUI thread: a batch update never begins inside a block. The load and the save
// read and write their file outside every pass; the load then reads the presets in a later
// step that holds the GUI lock, and the save fires its outputs in a later pass.

#include "engine/GuiThreadHandOver.h"
#include "engine/InstPresetStorage.h"
#include "engine/OutsidePass.h"
#include "graph/RequestLock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The components that read programs into the presets and then select a program.
class CInstPresetReader : public CInstPresetStorage
{
public:
    using CInstPresetStorage::CInstPresetStorage;

    // The text the component holds, for output 1.
    std::string R2L_GetString(int32_t passId, int index) override;

protected:
    // Starts the engine's batch update with the options of input 1 and takes the audio lock;
    // nothing without an engine.
    void BeginRead(int32_t options);
    // Selects program on the presets and, with an engine, fires what fire triggers, and ends
    // the batch update. Without an engine nothing is triggered.
    void EndRead(int32_t options, int32_t program, const std::function<void()>& fire);
    // The current program of the first collected preset; 0 without presets.
    int32_t FirstPresetProgram();

    // Changed by a read under the audio mutex.
    std::string m_text;

private:
    CPaintKept<std::string> m_paintedText;
};

class CInstPresetFromPlainText final : public CInstPresetReader
{
public:
    static constexpr int16_t kTypeId = 1159;
    CInstPresetFromPlainText(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    CGuiThreadHandOver m_handOver;
};

class CInstPresetToPlainText final : public CInstPresetStorage
{
public:
    static constexpr int16_t kTypeId = 1160;
    CInstPresetToPlainText(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

private:
    // Changed by the trigger under the audio mutex.
    std::string m_text;
    CPaintKept<std::string> m_paintedText;
};

class CInstPresetShowOrder final : public CInstPresetStorage
{
public:
    static constexpr int16_t kTypeId = 1161;
    CInstPresetShowOrder(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

private:
    // Changed by the trigger under the audio mutex.
    std::string m_text;
    CPaintKept<std::string> m_paintedText;
};

class CInstPresetLoad final : public CInstPresetReader
{
public:
    static constexpr int16_t kTypeId = 1163;
    CInstPresetLoad(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    // The version read, for output 4.
    int32_t R2L_GetInt(int32_t passId, int index) override;

    int32_t m_version = 0;

private:
    // What a load reads at its trigger, and the file's bytes read outside the pass (none when
    // it cannot be read).
    struct LoadRequest
    {
        std::string path;
        bool oneProgram = false;
        std::string id;
        int32_t lowest = 0;
        int32_t highest = 0;
        int32_t options = 0;
        std::optional<std::vector<uint8_t>> bytes;
    };
    static LoadRequest ReadWholeFile(LoadRequest& request);
    // Reads the bytes into the presets, selects the program and fires the outputs.
    void Apply(LoadRequest& request);
    // Reads the file's bytes into the presets; the program to select, or -1 when it fails.
    int32_t ReadPresets(const LoadRequest& request, std::vector<std::string>& names);

    CGuiThreadHandOver m_handOver;
    COutsidePassWork<LoadRequest, LoadRequest> m_fileRead;
};

class CInstPresetSave final : public CInstPresetStorage
{
public:
    static constexpr int16_t kTypeId = 1164;
    CInstPresetSave(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    struct SaveRequest
    {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    // The file's bytes; none when the chunk cannot be written.
    std::optional<std::vector<uint8_t>> BuildFile(std::vector<std::string>& names, bool oneProgram,
                                                  const std::string& id, int32_t version);
    static bool WriteFile(SaveRequest& request);

    COutsidePassWork<SaveRequest, bool> m_fileWrite;
};

// The header of a VST 2 program file (60 bytes) or bank file (160 bytes) with an opaque chunk,
// its integers big-endian.
struct PresetFileHeader
{
    static constexpr size_t kProgramSize = 60;
    static constexpr size_t kBankSize = 160;

    bool bank = false;
    uint32_t byteSize = 0;
    uint32_t version = 1;
    char id[4] = {};
    int32_t fxVersion = 0;
    int32_t programCount = 1;
    std::string programName; // program files: at most 27 characters are written
    uint32_t chunkSize = 0;

    std::vector<uint8_t> Write() const;
    // False when the bytes do not have the magic words of a program file (or of a bank file).
    bool Read(const uint8_t* bytes, size_t size, bool expectBank);
};
