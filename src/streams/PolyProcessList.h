#pragma once
// The sound processes of a poly section: each CPolySoundProcess runs four voices in the four
// lanes of its data block, a copy of the list's template block. Processes in use are active;
// processes whose voices have all ended wait in a spare vector for reuse. The data blocks of
// the active processes are listed in the process table, which the generated code of the
// section's end points walks once per sample.

#include "streams/PolySoundProcess.h"
#include "streams/SoundDataBlock.h"

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

class CSynth;
class CCompiledCode;
class CSoundInitCollector;
class CVar;
class IVoices;

// The table of data blocks that generated code walks: the entries, then the number of valid
// ones. The end points bind their table symbol to the table's address and their count symbol
// to that address plus kProcessCountOffset.
inline constexpr int32_t kProcessTableSize = 1024;
inline constexpr int32_t kProcessCountOffset = kProcessTableSize * int32_t(sizeof(uint8_t*));

struct PolyProcessTable
{
    uint8_t* blocks[kProcessTableSize] = {};
    int32_t count = 0;
};
static_assert(offsetof(PolyProcessTable, count) == kProcessCountOffset);

class CPolyProcessList
{
public:
    // Processes kept for reuse at most.
    static constexpr size_t kMaxSpareProcesses = 16;
    // Active processes at most: the table's entries, the processes the generated code runs. A
    // process beyond them would never sound, nor its envelopes end.
    static constexpr size_t kMaxActiveProcesses = size_t(kProcessTableSize);

    // A lane of a process; (null, -1) when nothing fits.
    struct LanePlace
    {
        CPolySoundProcess* process = nullptr;
        int16_t lane = -1;
    };

    explicit CPolyProcessList(CSynth* engine);
    // Deletes every process (under the audio-engine lock when the list has an engine); the
    // code objects forget the list.
    ~CPolyProcessList();
    CPolyProcessList(const CPolyProcessList&) = delete;
    CPolyProcessList& operator=(const CPolyProcessList&) = delete;

    // Deletes every active and spare process; the table becomes empty.
    void Clear();
    // Deletes every active process, in active order; the spares stay for the next voices.
    void EndVoices();
    // Takes the code objects and envelope records of the collector. With a data size, the
    // template is laid out anew (the collector's value outputs write into it) and the spare
    // processes are made up to count (at most kMaxSpareProcesses) from it; spares of another
    // size go.
    void Rebuild(int count, const CSoundInitCollector& collector, int32_t dataSize);
    // A process taken into use (a spare one when the spare vector holds one of the template's
    // size, else a new one), with the lowest index no active process uses; null while the
    // template has no bytes or kMaxActiveProcesses are active.
    CPolySoundProcess* AddProcess(IVoices* voiceOwner);
    // A spare process with a block of the shape's size, for AddSpares; touches nothing of the
    // list, so it is made without the audio mutex.
    CPolySoundProcess* MakeSpare(const CSoundDataBlock& shape);
    // Takes the spares of the template's size, up to kMaxSpareProcesses; hands back the others,
    // to be deleted without the audio mutex.
    std::vector<CPolySoundProcess*> AddSpares(std::vector<CPolySoundProcess*> spares);
    // The first free lane of the active processes, in active order.
    LanePlace FindFreeLane() const;
    // The first free lane for a new voice: when no lane is free and, since the last look, as
    // many lanes were released as a quarter of the active processes, the lanes whose voices
    // have ended are freed first (FreeEndedVoices), so that a voice takes the lane of one that
    // ended in the same block instead of a new process. The look costs a step per active
    // process and comes once per so many releases: a voice's share stays constant.
    LanePlace TakeFreeLane();
    // A lane's voice was released (its note ended).
    void CountRelease() { ++m_releasedSinceLook; }
    // The lane that holds the voice id.
    LanePlace FindVoice(int32_t voiceId) const;
    // Frees the lanes whose voices have ended; a process with all lanes free goes back to the
    // spare vector (or is deleted when that is full).
    void FreeEndedVoices();
    // The table lists the blocks of the first kProcessTableSize active processes.
    void RefreshTable();
    // Envelope stages of releasing lanes are raised to at least their release (after a relink).
    void RaiseReleaseStages();
    // Writes the value into the four lanes at the offset of every active process's block, and
    // of the template when the offset lies inside it; blocks too short for the row are skipped.
    void SetValueInProcesses(int32_t offset, float value);
    // Writes the variable's value into the block of every active process, in active order;
    // blocks too short for the variable are skipped. The caller holds the audio mutex.
    void ForEachProcessBlock(CVar* var, int32_t passId);
    // The code objects that run in these processes; the list's side of
    // CCompiledCode::AddPolyProcessList.
    bool AddCode(CCompiledCode* code);
    void RemoveCode(CCompiledCode* code);
    // The processes and their lanes as text.
    std::string DumpText() const;

    CSynth* GetEngine() const { return m_engine; }
    CSoundDataBlock& GetTemplate() { return m_template; }
    // The records of the section's envelopes, which every process of the list reads.
    CPolySoundProcess::EnvelopeRecords& GetEnvelopeRecords() { return m_envelopeRecords; }
    const std::vector<CPolySoundProcess*>& GetActiveProcesses() const { return m_active; }
    const std::vector<CPolySoundProcess*>& GetSpareProcesses() const { return m_spare; }
    const std::set<CCompiledCode*>& GetCodeObjects() const { return m_codeObjects; }
    const PolyProcessTable& GetTable() const { return m_table; }

private:
    // The active processes before this position have no free lane.
    void ForgetFullPrefix() { m_fullPrefix = 0; }
    int32_t TakeIndex();
    void ReturnIndex(int32_t index);
    // The indices of the active processes are below kMaxActiveProcesses: a bit each.
    static constexpr size_t kIndexWordBits = 64;
    using IndexWords = std::array<uint64_t, kMaxActiveProcesses / kIndexWordBits>;

    std::vector<CPolySoundProcess*> m_spare;
    std::vector<CPolySoundProcess*> m_active;
    IndexWords m_usedIndices{};
    mutable size_t m_fullPrefix = 0;
    size_t m_releasedSinceLook = 0;
    CSoundDataBlock m_template{true};
    CSynth* m_engine;
    PolyProcessTable m_table;
    std::set<CCompiledCode*> m_codeObjects;
    CPolySoundProcess::EnvelopeRecords m_envelopeRecords;
};
