#pragma once
// The DSP code translator: turns the DSP code of code components into assembly text while
// the grammar reads it (one pass, no syntax tree). The semantic actions keep an operand stack
// of typed four-lane values and append instruction lines for each statement as soon as it is
// complete; constants and scratch variables become declarations ahead of the code.

#include "dsp/DspAction.h"
#include "dsp/DspDeclaration.h"
#include "dsp/DspStackItem.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// An internal error of the code generator. It ends the translation, which then fails.
class DspInternalError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The lanes that a read or an assignment target names: a selected lane (broadcast) and/or a
// lane list (selective).
struct DspLaneSelection
{
    int lane = -1; // 0 to 3, or -1 for none
    bool selective = false;
    bool flags[4] = {false, false, false, false};

    void Clear() { *this = DspLaneSelection(); }
    void SetListed(int laneNumber);
    bool IsSet() const { return lane >= 0 || selective; }
};

// What a translation reports besides its text.
struct DspTranslationResult
{
    bool parsed = false;       // the whole text was read
    int errorPosition = -1;    // byte offset where reading stopped, -1 when all was read
    std::string internalError; // the code generator's error message, empty when none
};

// Translates DSP code into assembly text: the compatibility lines, then (when the text parsed
// and the code generator raised no internal error) the declarations and the code. Internal
// errors never leave this function; they make the translation fail like a syntax error.
// Translations are serialised.
std::string TranslateDspCode(const std::string& dspCode, DspTranslationResult* result = nullptr);

class CDspTranslatorParser;

class CDspTranslator
{
public:
    CDspTranslator();
    ~CDspTranslator();
    CDspTranslator(const CDspTranslator&) = delete;
    CDspTranslator& operator=(const CDspTranslator&) = delete;

    // One whole translation (see TranslateDspCode); not thread-safe.
    std::string Translate(const std::string& dspCode, DspTranslationResult* result = nullptr);

    // Receiver of the grammar's semantic actions.
    void OnDspAction(DspAction action, int argument, const char* first, const char* last);

    // Marks all registers free, empties the operand stack, the declarations, the code text and
    // the label stacks, and sets both stages to 2.
    void ResetState();

    // ---- Operand stack: position 0 is the top ----
    void PushOperand(const DspStackItem& item);
    DspStackItem GetOperand(int position) const;
    // Frees the old item's registers, stores the new item and marks its registers in use.
    void SetOperand(int position, const DspStackItem& item);
    // Frees the item's registers and removes it.
    void PopOperand(int position);
    // Puts an item at the position; the items from there on move one deeper.
    void InsertOperand(int position, const DspStackItem& item);
    int GetStackSize() const { return static_cast<int>(m_stack.size()); }
    // Empties the stack and marks all registers free (after each statement).
    void ClearOperands();

    std::string GetName(const DspStackItem& item, int index) const;
    int GetXmm(const DspStackItem& item, int index) const;
    double GetConstantValue(const DspStackItem& item) const;
    void SetConstantValue(DspStackItem& item, double value) const;

    // ---- Emission ----
    void Append(const std::string& text) { m_code += text; }
    // "mnemonic dst,src[,suffix];" and, when both items are double, the line for lanes 2-3.
    void EmitInstruction(const std::string& mnemonic, const DspStackItem& destination,
                         const DspStackItem& source, const std::string& suffix = std::string(),
                         int destinationIndex = 0, int sourceIndex = 0);
    void EmitStageSwitch();

    // ---- Registers ----
    DspStackItem AllocXmm(int type);
    void FreeXmm(const DspStackItem& item);
    bool IsXmmInUse(int number) const { return m_xmmInUse[number]; }

    // ---- Names and declarations ----
    static std::string GetTypeName(int type);
    std::string GetConstantName(const std::string& valueText, int type);
    std::string GetMaskConstant(bool lane0, bool lane1, bool lane2, bool lane3);
    std::string GetStackTemp(int type);
    std::string GetNamedTemp(const std::string& name, int type);
    void MakeConstantOperand(int position, int type);
    int GetDeclaredType(const std::string& name) const;
    int GetDeclaredArraySize(const std::string& name) const;

    // ---- Types ----
    void BalanceOperandTypes(int positionA, int positionB, bool bitPattern);
    void CastOperand(int position, int type, bool bitPattern = false);

    // ---- Folding: true when the construct's operands were constants and were folded ----
    bool FoldSimpleOperation(int operatorCharacter);
    bool FoldComparison(int predicate);
    bool FoldUnaryOperation(int operatorCharacter);
    bool FoldSingleOperandFunction(int function);
    bool FoldTwoOperandFunction(int function);
    bool FoldConditional();

    // True when lane i is stored by the statement's write selection (scalar lane loops).
    bool IsLaneWritten(int lane) const;

    // ---- Operators, comparisons, the conditional ----
    void AddSimpleOperation(int operatorCharacter);
    void AddComparison(int predicate);
    void AddUnaryOperation(int operatorCharacter);
    void AddConditional();

    // ---- Functions ----
    void AddFunction(DspFunction function);
    void AddAbs();
    void AddSign();
    void AddSqrt();
    void AddExp();
    void AddLogarithm(const std::string& constantInstruction);
    void AddSin();
    void AddCos();
    void AddTan();
    void AddFloorCeil(bool ceiling);
    void AddRndInt();
    void AddInt();
    void AddTrunc();
    void AddFloat();
    void AddDouble();
    void AddBool();
    void AddDenorm();
    void AddMinMax(int function);

    // ---- Array indexes, element reads, assignments ----
    void AddArrayIndexLimiting(int position, const std::string& arrayName);
    bool AddElementRead();
    void AddAssignment(int elementIndex);

    // ---- State seen by the emitters and by tests ----
    const std::string& GetCodeText() const { return m_code; }
    const std::vector<DspDeclaration>& GetDeclarations() const { return m_declarations; }
    std::vector<DspDeclaration>& GetDeclarations() { return m_declarations; }
    std::string GetDeclarationBlock() const;
    const std::string& GetTargetName() const { return m_targetName; }
    void SetTargetName(const std::string& name) { m_targetName = name; }
    const std::string& GetAssignmentOperator() const { return m_assignmentOperator; }
    void SetAssignmentOperator(const std::string& text) { m_assignmentOperator = text; }
    DspLaneSelection& GetReadSelection() { return m_readSelection; }
    DspLaneSelection& GetWriteSelection() { return m_writeSelection; }
    int GetCompatibilityMode() const { return m_compatibilityMode; }
    void SetCompatibilityMode(int mode) { m_compatibilityMode = mode; }
    void SetRequestedStage(int stage) { m_requestedStage = stage; }

private:
    // The parse step: true when the whole text was read; sets the error position.
    bool Parse(const std::string& dspCode);

    int Index(int position) const;
    void MarkRegisters(const DspStackItem& item, bool inUse);
    int AllocOneRegister();
    DspDeclaration* FindDeclaration(const std::string& name);
    const DspDeclaration* FindDeclaration(const std::string& name) const;
    void AddDeclaration(const std::string& name, int type, bool isConstant,
                        const std::string& initialiser);
    void ReplaceByFoldedConstant(int operandCount, double value, int type);

    void CastInRegisters(int position, int from, int to, int type);

    // Operators reached through AddSimpleOperation.
    void AddIntLaneOperation(int operatorCharacter);
    void AddModulo();
    void AddPower();
    void AddShift(int operatorCharacter);
    // Puts both operands of a scalar lane sequence into memory: a left operand in registers
    // goes to the returned stack scratch variable (which also receives the result), a right
    // one to that variable when the left stayed in memory, else to the named scratch "tmp".
    DspStackItem StageLaneOperands(int type, DspStackItem& left, DspStackItem& right);
    // "name[lane]" of an operand in memory, the lane always written.
    static std::string LaneName(const DspStackItem& item, int lane);

    // Functions: a register copy of a memory operand replaces it at the position.
    DspStackItem LoadOperand(int position);
    // Folds a constant argument with the function; false when the argument is no constant.
    bool FoldFunctionValue(double (*function)(double));
    void AddConversionFunction(const char* name, double (*fold)(double), int type);
    void AddSinCos(bool cosine);

    // Front: what the statements of the language write.
    void ScalarRead();
    void ArrayRead();
    void ArrayStore();
    void AppendArrayIndex(int position, int arrayType, const std::string& indexName);
    void OpenHop(const char* sizeFirst, const char* sizeLast);
    void CloseHop();
    void OpenLoop(const char* brace);
    void CloseLoop();

    std::string m_code;
    std::string m_header;
    std::vector<DspDeclaration> m_declarations;
    DspDeclaration m_current;
    std::vector<DspStackItem> m_stack; // the top is the last element
    bool m_xmmInUse[8] = {};
    int m_requestedStage = 2;
    int m_outputStage = 2;
    std::vector<std::string> m_hopLabels;
    std::vector<std::string> m_loopLabels;
    std::string m_loopCountText;
    std::string m_targetName;
    std::string m_readName;
    std::string m_assignmentOperator;
    DspLaneSelection m_readSelection;
    DspLaneSelection m_writeSelection;
    int m_compatibilityMode = 0;
    int m_errorPosition = -1;
    int m_actionPosition = -1; // offset of the text of the action being handled
    const char* m_textStart = nullptr;
    std::unique_ptr<CDspTranslatorParser> m_parser;
};
