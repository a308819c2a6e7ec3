// Every instruction form the assembler encodes for target 2 lists back to a text that
// assembles to the same bytes: the listing of generated code reads as the code it is.

#include "asm/AsmCompiler.h"
#include "asm/AsmEncoders.h"
#include "asm/AsmInstructionTable.h"
#include "asm/CompiledCode.h"
#include "asm/Disassembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Operand texts that each operand kind is tried with: registers of several numbers, memory
// operands with and without base, index, scale and displacement.
const std::vector<std::string> kMemorySamples = {"[eax]", "[ebx+ecx*4+16]", "[esp]",
                                                 "[ebp]", "[ebp-8]",        "[ecx*8+4096]",
                                                 "[16]",  "[edi+2000000]"};

// Gives each kind at least one text. Kinds that accept both widths, such as kR3264, get a 32-bit
// and a 64-bit register, so both encodings are tried.
std::vector<std::string> Samples(AsmOperand operand)
{
    // Appends the memory samples to the registers. Among them, [esp] can only be encoded with a
    // SIB byte and [ebp] only with a displacement, so both need special handling on the way there
    // and back.
    auto withMemory = [](std::vector<std::string> registers)
    {
        registers.insert(registers.end(), kMemorySamples.begin(), kMemorySamples.end());
        return registers;
    };
    switch (operand)
    {
    case AsmOperand::kR32:
        return {"eax", "edi"};
    case AsmOperand::kR64:
        return {"rax", "rsi"};
    case AsmOperand::kR3264:
        return {"ecx", "rdx"};
    case AsmOperand::kCl:
        return {"cl"};
    case AsmOperand::kXmm:
        return {"xmm0", "xmm6"};
    case AsmOperand::kStI:
        return {"st(0)", "st(5)"};
    case AsmOperand::kSt0:
        return {"st(0)"};
    case AsmOperand::kMem:
        return kMemorySamples;
    case AsmOperand::kRm32:
        return withMemory({"ebx", "esp"});
    case AsmOperand::kRm64:
        return withMemory({"rbx", "rbp"});
    case AsmOperand::kRm3264:
        return withMemory({"ebx", "rsi"});
    case AsmOperand::kXmmM:
        return withMemory({"xmm2", "xmm7"});
    case AsmOperand::kImm32:
        return {"1000", "-5", "0"};
    case AsmOperand::kImm64:
        // The first value does not fit in 32 bits, so it needs a full 64-bit immediate.
        return {"1311768467463790320", "-2", "7"};
    case AsmOperand::kImm8:
        return {"136", "1"};
    case AsmOperand::kPredicate:
        return {"4", "0"};
    case AsmOperand::kLabel:
        // Must match the label that the test adds after the instruction for the kLabel form.
        return {"target"};
    case AsmOperand::kNone:
        break;
    }
    return {""};
}

// Every combination of the samples of a form's operands.
std::vector<std::string> OperandTexts(const AsmFormShape& shape)
{
    // Starting from one empty text makes a form without operands yield one sample. Each operand
    // then multiplies the count: kR32 with kRm32 gives 2 * (2 + 8) = 20 texts.
    std::vector<std::string> texts = {""};
    for (int i = 0; i < shape.operandCount; ++i)
    {
        std::vector<std::string> next;
        for (const std::string& prefix : texts)
            for (const std::string& sample : Samples(shape.operands[i]))
                next.push_back(prefix.empty() ? sample : prefix + "," + sample);
        texts = std::move(next);
    }
    return texts;
}

// Both forms start as kCount, meaning nothing was observed, so a text that reaches no form cannot
// match a real one.
struct Observed
{
    std::string encoderMnemonic;
    AsmForm encoderForm = AsmForm::kCount;
    AsmForm form = AsmForm::kCount;
    int count = 0;
};

// Observe receives no context argument and finds its target through this pointer, which is null
// outside Assemble.
Observed* s_observed = nullptr;

void Observe(const AsmInstruction&, const AsmInstructionForm& form)
{
    // The first instruction of a sample is the one under test.
    if (!s_observed || s_observed->count++ > 0)
        return;
    s_observed->encoderMnemonic = std::string(form.encoderMnemonic);
    s_observed->encoderForm = form.encoderForm;
    s_observed->form = form.form;
}

struct Assembled
{
    bool ok = false;
    Bytes bytes;
    Observed observed;
};

// Assembles for the 64-bit target and returns the bytes of slot 1 together with the form chosen
// for the first instruction. The earlier observer is put back, and s_observed is cleared because
// it points into the local result.
Assembled Assemble(const std::string& text)
{
    Assembled result;
    s_observed = &result.observed;
    CAsmCompiler::FormObserver previous = CAsmCompiler::SetFormObserverForTest(Observe);
    std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(text.c_str(), kTargetX64));
    CAsmCompiler::SetFormObserverForTest(previous);
    s_observed = nullptr;
    result.ok = !code->m_hasError;
    const std::uint8_t* bytes = code->GetStageCode(1);
    result.bytes.assign(bytes, bytes + code->GetStageSize(1));
    return result;
}

// The instruction texts of a listing, without padding and bytes.
std::string ListedText(const Bytes& bytes)
{
    // The loop relies on each listed line ending in "\r\n".
    const std::string listing =
        ListMachineCode(bytes.data(), static_cast<std::int32_t>(bytes.size()), 0, 400);
    std::string text;
    std::size_t start = 0;
    while (start < listing.size())
    {
        std::size_t end = listing.find("\r\n", start);
        std::string line = listing.substr(start, end - start);
        start = end + 2;
        // The text is what stands before the tab. Trailing spaces must go as well, so that only
        // the instruction itself is assembled again.
        line = line.substr(0, line.find('\t'));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

TEST(DisassemblerRoundTrip, EveryEncodedFormListsBackToTheSameBytes)
{
    std::set<std::pair<std::string, AsmForm>> reachedEncoders;
    int checked = 0;
    for (const AsmInstruction& instruction : GetAsmInstructions())
    {
        for (const AsmInstructionForm& form : instruction.forms)
        {
            // These forms do not apply here, because all samples are assembled for kTargetX64.
            if (form.condition == AsmFormCondition::kWithout64BitOperands)
                continue;
            for (const std::string& operands : OperandTexts(GetAsmFormShape(form.form)))
            {
                std::string text = std::string(instruction.mnemonic);
                if (!operands.empty())
                    text += " " + operands;
                text += ";";
                // A jump or call needs a target that exists. The added cdq does not disturb the
                // result, since only the first instruction is observed.
                if (form.form == AsmForm::kLabel)
                    text += " target: cdq;";
                const Assembled original = Assemble(text);
                // A sample that another form of the mnemonic takes, or that no form takes,
                // is covered where it belongs.
                if (!original.ok || original.observed.form != form.form)
                    continue;
                reachedEncoders.insert(
                    {original.observed.encoderMnemonic, original.observed.encoderForm});

                const std::string listed = ListedText(original.bytes);
                EXPECT_EQ(listed.find("<-ERROR->"), std::string::npos) << text << "\n" << listed;
                const Assembled again = Assemble(listed);
                EXPECT_TRUE(again.ok) << text << " lists as\n" << listed;
                // Compares bytes instead of texts, because a listing may spell the same
                // instruction differently from the sample.
                EXPECT_EQ(again.bytes, original.bytes) << text << " lists as\n" << listed;
                ++checked;
            }
        }
    }
    // Samples are skipped silently above, so without this floor the test would pass even if none
    // of them assembled.
    EXPECT_GT(checked, 1000);

    // Looks from the other side: every row of the encoder table must have been used by at least
    // one sample, so a new row without a fitting sample is reported here.
    for (const AsmEncodingRow& row : GetAsmEncodingRows())
    {
        // The 32-bit forms of registers that have 64-bit twins are not offered on target 2.
        EXPECT_TRUE(reachedEncoders.count({std::string(row.mnemonic), row.form}))
            << "no sample reached " << row.mnemonic << " " << GetAsmFormShape(row.form).text;
    }
}

} // namespace
