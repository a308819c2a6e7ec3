#pragma once
// Reads an instrument in the SFZ text format and publishes it on a bus: one list per opcode,
// one entry per region in file order. Of each sample file only the loop of its RIFF "smpl"
// chunk is read. The headers <region> and <group> and a fixed set of opcodes are recognised.
//
// Inputs: 0 String path, 1 Trigger load. Outputs: 0 Int status (SfzStatus), 1 Bus.
//
// The files are read outside every pass (on the GUI thread after the pass, holding no lock),
// and the instrument is put in place, and the outputs triggered, in a later pass; a trigger of
// the audio thread is handed to the GUI thread first.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

enum SfzStatus : int32_t
{
    kSfzLoaded = 0,
    kSfzNotOpened = 1,
    kSfzNotParsed = 2,
};

// The values of one region, or of the current group, by value number (1 to 42; 0 is the
// flag of a region that no known opcode has set yet).
struct SfzRegion
{
    static constexpr int kValueCount = 43;
    SfzRegion();

    bool noOpcode = true;
    std::array<float, kValueCount> floats{};
    std::array<int32_t, kValueCount> ints{};
    std::string sample;
};

// An instrument read from its file: the status and one list per value, one entry per region.
struct SfzInstrument
{
    int32_t status = kSfzLoaded;
    std::array<CInst::FloatArray, SfzRegion::kValueCount> floatLists;
    std::array<CInst::IntArray, SfzRegion::kValueCount> intLists;
    CInst::StringArray samples;
};

// Reads an instrument and the loops of its samples; touches no component, on any thread.
class CSfzReader
{
public:
    static SfzInstrument Read(const std::string& path);

private:
    bool Parse(const std::vector<std::string_view>& tokens);
    void ApplyOpcode(SfzRegion& region, const std::string& name, const std::string& value);
    std::string ResolveSamplePath(const std::string& value) const;

    SfzInstrument m_read;
    std::string m_folder;
    SfzRegion m_group;
    std::vector<SfzRegion> m_regions;
};

class CInstSFZ : public CInst
{
public:
    static constexpr int16_t kTypeId = 489;
    CInstSFZ(CInstCustom* parent, platform::PointF position);

    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    FloatArray* R2L_BusGetFloatArray(const std::string& name, int32_t passId, int index) override;
    IntArray* R2L_BusGetIntArray(const std::string& name, int32_t passId, int index) override;
    StringArray* R2L_BusGetStringArray(const std::string& name, int32_t passId, int index) override;

    // Reads the SFZ file at the path into the lists and sets the status at once; no outputs
    // fire.
    void LoadInstrument(const std::string& path);
    int32_t GetStatus() const { return m_instrument.status; }

    // A note value: a leading non-zero number, or a name such as c4 (60), c#4, eb2 or a3.
    static int32_t ParseNote(const std::string& value);
    // The loop (start and end) of a WAV file's "smpl" chunk; false when it has none.
    static bool ReadSampleLoop(const std::string& path, int32_t& start, int32_t& end);

private:
    static SfzInstrument ReadOutsidePass(std::string& path);
    // The instrument read in place, and every output triggered.
    void TakeInstrument(SfzInstrument& read);

    SfzInstrument m_instrument;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<std::string, SfzInstrument> m_read;
};
