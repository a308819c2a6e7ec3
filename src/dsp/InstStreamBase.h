#pragma once
// The base of the stream components whose audio work is compiled machine code: it owns the
// component's code object and answers the requests with which an audio output lays out the
// data block, gathers the code and writes the initial values. Each request first travels on
// through the component's inputs, so that the code of the components that feed it runs first.
// Output k takes a 16-byte row of the data block; the code's variables named "in%d" and
// "out%d" sit on the rows of the connectors of that index, the others after the outputs.

#include "graph/Inst.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CCompiledCode;

class CInstStreamBase : public CInst
{
public:
    CInstStreamBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstStreamBase() override;

    // Under the audio-engine lock: replaces the code object by a clone of the library code
    // stored under the name. False, with nothing changed, when nothing is stored under it or
    // the component has no engine.
    bool UseNamedCode(const std::string& name);
    // Under the audio-engine lock: a clone of the library code stored under the name (stored
    // first from the assembly text when it is not there yet) becomes the code object. Nothing
    // without an engine.
    void UseOrCompileCode(const std::string& name, const std::string& source);

    CCompiledCode* GetCode() const { return m_code.get(); }
    const std::vector<int32_t>& GetOutputOffsets() const { return m_outputOffsets; }

    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;

protected:
    std::unique_ptr<CCompiledCode> m_code;
    std::vector<int32_t> m_inputOffsets;
    std::vector<int32_t> m_outputOffsets;

private:
    void ReplaceCode(std::unique_ptr<CCompiledCode> code);

    int32_t m_allocationPassId = -1;
    int32_t m_initPassId = -1;
    std::array<int32_t, 4> m_compilePassIds{-1, -1, -1, -1};
};
