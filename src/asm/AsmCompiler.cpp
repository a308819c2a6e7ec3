/*
 * Turns assembler text into a CCompiledCode: the machine code bytes of each stage, the variables
 * and the connectors. Assemble sets up a fresh result and calls MatchText. The On... handlers
 * collect operands and declarations piece by piece in m_operands and m_declaration, and a closing
 * handler such as OnInstruction or OnFloatScalar uses what was collected to emit bytes or add a
 * variable. The pieces therefore have to arrive before the handler that consumes them. Jump
 * distances are filled in by ResolveLabels once the whole text has matched. One shared instance
 * does all this under a mutex.
 */
#include "asm/AsmCompiler.h"

#include "asm/AsmInstructionTable.h"
#include "asm/AsmLiterals.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "asm/VarArray.h"
#include "asm/VarMemRef.h"
#include "asm/VarScalar.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "registry/ConnectorTypes.h"
#include "streams/SoundDataBlock.h"

#include <cstring>
#include <mutex>
#include <string_view>

namespace
{

// Null means that each instruction form uses its own encoder. When set, this encoder replaces the
// form's encoder for every instruction, including forms that have none.
AsmEncoder s_encoderOverride = nullptr;
CAsmCompiler::FormObserver s_formObserver = nullptr;

// The view points into the source text without copying it, so it is not null-terminated and lasts
// only as long as that text.
std::string_view Text(const char* first, const char* last)
{
    return {first, static_cast<std::size_t>(last - first)};
}

// An immediate: "0x" and hexadecimal digits as an unsigned 64-bit pattern, "true" all bits,
// "false" 0, anything else a signed decimal number.
std::int64_t ReadImmediate(std::string_view text)
{
    if (text == "true")
        return -1;
    if (text == "false")
        return 0;
    if (text.size() > 2 && text[0] == '0' && text[1] == 'x')
    {
        std::uint64_t value = 0;
        for (char c : text.substr(2))
        {
            // Digits sort below letters in ASCII, so the first test separates them. Setting bit
            // 0x20 makes a letter lower case: 'F' becomes 'f' and gives 15. "0x1F" reads as 1,
            // then 1 * 16 + 15 = 31. The characters are not checked here, so the caller must pass
            // hexadecimal digits only.
            unsigned digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            // Unsigned arithmetic drops the high bits on overflow, so only the last 16 digits
            // count.
            value = value * 16 + digit;
        }
        return static_cast<std::int64_t>(value);
    }
    // The copy supplies the terminating null that ParseInteger's C string argument needs and a
    // view lacks.
    return platform::ParseInteger(std::string(text).c_str());
}

// Ties a declaration keyword to the type of its connector and to the width of the variable behind
// it.
struct ConnectorKind
{
    const char* keyword; // without "in" or "out"
    bool isDouble;
    int type;
};

// The connectors that a scalar declaration makes, by keyword.
const ConnectorKind kConnectorKinds[] = {
    {"stream", false, kCtStream},
    {"mono", false, kCtMono},
    {"poly", false, kCtPoly},
    {"polyint", false, kCtPoly},
    {"streambool", false, kCtStreamBoolean},
    {"polybool", false, kCtPolyBoolean},
    {"streamdouble", true, kCtStreamDouble},
    {"monodouble", true, kCtMonoDouble},
    {"polydouble", true, kCtPolyDouble},
};

// Strips one direction suffix and compares the rest exactly, so "polyintin" becomes "polyint" and
// is not confused with "poly". Returns null for a keyword that is not in the table, such as
// "memin".
const ConnectorKind* FindConnectorKind(std::string_view keyword)
{
    std::string_view stem = keyword;
    if (stem.ends_with("out"))
        stem.remove_suffix(3);
    else if (stem.ends_with("in"))
        stem.remove_suffix(2);
    for (const ConnectorKind& kind : kConnectorKinds)
        if (stem == kind.keyword)
            return &kind;
    return nullptr;
}

// Declared without a general body: only the three specializations below exist, and another lane
// type would fail to link.
template <typename T> T LaneValue(const std::string& text);
template <> float LaneValue<float>(const std::string& text)
{
    return ParseFloatLiteral(text);
}
template <> double LaneValue<double>(const std::string& text)
{
    return ParseDoubleLiteral(text);
}
template <> std::int32_t LaneValue<std::int32_t>(const std::string& text)
{
    return ParseIntLiteral(text);
}

} // namespace

// Built on the first call and reused for later texts, which is why Assemble has to clear what the
// previous text left.
CAsmCompiler& CAsmCompiler::Instance()
{
    static CAsmCompiler assembler;
    return assembler;
}

// Null text is treated as empty. The caller gets a newly allocated result even when assembly
// fails, and has to check m_hasError to tell the two apart.
CCompiledCode* CAsmCompiler::AssembleCode(const char* text, int target, int* errorPosition)
{
    // The assembler's state is process-wide: texts are assembled one at a time.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    return Instance().Assemble(text ? text : "", target, errorPosition);
}

// Returns the encoder that was set before, so that a test can put it back afterwards.
AsmEncoder CAsmCompiler::SetEncoderOverrideForTest(AsmEncoder encoder)
{
    AsmEncoder previous = s_encoderOverride;
    s_encoderOverride = encoder;
    return previous;
}

CAsmCompiler::FormObserver CAsmCompiler::SetFormObserverForTest(FormObserver observer)
{
    FormObserver previous = s_formObserver;
    s_formObserver = observer;
    return previous;
}

CCompiledCode* CAsmCompiler::Assemble(const char* text, int target, int* errorPosition)
{
    auto* code = new CCompiledCode();
    code->m_target = target;
    // The handlers write through m_code, so it must be set before MatchText runs. It is valid only
    // during this call.
    m_code = code;
    m_labelDefinitions.clear();
    m_labelReferences.clear();
    m_operands = CAsmOperands();
    m_declaration = CAsmDeclaration();
    // The stage number used if a stage is selected before a digit has been read.
    m_stageNumber = 2;
    m_unencodedAt = nullptr;
    ResetParseState();

    const char* end = text + std::strlen(text);
    const char* stop;
    try
    {
        // The handlers run during this call and fill the code. The returned pointer is where
        // matching stopped: equal to end when the whole text was accepted, otherwise the place of
        // the error.
        stop = MatchText(text, end);
    }
    catch (...)
    {
        // An exception must not leave the shared instance pointing at the deleted code, so m_code
        // is cleared before the partial result is freed and the exception passed on.
        ResetParseState();
        m_code = nullptr;
        delete code;
        throw;
    }
    ResetParseState();

    // An instruction that has no encoder cannot be assembled: it fails like a syntax error.
    if (m_unencodedAt && m_unencodedAt < stop)
        stop = m_unencodedAt;
    // A text that fails at its sixth character reports 5. A missing label or oversized variables
    // still report -1, because they have no place in the text; only m_hasError shows those.
    if (errorPosition)
        *errorPosition = stop != end ? static_cast<int>(stop - text) : -1;
    if (stop != end)
    {
        platform::Log(platform::Format("ASM Code Error near: %s", stop));
        code->Reset();
        // Set after Reset, so the mark stands whatever Reset does to the fields.
        code->m_hasError = true;
    }
    else if (!ResolveLabels())
    {
        // Code with an unreachable jump target is no result: it stays empty and says so.
        code->Reset();
        code->m_hasError = true;
    }
    else if (const int64_t dataSize = code->GetDataSize();
             dataSize > kMaxDataBlockSize - kDataBlockHeaderSize)
    {
        // Variables that no data block can hold: refused like any other error, before anything
        // is laid out or allocated for them.
        platform::Log(platform::Format("ASM Code Error: the variables need %lld bytes, more than "
                                       "the %d bytes a data block holds",
                                       static_cast<long long>(dataSize),
                                       kMaxDataBlockSize - kDataBlockHeaderSize));
        code->Reset();
        code->m_hasError = true;
    }
    m_labelDefinitions.clear();
    m_labelReferences.clear();
    m_code = nullptr;
    return code;
}

// Runs after the whole text has matched, so a jump may name a label defined further down. Labels
// are looked up within the stage of the jump: the same name in another stage does not count. Stops
// at the first name that is not found.
bool CAsmCompiler::ResolveLabels()
{
    for (const AsmLabel& reference : m_labelReferences)
    {
        const AsmLabel* target = nullptr;
        for (const AsmLabel& definition : m_labelDefinitions)
        {
            if (definition.stage == reference.stage && definition.name == reference.name)
            {
                target = &definition;
                break;
            }
        }
        if (!target)
        {
            platform::Log(platform::Format("ASM Code Error: label %s is not defined in stage %d",
                                           reference.name.c_str(), reference.stage));
            return false;
        }
        // The position is that of the four-byte distance field, and the processor counts from the
        // field's end, hence the 4. With the field at 10 and the label at 4 the result is 4 - 10 -
        // 4 = -10, stored as F6 FF FF FF. Unsigned storage keeps the shifts below well defined for
        // backward jumps.
        std::uint32_t distance =
            static_cast<std::uint32_t>(target->position - reference.position - 4);
        std::uint8_t* field = m_code->GetStageCode(reference.stage) + reference.position;
        for (int i = 0; i < 4; ++i)
            field[i] = static_cast<std::uint8_t>(distance >> (8 * i));
    }
    return true;
}

void CAsmCompiler::EmitByte(std::uint8_t value)
{
    m_code->EmitByte(value);
}

void CAsmCompiler::EmitDword(std::uint32_t value)
{
    m_code->EmitDword(value);
}

// The position is recorded before the placeholder is emitted, so it is the offset of the field's
// first byte. The four zero bytes reserve the space that ResolveLabels overwrites.
void CAsmCompiler::EmitLabelReference()
{
    int slot = m_code->GetStage();
    m_labelReferences.push_back(
        {m_operands.m_label, static_cast<std::int32_t>(m_code->GetStageSize(slot)), slot});
    m_code->EmitDword(0);
}

// True when the form is for x86-64 alone, or when x86-64 is exactly what the form and the target
// have in common. A form for several platforms thus counts as 64-bit only if the target narrows it
// down.
bool CAsmCompiler::Is64BitOperands(int platform) const
{
    return platform == CAsmMem::kX86_64 || (m_code->m_target & platform) == CAsmMem::kX86_64;
}

// The section must cover every platform bit of the target. A target with two platforms set is not
// served by a section for just one of them.
bool CAsmCompiler::SectionApplies(int platform) const
{
    return (platform & m_code->m_target) == m_code->m_target;
}

// Operands.

void CAsmCompiler::OnFirstRegister(const char* first, const char* last)
{
    m_operands.m_reg1 = ParseRegisterNumber(Text(first, last));
}

void CAsmCompiler::OnSecondRegister(const char* first, const char* last)
{
    m_operands.m_reg2 = ParseRegisterNumber(Text(first, last));
}

// Expects a decimal digit: '3' becomes 3.
void CAsmCompiler::OnFpuIndex(char digit)
{
    m_operands.m_fpuIndex = static_cast<std::uint8_t>(digit - '0');
}

void CAsmCompiler::OnImmediate(const char* first, const char* last)
{
    m_operands.m_imm = ReadImmediate(Text(first, last));
}

void CAsmCompiler::OnImmediateSymbol(const char* first, const char* last)
{
    m_operands.m_immSymbol.assign(first, last);
}

void CAsmCompiler::OnMemVariable(const char* first, const char* last)
{
    m_operands.m_mem.m_name.assign(first, last);
}

void CAsmCompiler::OnBaseRegister(const char* first, const char* last)
{
    m_operands.m_mem.m_base = ParseRegisterNumber(Text(first, last));
}

void CAsmCompiler::OnIndexRegister(const char* first, const char* last)
{
    m_operands.m_mem.m_index = ParseRegisterNumber(Text(first, last));
}

void CAsmCompiler::OnScale(const char* first, const char* last)
{
    std::string_view text = Text(first, last);
    if (text.starts_with("0x"))
        text.remove_prefix(2);
    // The scale stays a character and is not converted to a number: "0x4" and "4" both give '4',
    // and a missing scale gives '1'. Only the first character is kept.
    m_operands.m_mem.m_scale = text.empty() ? '1' : text[0];
}

void CAsmCompiler::OnDisplacement(const char* first, const char* last)
{
    // The text may end with the byte mark, which the number's reading stops at. The number is
    // a signed decimal or the 32-bit pattern of "0x" digits: "true" is neither and reads 0 as
    // decimal text, with or without the mark (an immediate "true" is all bits set instead).
    std::string_view text = Text(first, last);
    std::int32_t value = text.starts_with("true") ? 0 : ParseIntLiteral(text);
    CAsmMemOperand& mem = m_operands.m_mem;
    // After a variable's name the number counts the variable's elements, not bytes.
    if (!mem.m_name.empty() && !m_operands.m_byteOffset)
    {
        // The variable must already be declared and its name already stored in m_name, because the
        // scaling happens here and is not repeated later. An unknown name is scaled as if its
        // elements had 4 bytes.
        CVar* var = m_code->FindVar(mem.m_name);
        std::uint32_t elementSize = var ? var->GetElementSize() : 4;
        // With elements of 8 bytes, 3 becomes 24. Multiplying as unsigned wraps instead of
        // overflowing, and negative numbers still come out right: -1 with 4-byte elements gives
        // 0xFFFFFFFC, which is -4.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * elementSize);
    }
    mem.m_displacement = value;
}

void CAsmCompiler::OnByteMark(const char*, const char*)
{
    // Has to be set before OnDisplacement runs, which otherwise scales the number by the element
    // size.
    m_operands.m_byteOffset = true;
}

void CAsmCompiler::OnMemSymbol(const char* first, const char* last)
{
    m_operands.m_mem.m_symbol.assign(first, last);
}

void CAsmCompiler::OnLabelTarget(const char* first, const char* last)
{
    m_operands.m_label.assign(first, last);
}

void CAsmCompiler::OnResetOperands()
{
    m_operands.Reset();
}

void CAsmCompiler::OnResetAddress()
{
    m_operands.m_mem.ResetAddress();
    // The mark belongs to one address. Left set, it would turn the element count of the next
    // address into bytes.
    m_operands.m_byteOffset = false;
}

void CAsmCompiler::OnInstruction(const AsmInstruction& instruction, const AsmInstructionForm& form,
                                 const char* first, const char*)
{
    if (s_formObserver)
        s_formObserver(instruction, form);
    AsmEncoder encoder = s_encoderOverride ? s_encoderOverride : form.encoder;
    if (!encoder)
    {
        // Keeps the earliest such instruction, which Assemble then compares with the place where
        // matching stopped. Matching goes on, but no bytes are emitted for this instruction.
        if (!m_unencodedAt)
            m_unencodedAt = first;
        return;
    }
    // The encoder takes its operands from this object and emits through it, so the operands must
    // be complete by now.
    encoder(*this);
}

// Labels and stages.

void CAsmCompiler::OnLabelName(const char* first, const char* last)
{
    // Kept apart from m_label, which holds the target of a jump.
    m_operands.m_labelDef.assign(first, last);
}

void CAsmCompiler::OnLabelDefinition(const char*, const char*)
{
    // The first definition of a name in a slot wins.
    int slot = m_code->GetStage();
    for (const AsmLabel& definition : m_labelDefinitions)
        if (definition.stage == slot && definition.name == m_operands.m_labelDef)
            return;
    // The stage's current size is the offset of the next byte emitted, so the label marks the
    // instruction that follows it.
    m_labelDefinitions.push_back(
        {m_operands.m_labelDef, static_cast<std::int32_t>(m_code->GetStageSize(slot)), slot});
}

void CAsmCompiler::OnStageDigit(char digit)
{
    m_stageNumber = digit - '0';
}

void CAsmCompiler::OnStage(const char*, const char*)
{
    // Code and labels that follow go to this slot until another stage is selected.
    m_code->SelectStage(StageNumberToSlot(m_stageNumber));
}

// Declarations.

void CAsmCompiler::OnDeclKeyword(const char* first, const char* last)
{
    m_declaration.m_kind.assign(first, last);
}

void CAsmCompiler::OnDeclName(const char* first, const char* last)
{
    // The reset comes first, so the size, lanes and random range of a declaration have to be
    // delivered after its name.
    m_declaration.Reset();
    m_declaration.m_name.assign(first, last);
}

void CAsmCompiler::OnArraySize(const char* first, const char* last)
{
    m_declaration.m_size.assign(first, last);
}

// One value stands for all four lanes, so a declaration with a single 1.5 starts as 1.5, 1.5, 1.5,
// 1.5.
void CAsmCompiler::OnSingleValue(const char* first, const char* last)
{
    for (std::string& lane : m_declaration.m_lanes)
        lane.assign(first, last);
    m_declaration.m_initKind = CAsmDeclaration::kInitLanes;
}

void CAsmCompiler::SetLane(int lane, const char* first, const char* last)
{
    m_declaration.m_lanes[lane].assign(first, last);
    m_declaration.m_initKind = CAsmDeclaration::kInitLanes;
}

void CAsmCompiler::OnRandomLow(const char* first, const char* last)
{
    m_declaration.m_randomLow.assign(first, last);
}

void CAsmCompiler::OnRandomHigh(const char* first, const char* last)
{
    m_declaration.m_randomHigh.assign(first, last);
}

void CAsmCompiler::OnRandomRange(const char*, const char*)
{
    // Marks the random start even when neither bound was given; MakeArray then supplies the
    // default range.
    m_declaration.m_initKind = CAsmDeclaration::kInitRandom;
}

void CAsmCompiler::AddConnector(bool output, int type)
{
    (output ? m_code->m_outputs : m_code->m_inputs).push_back({m_declaration.m_name, type});
}

void CAsmCompiler::OnConnectorInput(const char*, const char*)
{
    AddScalarVariable(m_declaration.m_kind);
}

void CAsmCompiler::OnConnectorOutput(const char*, const char*)
{
    AddScalarVariable(m_declaration.m_kind);
}

// Adds a variable with all lanes at zero and a connector of the same name. The direction comes
// from the end of the keyword, not from the handler that was called. An unknown keyword adds
// neither. Integer and boolean connectors are also backed by a CVarFloat; only the double kinds
// use CVarDouble.
void CAsmCompiler::AddScalarVariable(const std::string& kind)
{
    const ConnectorKind* connector = FindConnectorKind(kind);
    if (!connector)
        return;
    const std::string& name = m_declaration.m_name;
    if (connector->isDouble)
        m_code->m_vars.push_back(new CVarDouble(m_code, name, 0.0, 0.0, 0.0, 0.0));
    else
        m_code->m_vars.push_back(new CVarFloat(m_code, name, 0.0f, 0.0f, 0.0f, 0.0f));
    AddConnector(kind.ends_with("out"), connector->type);
}

void CAsmCompiler::OnConnectorArrayInput(const char*, const char*)
{
    const std::string& name = m_declaration.m_name;
    std::int32_t count = ParseIntLiteral(m_declaration.m_size);
    // Read before AddConnector appends the input, so the count is the index that the new input
    // will get: with two inputs present, the array refers to input 2.
    auto sourceInput = static_cast<std::int32_t>(m_code->m_inputs.size());
    if (m_declaration.m_kind == "intarrayin")
    {
        auto* var = new CVarIntArray(m_code, name, count);
        var->m_init = kArrayInitSource;
        var->m_sourceInput = sourceInput;
        m_code->m_vars.push_back(var);
        AddConnector(false, kCtIntArray);
        return;
    }
    auto* var = new CVarFloatArray(m_code, name, count);
    var->m_init = kArrayInitSource;
    var->m_sourceInput = sourceInput;
    m_code->m_vars.push_back(var);
    // Any keyword other than "intarrayin" makes a float array; "memin" differs from the rest only
    // in the connector type.
    AddConnector(false, m_declaration.m_kind == "memin" ? kCtMem : kCtFloatArray);
}

void CAsmCompiler::OnMemRefInput(const char*, const char*)
{
    auto* var = new CVarMemRef(m_code, m_declaration.m_name);
    // As with arrays, the index is taken before AddConnector, which must stay last for it to
    // match.
    var->m_sourceInput = static_cast<std::int32_t>(m_code->m_inputs.size());
    m_code->m_vars.push_back(var);
    AddConnector(false, kCtMem);
}

void CAsmCompiler::OnMemArrayRefInput(const char*, const char*)
{
    auto* var = new CVarMemArrayRef(m_code, m_declaration.m_name);
    var->m_sourceInput = static_cast<std::int32_t>(m_code->m_inputs.size());
    m_code->m_vars.push_back(var);
    AddConnector(false, kCtMemArray);
}

namespace
{

// The element type of the array passed in selects the LaneValue specialization, so each lane is
// parsed in the precision of the variable.
template <typename T> void ReadLanes(const CAsmDeclaration& declaration, T (&lanes)[4])
{
    for (int i = 0; i < 4; ++i)
        lanes[i] = LaneValue<T>(declaration.m_lanes[i]);
}

// Boolean lanes are masks: any value other than 0 is all bits set.
void ReadBoolLanes(const CAsmDeclaration& declaration, std::int32_t (&lanes)[4])
{
    for (int i = 0; i < 4; ++i)
        lanes[i] = ParseIntLiteral(declaration.m_lanes[i]) != 0 ? -1 : 0;
}

template <typename Scalar, typename T>
CVar* MakeScalar(CCompiledCode* code, const std::string& name, const T (&lanes)[4])
{
    return new Scalar(code, name, lanes[0], lanes[1], lanes[2], lanes[3]);
}

// The type of the lanes also decides the element type of the array. Without withRange the minimum
// and maximum stay as the constructor left them.
template <typename T>
CVar* MakeArray(CCompiledCode* code, const CAsmDeclaration& declaration, const T (&lanes)[4],
                bool withRange)
{
    auto* var = new CVarArray<T>(code, declaration.m_name, ParseIntLiteral(declaration.m_size));
    var->m_init = declaration.m_initKind;
    for (int i = 0; i < 4; ++i)
        var->m_initLanes[i] = lanes[i];
    if (withRange)
    {
        // rand(low, high), rand(high) or rand(): the range starts at 0 and ends at 1 unless
        // given.
        bool hasLow = !declaration.m_randomLow.empty();
        bool hasHigh = !declaration.m_randomHigh.empty();
        var->m_randMin = hasLow && hasHigh ? LaneValue<T>(declaration.m_randomLow) : T(0);
        // A single bound is the upper end whichever of the two fields holds it: 5 alone gives 0 to
        // 5, while 2 and 5 give 2 to 5.
        var->m_randMax = hasHigh  ? LaneValue<T>(declaration.m_randomHigh)
                         : hasLow ? LaneValue<T>(declaration.m_randomLow)
                                  : T(1);
    }
    return var;
}

} // namespace

void CAsmCompiler::OnFloatScalar(const char*, const char*)
{
    float lanes[4];
    ReadLanes(m_declaration, lanes);
    // Declared variables only join m_vars; unlike the connector handlers, this adds no input or
    // output.
    m_code->m_vars.push_back(MakeScalar<CVarFloat>(m_code, m_declaration.m_name, lanes));
}

void CAsmCompiler::OnFloatArray(const char*, const char*)
{
    float lanes[4];
    ReadLanes(m_declaration, lanes);
    m_code->m_vars.push_back(MakeArray(m_code, m_declaration, lanes, true));
}

void CAsmCompiler::OnDoubleScalar(const char*, const char*)
{
    double lanes[4];
    ReadLanes(m_declaration, lanes);
    m_code->m_vars.push_back(MakeScalar<CVarDouble>(m_code, m_declaration.m_name, lanes));
}

void CAsmCompiler::OnDoubleArray(const char*, const char*)
{
    double lanes[4];
    ReadLanes(m_declaration, lanes);
    m_code->m_vars.push_back(MakeArray(m_code, m_declaration, lanes, true));
}

void CAsmCompiler::OnIntScalar(const char*, const char*)
{
    std::int32_t lanes[4];
    ReadLanes(m_declaration, lanes);
    m_code->m_vars.push_back(MakeScalar<CVarInt>(m_code, m_declaration.m_name, lanes));
}

void CAsmCompiler::OnIntArray(const char*, const char*)
{
    std::int32_t lanes[4];
    ReadLanes(m_declaration, lanes);
    m_code->m_vars.push_back(MakeArray(m_code, m_declaration, lanes, true));
}

void CAsmCompiler::OnBoolScalar(const char*, const char*)
{
    std::int32_t lanes[4];
    ReadBoolLanes(m_declaration, lanes);
    // Booleans share the integer variable class, since their lanes are already 32-bit masks.
    m_code->m_vars.push_back(MakeScalar<CVarInt>(m_code, m_declaration.m_name, lanes));
}

void CAsmCompiler::OnBoolArray(const char*, const char*)
{
    std::int32_t lanes[4];
    ReadBoolLanes(m_declaration, lanes);
    // No range is read for booleans: random bounds parsed as integers would not be masks.
    m_code->m_vars.push_back(MakeArray(m_code, m_declaration, lanes, false));
}
