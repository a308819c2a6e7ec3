#pragma once
// The entry of a mono stream into a poly section. Its mono half runs in the main code as one of
// the engine's stream end points and copies lane 0 of the mono input into the four lanes of a
// value cell every sample; its poly half runs in the section's code, once per process, and
// copies the cell into the poly output. Every voice thus sees the mono value. The poly code
// runs from the end point's call in the first section of the main code, before the mono half
// writes the cell: the voices see the mono input of the sample before, and 1, 2, 3, 4 on their
// lanes before the first mono sample. The search for poly end points passes through the
// component both ways, so a section reaches the end points behind it.

#include "graph/EngineListeners.h"
#include "graph/Inst.h"

#include <array>
#include <memory>
#include <string>

class CCompiledCode;

class CInstStreamMonoToPoly : public CInst, public IStreamEndPoint
{
public:
    static constexpr int16_t kTypeId = 1167;
    static constexpr unsigned kNameTextId = 25000;
    static constexpr unsigned kHelpTextId = 25001;

    CInstStreamMonoToPoly(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstStreamMonoToPoly() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;

    // The poly half: its output row (32 bytes) and code in the section.
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    // The mono input moved: the mono code reads it at its new offset.
    void L2R_OffsetChange(int32_t passId, CInst* component, int index) override;
    // The main code is built again.
    void L2R_ReLink(int32_t passId, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;

    // IStreamEndPoint: the mono half in the main code.
    void R2L_Compile(int32_t passId, int32_t compilePass, unsigned char* codeBuffer,
                     int32_t& codePosition) override;
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess) override;
    using CInst::R2L_InitData;

    CCompiledCode* GetMonoCode() const { return m_monoCode.get(); }
    CCompiledCode* GetPolyCode() const { return m_polyCode.get(); }
    const std::array<float, 4>& GetValueCell() const { return m_value; }

private:
    int32_t m_searchPassId = -1;
    std::array<int32_t, 4> m_endPointCompilePassIds{-1, -1, -1, -1};
    std::array<int32_t, 4> m_polyCompilePassIds{-1, -1, -1, -1};
    int32_t m_endPointInitDataPassId = -1;
    int32_t m_endPointAllocatePassId = -1;
    int32_t m_polyAllocatePassId = -1;
    int32_t m_polySoundPassId = -1;
    int32_t m_offsetChangePassId = -1;
    int32_t m_outputOffset = 0;
    std::unique_ptr<CCompiledCode> m_monoCode;
    std::unique_ptr<CCompiledCode> m_polyCode;
    // Written by the mono code and read by the poly code, both on the audio thread.
    alignas(16) std::array<float, 4> m_value{1.0f, 2.0f, 3.0f, 4.0f};
};
