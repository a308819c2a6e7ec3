#pragma once
// Builds a band-limited mip-map of a wave table (W waves of N samples one after the other): L
// levels, each a copy of the whole table filtered more strongly than the one before, either by
// a cascade of one-pole low-pass filters or by clearing the upper part of each wave's spectrum.
// The output gives one view per wave and level, level by level, into one buffer.
//
// Inputs: 0 Mem table, 1 Int N samples per wave, 2 Float cutoff in Hz, 3 Float levels per
// octave, 4 Int filter order (0 to 5), 5 Boolean spectrum mode. Outputs: 0 MemArray, 1 Int
// (always 0).
//
// A build of up to kSamplesInPass samples (levels x waves x samples) runs in the pass that asks
// for it. A larger one makes the levels outside every pass, on the GUI thread after it holding
// no lock: it copies the table's waves into its buffer a piece at a time, each piece under the
// audio mutex while the table lives, then filters; the levels go in place in a later pass,
// which triggers the output with a fresh pass id (a trigger of the audio thread for such a
// build is handed to the GUI thread first). Until then the views made before stay.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "graph/MemAnswers.h"
#include "graph/MemBlock.h"
#include "graph/RequestLock.h"
#include "graph/SampleBuffer.h"
#include "streams/memory/MemViews.h"

#include <memory>
#include <vector>

class CInstMemToMipmap : public CInst, public IMemDependent
{
public:
    static constexpr int16_t kTypeId = 448;
    CInstMemToMipmap(CInstCustom* parent, platform::PointF position);
    ~CInstMemToMipmap() override;

    void Detach() override;
    void Attach() override;
    void UpdateOutputs() override;
    void OnInputUnlinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    MemArray* R2L_GetMemArray(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    void OnMemBlockDeleted(CMemBlock* block) override;

    // The number of levels for waves of n samples.
    static int32_t LevelCount(int32_t n, float levelsPerOctave);
    // The most samples made inside a pass (well under a millisecond of filtering).
    static constexpr uint64_t kSamplesInPass = uint64_t(1) << 16;

private:
    // The table's block for a build, as its dependant while the build copies it: the copy
    // takes a piece at a time under the audio mutex, and ends when the block goes.
    class TableWaves final : public IMemDependent
    {
    public:
        // Registers with the block, under the audio mutex when locks is set.
        TableWaves(CMemBlock* block, bool locks);
        ~TableWaves() override;
        TableWaves(const TableWaves&) = delete;
        TableWaves& operator=(const TableWaves&) = delete;
        void OnMemBlockDeleted(CMemBlock* block) override;
        // The first count floats of the block into out; false when the block went meanwhile.
        bool CopyTo(float* out, size_t count);

    private:
        CMemBlock* m_block;
        bool m_locks;
        // Set under the audio mutex when the block goes.
        bool m_gone = false;
    };

    // What a build makes the levels of: the inputs, and the table to copy the whole waves of.
    struct Table
    {
        int32_t n = 0;
        float cutoff = 0;
        int32_t order = 0;
        bool spectrum = false;
        float levelsPerOctave = 0;
        int32_t levels = 0;
        size_t waves = 0;
        std::unique_ptr<TableWaves> source;
        // Levels x waves x samples.
        uint64_t Made() const;
    };
    // The levels in a buffer, and a view of each wave of each level.
    struct Levels
    {
        CMemViews views;
        SampleBuffer buffer;
    };
    // The inputs with the pass id, for a source of the size; no levels past the bounds (with
    // a log line).
    Table ReadInputs(int32_t passId, uint64_t sourceBytes);
    static std::unique_ptr<Levels> MakeLevels(Table& table);
    // Builds in the pass, or asks for the levels to be made outside it; true when they are in
    // place.
    bool Build(int32_t passId);
    // The levels become the current ones; the caller holds the audio mutex.
    void PutInPlace(Levels& levels);
    // Builds, announces the new views, then gives up the previous ones and their buffer.
    void Update(int32_t passId);
    void LeaveSource();
    void ReleasePrevious();
    void ReleaseAll();
    // The views as text; the caller holds the audio mutex.
    std::string Text();

    // Owned by the holder of the audio mutex: a build on any thread makes the levels aside and
    // puts them in place under it; requests answer under it, and a thread that does not hold
    // it is answered copies of its own (MemAnswers.h, RequestLock.h).
    CMemViews m_views;
    SampleBuffer m_buffer;
    SampleBuffer m_previousBuffer;
    CMemBlock* m_source = nullptr;
    CThreadAnswers<CMemBlocksCopy> m_viewAnswers;
    CPaintKept<std::string> m_paintedText;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<Table, std::unique_ptr<Levels>> m_levelWork;
};
