#pragma once
// A test bench for stream code. On a trigger it compiles the poly stream graph behind its poly
// input into two code buffers of its own, makes one temporary poly process in which only voice
// 0 sounds, runs the initialisation code once and the per-sample code for the chosen number of
// samples, and gives two float arrays: lane 0 of the input after each sample, and the
// processor's time-stamp cycles of each sample's call. A third output lists the code. It
// answers the search for poly end points, but compiles its poly input itself: no voices
// component takes it into its section. A run compiles and fills the arrays under the audio
// mutex, and the requests answer under it.

#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "platform/sys/ExecutableMemory.h"
#include "streams/PolyStreamEndPoint.h"

#include <string>

class CSoundDataBlock;

class CInstSignalAnalyser : public CInst, public IPolyStreamEndPoint
{
public:
    static constexpr int16_t kTypeId = 145;
    static constexpr unsigned kNameTextId = 25119;
    static constexpr unsigned kHelpTextId = 25118;
    // Each code buffer's room, and the length past which a compile is reported.
    static constexpr int32_t kCodeBufferSize = 120000;
    static constexpr int32_t kCodeWarningSize = 90000;
    static constexpr int32_t kDefaultSampleCount = 256;
    // Every sample runs under the audio lock: a stored or mistyped count beyond this would stall
    // the audio for minutes or exhaust memory while the lock is held.
    static constexpr int32_t kMaxSampleCount = 1 << 20;

    CInstSignalAnalyser(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstSignalAnalyser() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void UpdateOutputs() override;
    // The poly input asks its upstream for the Poly type.
    void L2R_TypeChanged(int32_t passId, int index) override;
    // Input 2: compile and run.
    void L2R_TriggerId(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    // Output 0 the values, output 2 the cycles.
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override;
    // Both listings after the first compile; empty before.
    std::string R2L_GetString(int32_t passId, int index) override;

    // IPolyStreamEndPoint: no voices component compiles the analyser's section.
    bool HasOwnPolyCode() override { return true; }
    void AttachVoices(CInstVoicesToPoly*) override {}
    void DetachVoices(CInstVoicesToPoly*) override {}
    void AllocatePolyOffsets(int32_t, int32_t&) override {}
    void InitPolySound(int32_t, CSoundInitCollector*) override {}
    void CompilePoly(int32_t, int32_t, unsigned char*, int32_t&) override {}
    void ReLinkMono(int32_t) override {}
    void OnPolyProcessesChanged(int32_t) override {}

    // Compiles the section into both buffers, then runs it in a temporary process. Returns
    // the text to report once the audio-engine lock is released (empty for none): code too
    // long for a buffer is reported, and code that does not fit is not run.
    std::string PolyStreamEndPointCompileAndInit(int32_t passId);
    // Runs the compiled code on the block: the initialisation once, then one call per sample.
    void RunAnalysis(CSoundDataBlock& block);

    bool IsCompiled() const { return m_compiled; }
    int32_t GetSampleCodeSize() const { return m_sampleCodeSize; }
    int32_t GetInitCodeSize() const { return m_initCodeSize; }
    const FloatArray& GetValues() const { return m_values; }
    const FloatArray& GetTimings() const { return m_timings; }

private:
    // Fills the buffer with: library prologue, the slots of input 0, library epilogue. False
    // when the code did not fit; size then holds the length it needed.
    bool CompileBuffer(platform::ExecutableMemory& buffer, int32_t& size, const int32_t* slots,
                       int slotCount, int32_t passId);

    platform::ExecutableMemory m_sampleCode;
    platform::ExecutableMemory m_initCode;
    int32_t m_sampleCodeSize = 0;
    int32_t m_initCodeSize = 0;
    int32_t m_sampleCount = kDefaultSampleCount;
    bool m_compiled = false;
    int32_t m_typeChangePassId = -1;
    FloatArray m_values;
    FloatArray m_timings;
    // The arrays answered to threads other than the audio thread (RequestLock.h).
    CThreadAnswers<FloatArray> m_valueAnswers;
    CThreadAnswers<FloatArray> m_timingAnswers;
};
