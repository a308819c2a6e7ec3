#pragma once
// The assembly code highlighter: the assembly grammar with actions that record each element
// it colours as a span of that element's style, and its parse entry. Its platform word
// follows the platform lines of the text: statements of x86-64-only sections are checked with
// the 64-bit operand forms and shown as inactive; all others with the 32-bit forms.

#include "asm/AsmMark.h"
#include "editor/code/highlight/SpanList.h"

#include <cstdint>

struct AsmInstruction;
struct AsmInstructionForm;

class CAsmFormatter
{
public:
    // Conditions on the platform word (1, 2 or 3).
    bool Is64BitOperands(int platform) const;
    bool SectionApplies(int platform) const;

    void OnAsmMark(AsmMark mark, const char* first, const char* last);

    // Elements with a style of their own.
    void OnFirstRegister(const char* first, const char* last);
    void OnSecondRegister(const char* first, const char* last);
    void OnImmediate(const char* first, const char* last);
    void OnImmediateSymbol(const char* first, const char* last);
    void OnBaseRegister(const char* first, const char* last);
    void OnIndexRegister(const char* first, const char* last);
    void OnScale(const char* first, const char* last);
    void OnDisplacement(const char* first, const char* last);
    void OnByteMark(const char* first, const char* last);
    void OnMemSymbol(const char* first, const char* last);
    void OnLabelTarget(const char* first, const char* last);
    void OnLabelDefinition(const char* first, const char* last);
    void OnStage(const char* first, const char* last);
    void OnDeclName(const char* first, const char* last);
    void OnArraySize(const char* first, const char* last);
    void OnSingleValue(const char* first, const char* last);
    void OnLaneValue0(const char* first, const char* last);
    void OnLaneValue1(const char* first, const char* last);
    void OnLaneValue2(const char* first, const char* last);
    void OnLaneValue3(const char* first, const char* last);
    void OnRandomLow(const char* first, const char* last);
    void OnRandomHigh(const char* first, const char* last);

    // The assembler's actions that colour nothing.
    void OnMemVariable(const char*, const char*) {}
    void OnLabelName(const char*, const char*) {}
    void OnDeclKeyword(const char*, const char*) {}
    void OnRandomRange(const char*, const char*) {}
    void OnConnectorInput(const char*, const char*) {}
    void OnConnectorArrayInput(const char*, const char*) {}
    void OnMemRefInput(const char*, const char*) {}
    void OnMemArrayRefInput(const char*, const char*) {}
    void OnConnectorOutput(const char*, const char*) {}
    void OnFloatScalar(const char*, const char*) {}
    void OnFloatArray(const char*, const char*) {}
    void OnDoubleScalar(const char*, const char*) {}
    void OnDoubleArray(const char*, const char*) {}
    void OnIntScalar(const char*, const char*) {}
    void OnIntArray(const char*, const char*) {}
    void OnBoolScalar(const char*, const char*) {}
    void OnBoolArray(const char*, const char*) {}
    void OnFpuIndex(char) {}
    void OnStageDigit(char) {}
    void OnResetOperands() {}
    void OnResetAddress() {}
    void OnInstruction(const AsmInstruction&, const AsmInstructionForm&, const char*, const char*)
    {
    }
};

// Parses a NUL-terminated text of assembly code and appends its spans to the list (offsets
// from the text's first character). Returns the offset of the first item that does not parse,
// or -1 when the whole text was accepted; a stop is written to the debug log as
// "ASM Code Error near: " and the rest of the text. One parse at a time in the process;
// another caller waits.
int32_t HighlightAsmCode(const char* text, CSpanList& list);
