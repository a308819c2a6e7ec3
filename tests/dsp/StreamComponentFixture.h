#pragma once
// Stream components for the tests of the stream component base, the code component and the
// envelope: a stream component with code from a text and a source that records the requests.

#include "graph/GraphFixture.h"

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "dsp/InstStreamBase.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"
#include "streams/SoundInitCollector.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// DSP code that halves its input.
constexpr const char* kHalfCode = "streamin in; streamout out; out = in*0.5;";

// A stream component with Mono inputs and outputs whose code is assembled from a text.
class TestStreamInst : public CInstStreamBase
{
public:
    TestStreamInst(CInstCustom* parent, int inputs, int outputs, const std::string& text = {})
        : CInstStreamBase(0, parent, {0, 0})
    {
        for (int i = 0; i < inputs; ++i)
        {
            m_inputs.push_back(new CConnectorIn(this, i, -1, int16_t(2 * i + 1)));
            m_inputs.back()->SetType(kCtMono);
        }
        for (int i = 0; i < outputs; ++i)
        {
            m_outputs.push_back(new CConnectorOut(this, i, 5, int16_t(2 * i + 1)));
            m_outputs.back()->SetType(kCtMono);
        }
        if (!text.empty())
            m_code.reset(CAsmCompiler::AssembleCode(text.c_str(), kTargetX64));
    }
    void SetCode(std::unique_ptr<CCompiledCode> code) { ReplaceCode(std::move(code)); }
};

// A stream source: records each request and takes 16 bytes of the layout.
class RecordingStreamSource : public RecordingInst
{
public:
    explicit RecordingStreamSource(CInstCustom* parent) : RecordingInst(parent, 0, 1, kCtMono) {}
    void R2L_AllocateOffsets(int32_t, int32_t& runningOffset, int) override
    {
        allocatedAt.push_back(runningOffset);
        offset = runningOffset;
        runningOffset += 16;
    }
    void R2L_Compile(int32_t, int32_t stage, unsigned char* codeBuffer, int32_t& codePosition,
                     int) override
    {
        compiledStages.push_back(stage);
        if (codeBuffer != nullptr)
            codeBuffer[codePosition] = 0xAA;
        ++codePosition;
    }
    void R2L_InitData(int32_t passId, CMonoSoundProcess*, int) override
    {
        initPasses.push_back(passId);
    }
    void R2L_SetInOutType(int32_t passId, int32_t type, int) override
    {
        announcedTypes.push_back({passId, type});
    }
    void R2L_InitSound(int32_t passId, CSoundInitCollector*, int) override
    {
        initSoundPasses.push_back(passId);
    }

    struct Announcement
    {
        int32_t passId;
        int32_t type;
    };
    std::vector<int32_t> allocatedAt;
    std::vector<int32_t> compiledStages;
    std::vector<int32_t> initPasses;
    std::vector<int32_t> initSoundPasses;
    std::vector<Announcement> announcedTypes;
};

template <typename T, typename... Args> T* AddTo(TestSchematic& schematic, Args&&... args)
{
    auto* component = new T(schematic.root, std::forward<Args>(args)...);
    schematic.root->m_content->AddComponent(component);
    return component;
}

// The names of the variables a collector holds, sorted.
inline std::vector<std::string> CollectedNames(const CSoundInitCollector& collector)
{
    std::vector<std::string> names;
    for (const CVar* var : collector.GetVars())
        names.push_back(var->GetName());
    std::sort(names.begin(), names.end());
    return names;
}
