#pragma once
// The base of the stream components whose audio work is compiled machine code. It owns the
// component's code object and answers the four requests with which an audio output builds and
// runs its code: lay out the data block (R2L_AllocateOffsets), append machine code
// (R2L_Compile), write the initial values into a sound process (R2L_InitData) and hand the
// variables to a voice's initialiser (R2L_InitSound). Each request travels on through the
// inputs, so the code of the components that feed this one runs first. The base also resolves
// generic stream connectors (Stream, StreamBoolean, StreamDouble) to the mono or poly kind of
// their section, and keeps the error flag that marks the modules above the component.
//
// Code variables named "out%d" and "in%d" stand for the connectors of that index; every other
// variable is the component's own state, laid out after the outputs.

#include "graph/Inst.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CCompiledCode;

// Bytes that an output of the type takes in the data block: 32 for the double stream types,
// 16 for the other stream types, 0 for anything else.
int32_t GetStreamValueSize(int type);

class CInstStreamBase : public CInst
{
public:
    CInstStreamBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstStreamBase() override;

    // Under the audio mutex: replaces the code object by a copy of the library's entry of the
    // name. False, with nothing changed, without an engine or when the name is not stored.
    bool UseNamedCode(const std::string& name);
    // Under the audio mutex: a copy of the library's entry (assembled from the source first when
    // the name is not stored yet) becomes the code object. Nothing without an engine.
    void UseOrCompileCode(const std::string& name, const std::string& source);

    // Ties the code's memory-reference variable "mem" to input 0, whose Mem or MemArray value it
    // then writes into every data block the code runs in.
    void BindMemVariable();
    // Has "mem" rewritten from input 0 into the data block of every process that runs the code.
    void RefreshMemVariable(int32_t passId);

    // Marks the component, and the modules above it, as containing an error.
    void SetError();
    // Clears the mark; the parent module checks again whether anything inside still has one.
    void ClearError();
    // Shown as an error mark too, apart from the code checker's: the code object did not
    // assemble (a syntax error, or variables no data block holds), or the last layout that
    // reached the component passed the data block's bound with its variables, so that no
    // process runs the section.
    void SetAssemblyFailed(bool failed);
    void SetLayoutRefused(bool refused);
    // Resolves a generic stream connector against an incoming type (see the .cpp). A declared
    // type of 0 takes the descriptor's. An input relays the resolved type upstream unless the
    // pass id is -1.
    void ResolveInputStreamType(int index, int incomingType, int32_t passId, int declaredType);
    void ResolveOutputStreamType(int index, int incomingType, int declaredType);

    CCompiledCode* GetCode() const { return m_code.get(); }
    const std::vector<int32_t>& GetInputOffsets() const { return m_inputOffsets; }
    const std::vector<int32_t>& GetOutputOffsets() const { return m_outputOffsets; }

    // CInst.
    void Detach() override;
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;
    bool HasError() override { return m_error || m_assemblyFailed || m_layoutRefused; }
    void R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index) override;
    void R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                     int32_t& codePosition, int index) override;
    void R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index) override;
    void R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index) override;
    int32_t R2L_GetOffset(int32_t passId, int index) override;
    void L2R_ReLink(int32_t passId, int index) override;
    void L2R_OffsetChange(int32_t passId, CInst* component, int index) override;
    void R2L_SetInOutType(int32_t passId, int32_t type, int index) override;
    bool L2R_StreamIsActive(int32_t passId, int index) override;
    void L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;
    void R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index) override;

    // Appended operations: whether a code variable of the name stands for an output or input.
    // The defaults take "out" or "in" followed by one or more decimal digits and nothing else.
    virtual bool IsOutputName(const std::string& name);
    virtual bool IsInputName(const std::string& name);

protected:
    // Frees the code object (leaving every sound process that runs it) and takes the new one.
    void ReplaceCode(std::unique_ptr<CCompiledCode> code);
    // Lays out the code object's own variables (neither input nor output) from the running
    // offset on.
    void AllocateOwnVariables(int32_t& runningOffset);
    // Sets one of the error flags; when that changes what HasError answers, marks the modules
    // above, or lets the parent check again.
    void ChangeErrorFlag(bool& flag, bool value);

    std::unique_ptr<CCompiledCode> m_code;
    std::vector<int32_t> m_inputOffsets;
    std::vector<int32_t> m_outputOffsets;
    bool m_error = false;
    bool m_assemblyFailed = false;
    bool m_layoutRefused = false;

    // Request guards: the last pass id each request accepted.
    int32_t m_allocatePassId = -1;
    std::array<int32_t, 4> m_compilePassIds{-1, -1, -1, -1};
    int32_t m_initDataPassId = -1;
    int32_t m_initSoundPassId = -1;
    int32_t m_endPointsPassId = -1;
    int32_t m_setTypePassId = -1;
    int32_t m_reLinkPassId = -1;
    int32_t m_offsetChangePassId = -1;
    int32_t m_streamActivePassId = -1;
    bool m_streamActive = false;
};
