#pragma once
// The assembler: turns assembly text into a code object. The grammar matches the text and
// calls the actions below, which record operands, make the declared variables, define and
// use labels and select stages; the encoder of each matched instruction appends its bytes.

#include "asm/AsmEncoders.h"
#include "asm/AsmMem.h"
#include "asm/AsmOperands.h"

#include <cstdint>
#include <string>
#include <vector>

class CCompiledCode;
struct AsmInstruction;
struct AsmInstructionForm;

class CAsmCompiler
{
public:
    // Assembles a NUL-terminated text for a target (1 for 32-bit x86, 2 for 64-bit x86).
    // Returns a new code object owned by the caller, never null; a text that does not
    // assemble gives an empty object with m_hasError set. One text at a time per process.
    // With errorPosition, also the byte offset of the text where matching stopped (an
    // instruction without an encoder counts as not matched), or -1 when the whole text matched.
    static CCompiledCode* AssembleCode(const char* text, int target, int* errorPosition = nullptr);

    // What the encoders use.
    const CAsmOperands& GetOperands() const { return m_operands; }
    CCompiledCode& GetCode() const { return *m_code; }
    bool Is64BitOperands() const { return Is64BitOperands(CurrentPlatform()); }
    void EmitByte(std::uint8_t value);
    void EmitDword(std::uint32_t value);
    // The 32-bit field of a jump or call to m_label, filled when the text has matched.
    void EmitLabelReference();

    // Replaces every encoder, for tests that look at the operand records; null restores.
    static AsmEncoder SetEncoderOverrideForTest(AsmEncoder encoder);
    // Tells a test which mnemonic and form each encoded instruction matched; null stops.
    using FormObserver = void (*)(const AsmInstruction& instruction,
                                  const AsmInstructionForm& form);
    static FormObserver SetFormObserverForTest(FormObserver observer);

    // Semantic actions and conditions, called by the grammar only.
    void OnFirstRegister(const char* first, const char* last);
    void OnSecondRegister(const char* first, const char* last);
    void OnFpuIndex(char digit);
    void OnImmediate(const char* first, const char* last);
    void OnImmediateSymbol(const char* first, const char* last);
    void OnMemVariable(const char* first, const char* last);
    void OnBaseRegister(const char* first, const char* last);
    void OnIndexRegister(const char* first, const char* last);
    void OnScale(const char* first, const char* last);
    void OnDisplacement(const char* first, const char* last);
    void OnByteMark(const char* first, const char* last);
    void OnMemSymbol(const char* first, const char* last);
    void OnLabelTarget(const char* first, const char* last);
    void OnLabelName(const char* first, const char* last);
    void OnLabelDefinition(const char* first, const char* last);
    void OnStageDigit(char digit);
    void OnStage(const char* first, const char* last);
    void OnResetOperands();
    void OnResetAddress();
    void OnInstruction(const AsmInstruction& instruction, const AsmInstructionForm& form,
                       const char* first, const char* last);

    void OnDeclKeyword(const char* first, const char* last);
    void OnDeclName(const char* first, const char* last);
    void OnArraySize(const char* first, const char* last);
    void OnSingleValue(const char* first, const char* last);
    void OnLaneValue0(const char* first, const char* last) { SetLane(0, first, last); }
    void OnLaneValue1(const char* first, const char* last) { SetLane(1, first, last); }
    void OnLaneValue2(const char* first, const char* last) { SetLane(2, first, last); }
    void OnLaneValue3(const char* first, const char* last) { SetLane(3, first, last); }
    void OnRandomLow(const char* first, const char* last);
    void OnRandomHigh(const char* first, const char* last);
    void OnRandomRange(const char* first, const char* last);
    void OnConnectorInput(const char* first, const char* last);
    void OnConnectorArrayInput(const char* first, const char* last);
    void OnMemRefInput(const char* first, const char* last);
    void OnMemArrayRefInput(const char* first, const char* last);
    void OnConnectorOutput(const char* first, const char* last);
    void OnFloatScalar(const char* first, const char* last);
    void OnFloatArray(const char* first, const char* last);
    void OnDoubleScalar(const char* first, const char* last);
    void OnDoubleArray(const char* first, const char* last);
    void OnIntScalar(const char* first, const char* last);
    void OnIntArray(const char* first, const char* last);
    void OnBoolScalar(const char* first, const char* last);
    void OnBoolArray(const char* first, const char* last);

    bool Is64BitOperands(int platform) const;
    bool SectionApplies(int platform) const;

private:
    CAsmCompiler() = default;
    static CAsmCompiler& Instance();

    CCompiledCode* Assemble(const char* text, int target, int* errorPosition);
    // The assembler's instance of the grammar (kept apart, in its own source file).
    static const char* MatchText(const char* first, const char* last);
    static void ResetParseState();
    static int CurrentPlatform();
    bool ResolveLabels();
    void SetLane(int lane, const char* first, const char* last);
    void AddConnector(bool output, int type);
    void AddScalarVariable(const std::string& kind);
    void AddArrayVariable(const std::string& kind);

    CCompiledCode* m_code = nullptr;
    CAsmOperands m_operands;
    CAsmDeclaration m_declaration;
    std::vector<AsmLabel> m_labelDefinitions;
    std::vector<AsmLabel> m_labelReferences;
    int m_stageNumber = 2;
    const char* m_unencodedAt = nullptr; // first instruction without an encoder
};
