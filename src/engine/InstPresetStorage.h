#pragma once
// The base of the components that work on the preset components linked to their first
// output (a Preset connector): the preset manager and the preset file components. It collects
// the presets and writes and reads their stored values as program chunks and as the preset
// table text. A chunk or table that fails to read leaves every preset's stored values as they
// were before the read.

#include "graph/Inst.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CInstPresetBase;

// The chunk tags, as they stand in the bytes.
inline constexpr char kChunkTagOneProgram[] = "VqCc";
inline constexpr char kChunkTagAllPrograms[] = "VqCa";

class CInstPresetStorage : public CInst
{
public:
    CInstPresetStorage(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    // The presets reached through output 0 that take part in programs, in link order.
    void CollectPresetInsts(std::vector<CInstPresetBase*>& presets);
    // Sorted stably by ascending order value.
    void CollectPresetsByOrder(std::vector<CInstPresetBase*>& presets);
    // Sorted stably: host parameters first, then by ascending order value.
    void CollectPresetsForParameters(std::vector<CInstPresetBase*>& presets);
    // The host parameters the collected presets occupy.
    int32_t CountHostParameters();

    // "/C/" and a 32-bit version.
    static void WriteChunkHeader(platform::Archive& archive, int32_t version);
    // True and the version when the archive continues with a header; otherwise the position
    // is left where it was.
    static bool ReadChunkHeader(platform::Archive& archive, int32_t& version);
    // Writes the chunk body; the names are completed (all programs) or reduced to the one
    // name written (one program). Returns the presets' program count.
    int32_t WritePresetChunk(platform::Archive& archive, std::vector<std::string>& names,
                             bool oneProgram, bool substituteLive);
    // Reads a chunk body into the presets and appends the names it holds. Returns the program
    // to select, or -1 when the chunk does not fit (the presets then keep their values).
    int32_t ReadPresetChunk(platform::Archive& archive, std::vector<std::string>& names,
                            bool oneProgram);

    // Replaces the text with the table; returns the number of programs written.
    int32_t WritePresetTable(std::string& text, std::vector<std::string>& names, bool oneProgram);
    // Reads a table, consuming the text; appends the program names of its header. False when
    // it does not fit (the presets then keep their values and no name is appended).
    bool ReadPresetTable(std::string& text, std::vector<std::string>& names, bool oneProgram);

private:
    // Program count and current program of the first preset; 0 and 0 without presets.
    static void GetFirstProgram(const std::vector<CInstPresetBase*>& presets, int32_t& count,
                                int32_t& current);
    // The names the writers put out: one name, or one per program.
    static void CompleteNames(std::vector<std::string>& names, bool oneProgram, int32_t count,
                              int32_t current);
    bool ReadPresetChunkBody(platform::Archive& archive,
                             const std::vector<CInstPresetBase*>& presets,
                             std::vector<std::string>& names, bool oneProgram, int32_t& program);
    // Reads the table from the front of the view, which lies in the buffer.
    bool ReadPresetTableBody(std::string& buffer, std::string_view& text,
                             const std::vector<CInstPresetBase*>& presets,
                             std::vector<std::string>& names, bool oneProgram);
};
