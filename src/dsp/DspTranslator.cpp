// The translator's entry, its semantic actions and the statements it writes itself: scalar
// and array reads, array stores, hop and loop blocks, and the output text as a whole.

#include "dsp/DspTranslator.h"

#include "asm/AsmLiterals.h"
#include "engine/Helpers.h"
#include "platform/Format.h"
#include "streams/SoundDataBlock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace
{

// The value type of a declaration keyword: "polyintin" is int, "streamboolout" bool.
int TypeOfKeyword(const std::string& keyword)
{
    // Upper-casing makes the search ignore case. The tests run in order, so the first match
    // decides, and a keyword with none of the three words is float.
    std::string upper = UpperAscii(keyword);
    if (upper.find("DOUBLE") != std::string::npos)
        return kDspDouble;
    if (upper.find("BOOL") != std::string::npos)
        return kDspBool;
    if (upper.find("INT") != std::string::npos)
        return kDspInt;
    return kDspFloat;
}

// "[eax]" for lane 0, "[eax+k]" otherwise.
std::string LaneAddress(int lane)
{
    return lane == 0 ? std::string("[eax]") : platform::Format("[eax+%d]", lane);
}

} // namespace

void DspLaneSelection::SetListed(int laneNumber)
{
    // laneNumber indexes the flags directly and must be 0 to 3. Listing 0 and 1 alone keeps the
    // selection selective; once all four flags are set there is nothing to leave out and selective
    // becomes false.
    flags[laneNumber] = true;
    selective = !(flags[0] && flags[1] && flags[2] && flags[3]);
}

std::string TranslateDspCode(const std::string& dspCode, DspTranslationResult* result)
{
    // One translator serves all callers and keeps its working state in members, so the lock is
    // held for the whole translation.
    static std::mutex mutex;
    static CDspTranslator translator;
    std::lock_guard<std::mutex> lock(mutex);
    return translator.Translate(dspCode, result);
}

void CDspTranslator::ResetState()
{
    // Runs before and after each translation. m_header is left alone because Translate still needs
    // it after the second reset.
    ClearOperands();
    m_declarations.clear();
    m_requestedStage = 2;
    m_outputStage = 2;
    m_code.clear();
    m_hopLabels.clear();
    m_loopLabels.clear();
    m_loopCountText.clear();
    m_targetName.clear();
    m_readName.clear();
    m_assignmentOperator.clear();
    m_readSelection.Clear();
    m_writeSelection.Clear();
}

std::string CDspTranslator::Translate(const std::string& dspCode, DspTranslationResult* result)
{
    ResetState();
    m_current = DspDeclaration();
    m_header.clear();
    m_actionPosition = -1;

    std::string body;
    std::string internalError;
    bool parsed = false;
    try
    {
        parsed = Parse(dspCode);
        // The declaration block is built after the parse, so it includes whatever was added to
        // m_declarations while the code was being translated, yet stands ahead of that code.
        if (parsed)
            body = GetDeclarationBlock() + m_code;
    }
    catch (const DspInternalError& error)
    {
        internalError = error.what();
    }
    catch (int code)
    {
        internalError = platform::Format("internal error %d", code);
    }
    catch (const std::exception& error)
    {
        internalError = error.what();
    }
    if (!internalError.empty())
    {
        parsed = false;
        body.clear();
        // An exception leaves no parser position to report, so the start of the action that was
        // running is used, or -1 when none had started. The body is dropped and the returned text
        // is the header alone.
        m_errorPosition = m_actionPosition;
    }

    // body already holds copies of the declarations and the code, so the members can be emptied
    // before the text is put together.
    ResetState();
    m_current = DspDeclaration();
    std::string text = m_header + body;
    m_header.clear();
    if (result)
    {
        result->parsed = parsed;
        result->errorPosition = m_errorPosition;
        result->internalError = internalError;
    }
    return text;
}

std::string CDspTranslator::GetDeclarationBlock() const
{
    std::string block;
    std::string lineType;
    int namesOnLine = 0;
    for (const DspDeclaration& declaration : m_declarations)
    {
        // Neighbours of the same type share a line of at most five names, in declaration order.
        // Six floats a to f give "float a, b, c, d, e;" and then "float f;".
        if (namesOnLine == 0 || declaration.typeName != lineType || namesOnLine == 5)
        {
            if (namesOnLine > 0)
                block += ";\r\n";
            block += declaration.typeName + " ";
            lineType = declaration.typeName;
            namesOnLine = 0;
        }
        else
            block += ", ";
        block += declaration.name;
        if (declaration.arraySize > 0)
            block += platform::Format("[%d]", declaration.arraySize);
        block += declaration.initialiser;
        ++namesOnLine;
    }
    if (namesOnLine > 0)
        block += ";\r\n";
    return block;
}

void CDspTranslator::OnDspAction(DspAction action, int argument, const char* first,
                                 const char* last)
{
    // Actions build on each other through members: names, operators and lane choices wait there
    // until a later action uses them, while values wait on the operand stack. The order in which
    // actions arrive therefore decides the result. The position is noted first so that an
    // exception thrown below can be located.
    m_actionPosition = static_cast<int>(first - m_textStart);
    const std::string text(first, last);
    switch (action)
    {
    case DspAction::CompatibilityDirective:
        m_compatibilityMode = 1;
        // The directive goes to the header, not to m_code, so it comes before the declarations in
        // the output.
        m_header += text + "\r\n";
        break;
    case DspAction::DeclarationType:
        m_current.typeName = text;
        m_current.type = TypeOfKeyword(text);
        break;
    case DspAction::NewScalarName:
    case DspAction::NewArrayName:
        // Clears what an earlier declaration may have left; the size and the initialiser must
        // therefore be reported after the name.
        m_current.isConstant = false;
        m_current.arraySize = 0;
        m_current.initialiser.clear();
        m_current.name = text;
        break;
    case DspAction::ArraySize:
    {
        m_current.arraySize = ParseIntLiteral(text);
        // An array no data block holds fails at its size; within the bound, every element's
        // place (index x 4 lanes) is a 32-bit number.
        const int64_t bytes =
            int64_t(m_current.arraySize) * (m_current.type == kDspDouble ? 32 : 16);
        if (bytes > kMaxDataBlockSize - kDataBlockHeaderSize)
            throw DspInternalError(platform::Format(
                "the array needs %lld bytes, more than the %d bytes a data block holds",
                static_cast<long long>(bytes), kMaxDataBlockSize - kDataBlockHeaderSize));
        break;
    }
    case DspAction::Initialiser:
        m_current.initialiser = text;
        break;
    case DspAction::DeclarationItem:
    {
        // The next item inherits only the type, so in a list of names each has its own size and
        // initialiser.
        m_declarations.push_back(m_current);
        DspDeclaration next;
        next.typeName = m_current.typeName;
        next.type = m_current.type;
        m_current = next;
        break;
    }
    case DspAction::TargetName:
        // A stage number is only recorded when it is read; the switch is requested here and at
        // block keywords, before any code of the new statement is written.
        EmitStageSwitch();
        m_targetName = text;
        m_writeSelection.Clear();
        break;
    case DspAction::WriteLaneListDigit:
        m_writeSelection.SetListed(text[0] - '0');
        break;
    case DspAction::WriteLaneSelectorDigit:
        m_writeSelection.lane = text[0] - '0';
        break;
    case DspAction::AssignmentOperator:
        m_assignmentOperator = text;
        break;
    case DspAction::ScalarAssignment:
        // A scalar is stored as element 0. The operands are then dropped so that the next
        // statement starts with an empty stack.
        AddAssignment(0);
        ClearOperands();
        break;
    case DspAction::ArrayAssignment:
        ArrayStore();
        ClearOperands();
        break;
    case DspAction::BlockKeyword:
        EmitStageSwitch();
        // A loop's count is read outside any assignment: the lanes and the target of the
        // statement before it must not narrow the count's lanes nor type its constants.
        m_targetName.clear();
        m_writeSelection.Clear();
        break;
    case DspAction::HopSize:
        OpenHop(first, last);
        break;
    case DspAction::HopEnd:
        CloseHop();
        break;
    case DspAction::LoopCountLiteral:
        m_loopCountText = text;
        break;
    case DspAction::LoopCountExpression:
        // An empty text tells OpenLoop to take the count from the operand stack.
        m_loopCountText.clear();
        break;
    case DspAction::LoopOpen:
        OpenLoop(first);
        break;
    case DspAction::LoopEnd:
        CloseLoop();
        break;
    case DspAction::StageNumber:
        m_requestedStage = ParseIntLiteral(text);
        break;
    case DspAction::StageEnd:
        m_requestedStage = 2;
        break;
    case DspAction::FloatLiteral:
        // The value is rounded to float precision here, but the constant carries the default type,
        // double, until an operation settles it.
        PushOperand(DspStackItem::Constant(static_cast<double>(ParseFloatLiteral(text))));
        break;
    case DspAction::DoubleLiteral:
        PushOperand(DspStackItem::Constant(ParseDoubleLiteral(text)));
        break;
    case DspAction::ScalarReadName:
        m_readName = text;
        m_readSelection.Clear();
        break;
    case DspAction::ReadLaneListDigit:
        m_readSelection.SetListed(text[0] - '0');
        break;
    case DspAction::ReadLaneSelectorDigit:
        m_readSelection.lane = text[0] - '0';
        break;
    case DspAction::ScalarRead:
        ScalarRead();
        break;
    case DspAction::ArrayReadName:
        // The array goes on the stack before its index is translated, so ArrayRead finds it just
        // below the index.
        PushOperand(DspStackItem::Variable(text, GetDeclaredType(text)));
        m_readSelection.Clear();
        break;
    case DspAction::ArrayIndexEnd:
        // Reads inside the index leave their lanes behind; the element read has its own.
        m_readSelection.Clear();
        break;
    case DspAction::ArrayRead:
        ArrayRead();
        break;
    case DspAction::UnaryOperation:
        AddUnaryOperation(argument);
        break;
    case DspAction::SimpleOperation:
        AddSimpleOperation(argument);
        break;
    case DspAction::Comparison:
        AddComparison(argument);
        break;
    case DspAction::Conditional:
        AddConditional();
        break;
    case DspAction::Function:
        AddFunction(static_cast<DspFunction>(argument));
        break;
    case DspAction::EndOfDirectives:
    case DspAction::Keyword:
    case DspAction::Comment:
        break;
    }
}

void CDspTranslator::ScalarRead()
{
    // With a lane selection, code is written that loads the chosen lanes into registers. Without
    // one no code is written, and a constant or a reference to the variable is pushed.
    const std::string& name = m_readName;
    const int type = GetDeclaredType(name);
    const DspLaneSelection& selection = m_readSelection;
    if (selection.IsSet())
    {
        const bool s = selection.selective;
        const bool* f = selection.flags;
        const int lane = selection.lane;
        if (type == kDspDouble)
        {
            Append("\r\n// Deal with channel selection/broadcast of double operand '" + name +
                   "'\r\n");
            DspStackItem pair = AllocXmm(kDspDouble);
            for (int half = 0; half < 2; ++half)
            {
                const std::string r = "xmm" + std::to_string(pair.xmm[half]);
                const bool low = f[2 * half];
                const bool high = f[2 * half + 1];
                // Clearing the register first makes unlisted lanes read as zero. With lanes 0 and
                // 3 listed, the first register gets lane 0 in its low half and the second gets
                // lane 3 in its high half; the other halves stay zero.
                if (s && !(low && high))
                    Append("xorps " + r + "," + r + ";\r\n");
                if (!(s && !low))
                    Append(platform::Format("movlpd %s,%s[%d];\r\n", r.c_str(), name.c_str(),
                                            lane >= 0 ? lane : 2 * half));
                if (!s || high)
                    Append(platform::Format("movhpd %s,%s[%d];\r\n", r.c_str(), name.c_str(),
                                            lane >= 0 ? lane : 2 * half + 1));
            }
            PushOperand(pair);
        }
        else
        {
            Append("\r\n// Deal with channel selection/broadcast of float/int operand '" + name +
                   "'\r\n");
            DspStackItem r = AllocXmm(type);
            const std::string reg = GetName(r, 0);
            Append("movaps " + reg + "," + name + ";\r\n");
            // 85 is 01010101 in binary, so the product repeats the two-bit lane number in all four
            // fields of the shuffle: lane 2 gives 170, or 10101010, which copies lane 2
            // everywhere.
            if (lane >= 0)
                Append(
                    platform::Format("shufps %s,%s,%d; \r\n", reg.c_str(), reg.c_str(), lane * 85));
            // The mask clears the lanes that were not listed, matching the double case.
            if (s)
                Append("andps " + reg + "," + GetMaskConstant(f[0], f[1], f[2], f[3]) + "; \r\n");
            PushOperand(r);
        }
        return;
    }
    // Outside compatibility mode these names are matched before the variable is considered, so
    // they win over a declaration of the same name. In compatibility mode they are ordinary
    // variables.
    if (m_compatibilityMode != 1)
    {
        static const struct
        {
            const char* name;
            double value;
        } kConstants[] = {
            {"PI", 3.141592653589793},     {"DPI", 3.141592653589793},
            {"E", 2.718281828459045},      {"DE", 2.718281828459045},
            {"SQRT2", 1.4142135623730951}, {"DSQRT2", 1.4142135623730951},
        };
        for (const auto& constant : kConstants)
            if (name == constant.name)
            {
                PushOperand(DspStackItem::Constant(constant.value));
                return;
            }
    }
    PushOperand(DspStackItem::Variable(name, type));
}

void CDspTranslator::AppendArrayIndex(int position, int arrayType, const std::string& indexName)
{
    // Turns the four integer indices into byte offsets, 32 bytes per double element and 16
    // otherwise: index 3 becomes 96 or 48. The register is shifted in place, so the operand no
    // longer holds the plain index afterwards. The offsets go to memory because eax picks them up
    // one lane at a time.
    const std::string reg = GetName(GetOperand(position), 0);
    Append("\r\n// Move array index to var\r\n");
    Append(platform::Format("pslld %s,%d;\r\n", reg.c_str(), arrayType == kDspDouble ? 5 : 4));
    Append("movaps " + indexName + "," + reg + ";\r\n");
}

void CDspTranslator::ArrayRead()
{
    // The stack holds the index on top of the array.
    const DspStackItem array = GetOperand(1);
    // Refers to the local copy of the operand, which stays valid while the calls below change the
    // stack.
    const std::string& name = array.name;
    const int type = array.type;
    CastOperand(0, kDspFloat);
    AddArrayIndexLimiting(0, name);
    const DspStackItem index = GetOperand(0);
    // A constant index names the same element for all lanes, so no address has to be computed at
    // run time.
    if (index.kind == SI_CONST)
    {
        AddElementRead();
        return;
    }
    if (index.kind != SI_XMM)
        throw DspInternalError("AddArrayIndexLimiting pushed wrong type to stack");

    const std::string indexName = GetNamedTemp("tmp", kDspInt);
    AppendArrayIndex(0, type, indexName);
    Append("\r\n// Read from Array '" + name + "'\r\n");
    // eax serves as the address register below and is restored after the last lane.
    Append("push eax;\r\n");
    const std::string destination = GetStackTemp(type);
    const DspLaneSelection& read = m_readSelection;
    for (int i = 0; i < 4; ++i)
    {
        // Lanes the statement does not write are skipped, and the destination holds no defined
        // value there.
        if (!IsLaneWritten(i))
            continue;
        const bool readable = !read.selective || read.flags[i];
        // Each lane uses its own index, so the four lanes may come from four different elements. A
        // lane selector changes only which lane of the element is read: with selector 2, lane 0
        // reads lane 2 of the element its own index names.
        const int k = read.lane >= 0 ? read.lane : i;
        if (type == kDspDouble)
        {
            // A 64-bit lane does not fit in eax, so it travels through the floating-point stack.
            if (readable)
                Append(platform::Format("mov eax,%s[%d]; dfld %s%s; dfstp %s[%d];\r\n",
                                        indexName.c_str(), i, name.c_str(), LaneAddress(k).c_str(),
                                        destination.c_str(), i));
            else
                Append(platform::Format("fldz; dfstp %s[%d];\r\n", destination.c_str(), i));
        }
        else if (readable)
            Append(platform::Format("mov eax,%s[%d]; mov eax,%s%s; mov %s[%d],eax;\r\n",
                                    indexName.c_str(), i, name.c_str(), LaneAddress(k).c_str(),
                                    destination.c_str(), i));
        else
            Append(platform::Format("mov %s[%d],0;\r\n", destination.c_str(), i));
    }
    Append("pop eax;\r\n");
    // Index and array are replaced by one operand, the variable that received the lanes.
    PopOperand(0);
    SetOperand(0, DspStackItem::Variable(destination, type));
}

void CDspTranslator::ArrayStore()
{
    // The stack holds the value on top of the index.
    const std::string name = m_targetName;
    const int type = GetDeclaredType(name);
    CastOperand(1, kDspFloat);
    AddArrayIndexLimiting(1, name);
    const DspStackItem index = GetOperand(1);
    if (index.kind == SI_CONST)
    {
        // A constant index is cut toward zero, so 2.7 stores to element 2. Removing it leaves the
        // value as the only operand of this assignment.
        const double element = std::trunc(index.value);
        PopOperand(1);
        AddAssignment(static_cast<int>(element));
        return;
    }
    if (index.kind != SI_XMM)
        throw DspInternalError("AddArrayIndexLimiting pushed wrong type to stack");

    const std::string indexName = GetNamedTemp("idx", kDspInt);
    AppendArrayIndex(1, type, indexName);
    Append("push eax;\r\n");
    // The first character tells the operators apart: "=" stores the value as it is, while "+="
    // begins with "+" and needs the old element first.
    if (m_assignmentOperator.empty() || m_assignmentOperator[0] != '=')
    {
        // Compound operator: the element's current lanes become the left operand.
        const std::string current = GetNamedTemp(name, type);
        for (int k = 0; k < 4; ++k)
        {
            if (type == kDspDouble)
                Append(platform::Format("mov eax,%s[%d]; dfld %s%s; dfstp %s[%d];\r\n",
                                        indexName.c_str(), k, name.c_str(), LaneAddress(k).c_str(),
                                        current.c_str(), k));
            else
                Append(platform::Format("mov eax,%s[%d]; mov eax,%s%s; mov %s[%d],eax;\r\n",
                                        indexName.c_str(), k, name.c_str(), LaneAddress(k).c_str(),
                                        current.c_str(), k));
        }
        // The old element goes beneath the value, so it is the left operand and "-=" subtracts the
        // value from the element. The index moves down one place and is second again once the
        // operation has joined the two.
        InsertOperand(1, DspStackItem::Variable(current, type));
        AddSimpleOperation(static_cast<unsigned char>(m_assignmentOperator[0]));
    }
    // An untyped constant takes the array's type first; the cast then deals with operands of
    // another type.
    MakeConstantOperand(0, type);
    CastOperand(0, type);

    Append("\r\n// Assign to Array '" + name + "'\r\n");
    // The copy loop addresses single lanes by name, so a value in registers is first stored to a
    // temporary variable. After this step operand 0 has a name in either case.
    if (GetOperand(0).kind == SI_XMM)
    {
        const DspStackItem stored = DspStackItem::Variable(GetNamedTemp("tmp", type), type);
        EmitInstruction("movaps", stored, GetOperand(0));
        SetOperand(0, stored);
    }
    const std::string value = GetOperand(0).name;
    // ecx carries the 32-bit lanes. It must be put back afterwards because the code of a hop block
    // tests it.
    if (type != kDspDouble)
        Append("push ecx;\r\n");
    const DspLaneSelection& write = m_writeSelection;
    for (int i = 0; i < 4; ++i)
    {
        // Unlisted lanes are not touched and keep their old contents in the array.
        if (write.selective && !write.flags[i])
            continue;
        // The selector picks the lane of the value, not of the array: with selector 1, lane 1 of
        // the value goes to each written lane.
        const int j = write.lane >= 0 ? write.lane : i;
        Append(platform::Format("mov eax,%s[%d]; ", indexName.c_str(), i));
        if (type == kDspDouble)
            Append(platform::Format("dfld %s[%d]; dfstp %s%s;\r\n", value.c_str(), j, name.c_str(),
                                    LaneAddress(i).c_str()));
        else
            Append(platform::Format("mov ecx,%s[%d]; mov %s%s,ecx;\r\n", value.c_str(), j,
                                    name.c_str(), LaneAddress(i).c_str()));
    }
    // The registers come off in the reverse order of the pushes, ecx before eax.
    if (type != kDspDouble)
        Append("pop ecx;\r\n");
    Append("pop eax;\r\n");
}

void CDspTranslator::OpenHop(const char* sizeFirst, const char* sizeLast)
{
    // The label is built from the offset of the size in the source text, so two hop blocks cannot
    // share one.
    const std::string label = platform::Format("hop%d", static_cast<int>(sizeFirst - m_textStart));
    const int size = ParseIntLiteral(std::string(sizeFirst, sizeLast));
    Append("\r\n// Hop {\r\n");
    // The block runs when the bits of size - 1 are all zero in ecx. Size 4 tests with 3 and runs
    // at 0, 4, 8 and so on; size 1 tests with 0 and never skips. The mask gives an even spacing
    // only for powers of two.
    Append(platform::Format("test ecx,%d;\r\n", size - 1));
    Append("jnz " + label + ";\r\n");
    m_hopLabels.push_back(label);
}

void CDspTranslator::CloseHop()
{
    if (m_hopLabels.empty())
        throw DspInternalError("hop block closed without opening");
    const std::string label = m_hopLabels.back();
    // The labels form a stack, so the innermost open block is closed first.
    m_hopLabels.pop_back();
    Append(label + ":\r\n");
    Append("// } Hop\r\n");
}

void CDspTranslator::OpenLoop(const char* brace)
{
    std::string label = platform::Format("loop%d", static_cast<int>(brace - m_textStart));
    if (!m_loopCountText.empty())
    {
        // A literal count of 1 needs no loop code. The empty label is still recorded below so that
        // CloseLoop stays in step with the nesting.
        if (ParseIntLiteral(m_loopCountText) == 1)
            label.clear();
        else
        {
            Append("\r\n// Loop (" + m_loopCountText + ") {\r\n");
            // Two values go on the machine stack: the caller's eax here, once, and the counter
            // after the label, on each pass. The body may therefore use eax freely, and CloseLoop
            // has to pop both.
            Append("push eax;\r\n");
            Append("mov eax," + m_loopCountText + ";\r\n");
            Append(label + ":\r\n");
            Append("push eax;\r\n");
        }
    }
    else
    {
        // The count is the expression's value in lane 0, rounded, at most 32768.
        Append("\r\n// Loop (using term) {\r\n");
        Append("push eax;\r\n");
        const std::string count = GetNamedTemp("tmp", kDspFloat);
        MakeConstantOperand(0, kDspFloat);
        if (GetOperand(0).type != kDspFloat)
            CastOperand(0, kDspFloat);
        // minps writes to its first operand, which must be a register, so a count that is still in
        // memory is loaded first.
        if (GetOperand(0).kind != SI_XMM)
        {
            DspStackItem reg = AllocXmm(kDspFloat);
            EmitInstruction("movaps", reg, GetOperand(0));
            SetOperand(0, reg);
        }
        const std::string reg = GetName(GetOperand(0), 0);
        Append("minps " + reg + "," + GetConstantName("32768", kDspFloat) + ";\r\n");
        Append("movaps " + count + "," + reg + ";\r\n");
        // The count is rounded by the floating-point store and put back in the same slot as an
        // integer, ready for eax.
        Append("fld " + count + "[0]; fistp " + count + "[0];\r\n");
        Append("mov eax," + count + "[0];\r\n");
        PopOperand(0);
        // The count is used up before the body starts, so the first statement inside finds an
        // empty operand stack.
        ClearOperands();
        Append(label + ":\r\n");
        Append("push eax;\r\n");
    }
    m_loopLabels.push_back(label);
}

void CDspTranslator::CloseLoop()
{
    if (m_loopLabels.empty())
        throw DspInternalError("loop block closed without opening");
    const std::string label = m_loopLabels.back();
    m_loopLabels.pop_back();
    // Marks a loop with a literal count of 1, for which OpenLoop pushed nothing.
    if (label.empty())
        return;
    // Takes back the counter saved at the start of the pass. It is tested after the body, so a
    // count of 3 gives three passes, and a count of zero or less still gives one.
    Append("pop eax;\r\n");
    Append("dec eax;\r\n");
    Append("jg " + label + "; \r\n");
    // Reached once the loop is done; restores the eax saved before the label.
    Append("pop eax;\r\n");
    Append("// } Loop\r\n");
}
