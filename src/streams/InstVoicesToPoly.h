#pragma once
// The voices-to-poly component: the start of a poly section, the part of the stream graph that
// runs once per voice. It takes voice messages from a voice allocator, places each voice on a
// lane of a poly sound process (four voices per process) and compiles the section, up to its
// poly stream end points, into two code buffers of its own: the poly code, which the end points
// call once per process and sample through the process table, and the initialisation code,
// which runs when a voice starts. It is registered with the engine while it is part of the
// running schematic.

#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "platform/sys/ExecutableMemory.h"
#include "streams/PolyProcessList.h"
#include "streams/SoundDataBlock.h"
#include "streams/SoundInitCollector.h"
#include "streams/StagedCode.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class IPolyStreamEndPoint;
class IStagedBuild;

class CInstVoicesToPoly : public CInst
{
public:
    static constexpr int32_t kNameTextId = 25996;
    static constexpr int32_t kHelpTextId = 25995;
    static constexpr int32_t kInitCodeTooBigTextId = 19227;
    static constexpr int32_t kPolyCodeTooBigTextId = 19228;

    CInstVoicesToPoly(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstVoicesToPoly() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void Attach() override;
    // Leaves the engine: the processes are cleared, the component unregisters and its end
    // points forget it.
    void OnDetach() override;
    // Registers with the engine.
    void OnAttach() override;
    // The data-block offset of a voice value output (pitch frequency, pitch, velocity, gate,
    // trigger, tag, channel id, global id); 0 for any other index.
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    // The processes and their voices as text; a paint's is the text an earlier paint read while
    // the audio mutex is busy.
    std::string R2L_GetString(int32_t passId, int index) override;
    // Voice messages of the allocator; pitch and velocity are taken as bytes.
    void L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity, int32_t tag,
                      IVoices* voiceOwner, int index) override;
    void L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                         int32_t tag, int index) override;
    void L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                          int32_t tag, int index) override;

    // Lays the section out anew, compiles it and makes its spare processes (by the engine's
    // rebuild, after the process lists were cleared). Once per pass id.
    void Build(int32_t passId);
    // The same build in steps (IStagedBuild): the layout and the code laid out now, under the
    // audio mutex that the caller holds; the pages and the spare processes made without it;
    // the code put in place under it again. Null when there is nothing to build. Voices that
    // start meanwhile take the new layout, and the new initialisation code runs for them when
    // it is put in place.
    std::unique_ptr<IStagedBuild> StageBuild(int32_t passId);
    // Compiles the section again without a new layout: the voices that sound go on.
    void Relink(int32_t passId);
    // The poly code for the first end point that asks in a pass; null for the others.
    const uint8_t* TakePolyCode(int32_t passId);
    // Where the poly code lies now; each build may move it.
    const uint8_t* GetPolyCode() const { return m_polyCode.Data(); }
    // The process table that the end points' code walks (the count lies kProcessCountOffset
    // bytes after its start).
    const PolyProcessTable* GetProcessTable() const { return &m_processes.GetTable(); }
    // A value output that feeds the section changed: the value goes into the four lanes at
    // the offset of every voice's data block and of the template block.
    void SetValueInProcesses(int32_t offset, float value);
    // An end point that goes away leaves the section; it runs no code of it from then on.
    void ForgetEndPoint(IPolyStreamEndPoint* endPoint);
    // The sizes and listings of both code buffers.
    std::string GetCodeText() const;

    CSoundInitCollector& GetCollector() { return m_collector; }
    CPolyProcessList& GetProcesses() { return m_processes; }
    const std::set<IPolyStreamEndPoint*>& GetEndPoints() const { return m_endPoints; }
    int32_t GetDataSize() const { return m_dataSize; }
    bool IsPolyCodeEmpty() const { return m_polyCodeEmpty; }
    bool IsInitCodeEmpty() const { return m_initCodeEmpty; }

private:
    // Under the audio-engine lock: the change on the lane that holds the voice; a voice id that
    // no lane holds is ignored.
    template <typename Change> void WithVoice(int32_t voiceId, Change change);
    friend class CStagedPolyBuild;

    void RelinkUnderLock(CSynth* synth, int32_t passId);
    void CollectEndPoints(int32_t passId);
    void CompileCode(int32_t passId);
    // Lays one buffer out into plain memory: the prologue, the end points' code of the slots,
    // the closing code; empty tells whether the end points added none.
    void LayOutBuffer(StagedCode& code, bool& empty, const int32_t* slots, int slotCount,
                      bool voiceCounter, int32_t passId);
    // Builds one buffer: the prologue, the end points' code of the slots, the closing code. An
    // overflow leaves the buffer returning at once and is kept for ReportCodeTooBig.
    void BuildBuffer(platform::ExecutableMemory& buffer, int32_t& size, bool& empty,
                     const int32_t* slots, int slotCount, bool voiceCounter, int32_t passId,
                     int32_t tooBigTextId);
    // The message of each buffer that overflowed in the last relink; made and shown once the
    // relink has let go of the audio mutex, since a message box may wait for the user.
    void ReportCodeTooBig();
    void CollectInit(int32_t passId, bool firstPass);
    // Runs the initialisation code for one lane of the block; the other lanes keep their state.
    void InitVoiceLane(CSoundDataBlock& block, int lane);
    void RunInitCode(CSoundDataBlock& block);
    // While a build is staged (the initialisation code is not in place), the process that took
    // a voice is kept for the code that the build puts in place.
    void KeepForInitCode(CPolySoundProcess* process);
    // Each row of the block that belongs to a double variable, whose lanes are 8 bytes wide.
    void MarkDoubleRows();

    CSoundInitCollector m_collector;
    std::set<IPolyStreamEndPoint*> m_endPoints;
    CPolyProcessList m_processes;
    CPaintKept<std::string> m_paintedText;
    int32_t m_dataSize = 0;
    platform::ExecutableMemory m_initCode;
    int32_t m_initCodeSize = 0;
    bool m_initCodeEmpty = true;
    bool m_initCodeCompiled = false;
    // From a fault of the initialisation code on, it is not called again until it is built
    // anew. Changed and read under the audio mutex.
    bool m_initCodeFaulted = false;
    platform::ExecutableMemory m_polyCode;
    int32_t m_polyCodeSize = 0;
    bool m_polyCodeEmpty = true;
    bool m_polyCodeCompiled = false;
    int32_t m_lastBuildPass = -1;
    // Counts staged builds: only the last one staged is put in place.
    uint64_t m_buildGeneration = 0;
    // Processes that took voices while a build was staged (KeepForInitCode); audio mutex.
    std::vector<CPolySoundProcess*> m_initPending;
    int32_t m_lastCodeRequestPass = -1;
    // Where a voice's initialisation code runs before its lane is copied back, made with each
    // build so that starting a voice allocates nothing.
    CSoundDataBlock m_scratch{true};
    // Per 16-byte row of the data block: 1 when the row belongs to a double variable.
    std::vector<uint8_t> m_doubleRows;
    // Buffers that overflowed in the last build: the text id, the bytes needed and the size.
    struct CodeTooBig
    {
        int32_t textId = 0;
        int32_t needed = 0;
        int32_t size = 0;
    };
    // The staged code takes the buffer's place (the old buffer goes with the staged code);
    // pages that could not be had leave the old buffer, not called. Code that did not fit is
    // noted in tooBig.
    static void PutCodeInPlace(StagedCode& code, platform::ExecutableMemory& buffer, int32_t& size,
                               bool& empty, int32_t tooBigTextId, std::vector<CodeTooBig>& tooBig);
    static void ShowCodeTooBig(const CodeTooBig& report);
    std::vector<CodeTooBig> m_codeTooBig;
};
