#pragma once
// The poly-to-mono end points: the components at which a poly section ends. The poly input
// belongs to the section, which a voices-to-poly component compiles into its own buffers; the
// mono output belongs to the main code of the audio output. Per sample the end point's code,
// in the main code, calls the section's poly code once for every process of the voices
// component's table (only the first end point of a compile pass does), then folds the poly
// input of every process, lanes masked by each process's channel mask, into its output: the
// sum, the minimum, the maximum, a sum refreshed every 2^k samples, or one chosen process.
// Packed variants fold the four lanes as well, into every lane. A second output carries the
// listing of the section's code.

#include "graph/Inst.h"
#include "streams/PolyProcessList.h"
#include "streams/PolyStreamEndPoint.h"
#include "streams/primitives/InstStreamPrimitive.h"

#include <memory>
#include <string>

class CCompiledCode;

// Which reduction an end point's code makes, and whether it folds the lanes too.
enum class PolyToMonoKind
{
    kSum,
    kMinimum,
    kMaximum,
    kHop,
    kSelective,
};
const StreamPrimitiveCode& GetPolyToMonoCode(PolyToMonoKind kind, bool packed);

class CInstStreamPolyToMonoBase : public CInst, public IPolyStreamEndPoint
{
public:
    CInstStreamPolyToMonoBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                              const StreamPrimitiveCode& code);
    ~CInstStreamPolyToMonoBase() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // After a load: the type of the poly input spreads, and input 1 is read.
    void UpdateOutputs() override;
    // The main section: the output's row and the code's own variables. Nothing travels up
    // the poly input, which lives in the section's data block.
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    // Only the first request of a pass compiles, whatever slot it asks for: the end point's
    // whole code goes into the first section of the output's code.
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    void L2R_OffsetChange(int32_t passId, CInst* component, int index) override;
    // The voices component rebuilds its section.
    void L2R_ReLink(int32_t passId, int index) override;
    // The attached voices component's code listing, or "No compiled yet".
    std::string R2L_GetString(int32_t passId, int index) override;
    // At the poly input the end point joins the set; the search goes no further.
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;

    // IPolyStreamEndPoint.
    bool HasOwnPolyCode() override { return false; }
    void AttachVoices(CInstVoicesToPoly* voices) override;
    void DetachVoices(CInstVoicesToPoly* voices) override;
    bool IsActive() override;
    void AllocatePolyOffsets(int32_t passId, int32_t& runningOffset) override;
    void InitPolySound(int32_t passId, CSoundInitCollector* collector) override;
    void CompilePoly(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition) override;
    void ReLinkMono(int32_t passId) override;
    // Binds the table again, follows the poly code when this end point calls it, and triggers
    // the listing output.
    void OnPolyProcessesChanged(int32_t passId) override;

    // Binds the code to the attached voices component's process table, or to the empty
    // fallback table (which also stops the calls of the poly code) when none is attached.
    void BindProcessTable();
    // Binds the variables of inputs beyond the poly one; nothing in the base.
    virtual void BindExtraInputs(int32_t passId);

    CCompiledCode* GetCode() const { return m_code.get(); }
    CInstVoicesToPoly* GetVoices() const { return m_voices; }
    const uint8_t* GetCodeMemory() const { return m_codeMemory; }
    const PolyProcessTable* GetProcessTable() const { return m_processTable; }

protected:
    std::unique_ptr<CCompiledCode> m_code;

private:
    const StreamPrimitiveCode& m_primitiveCode;
    // Stands in for a voices component's table while none is attached: no processes.
    PolyProcessTable m_fallbackTable;
    const PolyProcessTable* m_processTable = &m_fallbackTable;
    // The poly code this end point calls; null when another end point calls it. The code
    // reads the cell at run time (p_codeMem).
    const uint8_t* m_codeMemory = nullptr;
    CInstVoicesToPoly* m_voices = nullptr;
    int32_t m_outputOffset = 0;
    int32_t m_compilePassId = -1;
    int32_t m_allocatePassId = -1;
    int32_t m_initDataPassId = -1;
    int32_t m_offsetChangePassId = -1;
};

// Sum (type ids 8 and packed 1173), minimum (1112, 1174) and maximum (1113, 1175).
template <PolyToMonoKind Kind, int16_t TypeId, int16_t PackedTypeId>
class CInstStreamPolyToMonoFold : public CInstStreamPolyToMonoBase
{
public:
    static constexpr int16_t kTypeId = TypeId;
    static constexpr int16_t kPackedTypeId = PackedTypeId;
    CInstStreamPolyToMonoFold(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamPolyToMonoBase(typeCode, parent, position,
                                    GetPolyToMonoCode(Kind, typeCode == PackedTypeId))
    {
    }
};
using CInstStreamPolyToMono = CInstStreamPolyToMonoFold<PolyToMonoKind::kSum, 8, 1173>;
using CInstStreamPolyToMonoMin = CInstStreamPolyToMonoFold<PolyToMonoKind::kMinimum, 1112, 1174>;
using CInstStreamPolyToMonoMax = CInstStreamPolyToMonoFold<PolyToMonoKind::kMaximum, 1113, 1175>;

// A sum collected only on samples whose counter ANDed with the hop mask is 0; the output keeps
// its value in between. Input 1 is the hop in samples.
class CInstStreamPolyToMonoHop : public CInstStreamPolyToMonoBase
{
public:
    static constexpr int16_t kTypeId = 1165;
    static constexpr int16_t kPackedTypeId = 1176;
    // The largest hop mask: a sum every 4096 samples at the most.
    static constexpr int32_t kMaxHopMask = 4095;

    CInstStreamPolyToMonoHop(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // The hop input's value h gives the mask: 0 below 1, 1 for 1, else the next power of two
    // not below h (at most 4096) minus one.
    static int32_t HopMask(int32_t hop);
    // Input 1: the mask follows the hop, under the audio-engine lock.
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t GetHopMask() const { return m_hopMask; }

private:
    int32_t m_hopMask = 0;
};

// The masked poly input of one process, the one whose table index is lane 0 of the select
// input rounded to the nearest integer; 0 in all lanes for an index outside the table.
class CInstStreamPolyToMonoSelective : public CInstStreamPolyToMonoBase
{
public:
    static constexpr int16_t kTypeId = 1177;

    CInstStreamPolyToMonoSelective(int16_t typeCode, CInstCustom* parent,
                                   platform::PointF position);
    void UpdateOutputs() override;
    // The select input, a mono stream, is served first.
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    void BindExtraInputs(int32_t passId) override;
};
