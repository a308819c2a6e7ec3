// Translated programs, assembled for the 64-bit target and run natively on a data block through
// the guarded trampoline; their lanes are compared with the same arithmetic done here.

#include "DspTestPrograms.h"

#include "asm/AsmCompiler.h"
#include "asm/AsmInstructionTable.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "asm/WaveTables.h"
#include "dsp/DspTranslator.h"
#include "platform/Log.h"
#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace
{

// The mnemonics of an assembly text: the first word of every instruction.
std::set<std::string> MnemonicsOf(const std::string& text)
{
    std::set<std::string> mnemonics;
    std::size_t start = 0;
    while (start < text.size())
    {
        // A semicolon and a line break both end an instruction, so several instructions may share
        // a line.
        std::size_t end = text.find_first_of(";\n", start);
        // The last piece may have no terminator. Taking the end of the text puts start one past
        // it, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        const std::size_t first = piece.find_first_not_of(" \t\r");
        if (first == std::string::npos || piece.compare(first, 2, "//") == 0)
            continue;
        // When nothing follows the word, last is npos and substr cuts the length down to the rest
        // of the piece.
        const std::size_t last = piece.find_first_of(" \t\r,", first);
        const std::string word = piece.substr(first, last - first);
        // Declarations and other words that are not in the instruction table drop out here.
        if (FindAsmInstruction(word))
            mnemonics.insert(word);
    }
    return mnemonics;
}

// Mnemonics of the text that have a form without an encoder.
std::string UnencodedMnemonics(const std::string& text)
{
    std::string missing;
    for (const std::string& mnemonic : MnemonicsOf(text))
    {
        // No null check is needed: MnemonicsOf keeps only words for which this same lookup
        // succeeded.
        const AsmInstruction* instruction = FindAsmInstruction(mnemonic);
        // One form without an encoder is enough to list the mnemonic, and the break keeps it from
        // being listed once per form.
        for (const AsmInstructionForm& form : instruction->forms)
            if (!form.encoder)
            {
                missing += (missing.empty() ? "" : " ") + mnemonic;
                break;
            }
    }
    return missing;
}

// Stands in for every encoder in TextIsAccepted, so that an instruction whose encoder is absent
// does not count as an error in the text.
void NoEncoding(CAsmCompiler&) {}

// Assembles with every encoder replaced by one that writes nothing: checks the text alone.
bool TextIsAccepted(const std::string& text, int target, std::string* log)
{
    // The sink and the encoder override both outlast this call, so both are put back before it
    // returns. Otherwise later assemblies would write no bytes, and log lines would go to a string
    // that may be gone.
    auto previousSink = platform::SetLogSink([log](const std::string& line) { *log += line; });
    CAsmCompiler::SetEncoderOverrideForTest(NoEncoding);
    std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(text.c_str(), target));
    CAsmCompiler::SetEncoderOverrideForTest(nullptr);
    platform::SetLogSink(previousSink);
    // A refused text still yields an object, with its error flag set.
    return !code->m_hasError;
}

// One translated program with its data block and the machine code of its stages, each stage
// framed as the stream code frames it: rbp holds the data block while the stage runs.
class DspProgram
{
public:
    // Translates and assembles the program; false with the reason when it cannot be run.
    bool Build(const std::string& dspCode, std::string* reason)
    {
        // A parsed program can still carry an internal error, so both are looked at before the
        // text goes to the assembler.
        DspTranslationResult translation;
        m_text = TranslateDspCode(dspCode, &translation);
        if (!translation.parsed || !translation.internalError.empty())
        {
            *reason = "translation failed: " + translation.internalError;
            return false;
        }
        std::string log;
        // The assembler reports through the log, so its lines are collected here to become part of
        // the reason.
        auto previousSink = platform::SetLogSink([&log](const std::string& line) { log += line; });
        m_code.reset(CAsmCompiler::AssembleCode(m_text.c_str(), kTargetX64));
        platform::SetLogSink(previousSink);
        if (m_code->m_hasError)
        {
            *reason = "assembly failed: " + log;
            return false;
        }

        // The sizes are added up first so that the block is allocated once. The pointers that
        // Floats() and its siblings hand out later point into it and would dangle if it grew.
        int32_t size = 0;
        for (CVar* var : m_code->m_vars)
            size += var->GetSize();
        // Rounds up and leaves at least one element: 40 bytes give 3 elements or 48 bytes, and a
        // program without variables gives 1, so Block() can take the front element in either case.
        m_block.assign(static_cast<std::size_t>(size) / 16 + 1, Lanes{});
        // The variables lie back to back in the order of m_vars. Each one is bound to its offset
        // before its initial value is written, because the write goes to the bound place.
        int32_t offset = 0;
        for (CVar* var : m_code->m_vars)
        {
            m_code->BindVar(var->GetName(), offset);
            var->WriteValue(0, Block()); // at the offset just bound
            offset += var->GetSize();
        }

        // The stage code finds its variables relative to rbp, so the prologue loads the block
        // address from rdx. The calling convention makes rbp the caller's, which is why it is
        // pushed here and popped in the epilogue.
        static const uint8_t kPrologue[] = {0x55, 0x48, 0x89, 0xD5}; // push rbp; mov rbp,rdx
        static const uint8_t kEpilogue[] = {0x5D, 0xC3};             // pop rbp; ret
        for (int slot = 0; slot < kStageSlotCount; ++slot)
        {
            // A slot without code gets no memory. Its size stays 0, and RunSlots passes over it.
            const uint32_t stageSize = m_code->GetStageSize(slot);
            if (stageSize == 0)
                continue;
            platform::ExecutableMemory& memory = m_stages[slot];
            // The frame adds 4 bytes before the stage and 2 after it, so a stage of 100 bytes
            // takes 106. All of them are in place before the memory is made executable.
            memory.Resize(sizeof kPrologue + stageSize + sizeof kEpilogue);
            std::memcpy(memory.Data(), kPrologue, sizeof kPrologue);
            m_code->CopyStage(memory.Data() + sizeof kPrologue, slot);
            std::memcpy(memory.Data() + sizeof kPrologue + stageSize, kEpilogue, sizeof kEpilogue);
            memory.MakeExecutable();
        }
        return true;
    }

    // Runs the stages of one sample (slots 2, 1 and 3); the initialisation slot 0 when asked.
    // False when the code faulted, with the fault's signal.
    bool RunSample(int32_t samplePosition = 0, int* signal = nullptr)
    {
        // Slot numbers are not the stage numbers of the source: slot 2 runs first and holds
        // stage(1), slot 1 holds the code outside any stage block. StagesRunInTheirOrder depends
        // on this order.
        return RunSlots({2, 1, 3}, samplePosition, signal);
    }
    // Runs apart from the samples, so a test whose program has a stage(0) must call it before the
    // first RunSample().
    bool RunInitialisation() { return RunSlots({0}, 0, nullptr); }

    // These accessors reinterpret the bytes and convert nothing, so the type asked for must match
    // the declaration in the DSP code. Each variable has four lanes, and an array has four per
    // element: element e, lane n is at index 4 * e + n.
    float* Floats(const std::string& name) { return reinterpret_cast<float*>(At(name)); }
    double* Doubles(const std::string& name) { return reinterpret_cast<double*>(At(name)); }
    int32_t* Ints(const std::string& name) { return reinterpret_cast<int32_t*>(At(name)); }
    // For lane masks: all ones is a NaN as a float and could not be compared by value.
    uint32_t* Bits(const std::string& name) { return reinterpret_cast<uint32_t*>(At(name)); }
    const std::string& GetText() const { return m_text; }

private:
    // Aligned SSE moves such as movaps fault on an address that is not a multiple of 16. The
    // alignment of this type carries over to the vector's storage.
    struct alignas(16) Lanes
    {
        uint8_t bytes[16];
    };

    uint8_t* Block() { return m_block.front().bytes; }

    // An unknown name is reported as a test failure and yields the start of the block, so the
    // caller still gets a pointer it can read instead of null.
    uint8_t* At(const std::string& name)
    {
        CVar* var = m_code->FindVar(name);
        EXPECT_NE(var, nullptr) << name;
        return var ? Block() + var->GetOffset() : Block();
    }

    // Runs the slots in the order given and stops at the first fault. What the code wrote before
    // the fault stays in the block.
    bool RunSlots(std::initializer_list<int> slots, int32_t samplePosition, int* signal)
    {
        // Lasts for all slots of this run and ends on return, so the tests compute their expected
        // values under the caller's own floating-point settings.
        platform::ScopedCodeFpuControl fpu;
        for (int slot : slots)
        {
            if (m_stages[slot].Size() == 0)
                continue;
            platform::CodeFault fault;
            if (!platform::CallGuardedCode(m_stages[slot].Data(), Block(),
                                           static_cast<uint32_t>(samplePosition), &fault))
            {
                // Set only on a fault; after a good run the caller's variable keeps its old value.
                if (signal)
                    *signal = fault.signal;
                return false;
            }
        }
        return true;
    }

    // Kept for the failure message of BUILD_PROGRAM, which prints it and searches it for mnemonics
    // without an encoder.
    std::string m_text;
    // Holds the variables with the offsets bound in Build(), which At() looks up by name.
    std::unique_ptr<CCompiledCode> m_code;
    // Keeps its contents from one run to the next, so counters and other state in a program carry
    // over between samples.
    std::vector<Lanes> m_block;
    std::array<platform::ExecutableMemory, kStageSlotCount> m_stages;
};

// Builds the program; a failure names the mnemonics that have a form without an encoder.
#define BUILD_PROGRAM(program, source)                                                             \
    do                                                                                             \
    {                                                                                              \
        std::string reason;                                                                        \
        if (!(program).Build((source), &reason))                                                   \
            FAIL() << reason << "\nmnemonics without an encoder: "                                 \
                   << UnencodedMnemonics((program).GetText()) << "\n"                              \
                   << (program).GetText();                                                         \
    } while (false)

// Sets one variable, which is 16 bytes for floats. Taking the array by value lets callers pass a
// braced list as well as a named array.
void SetLanes(float* lanes, std::array<float, 4> values)
{
    std::memcpy(lanes, values.data(), sizeof values);
}
// Four doubles fill 32 bytes, so a double variable spans two 16-byte elements of the block.
void SetLanes(double* lanes, std::array<double, 4> values)
{
    std::memcpy(lanes, values.data(), sizeof values);
}
void SetLanes(int32_t* lanes, std::array<int32_t, 4> values)
{
    std::memcpy(lanes, values.data(), sizeof values);
}

// SSE comparisons leave a lane all ones when they hold and all zeros when they do not.
uint32_t Mask(bool holds)
{
    return holds ? 0xFFFFFFFFu : 0u;
}

// The value the translated code should read: one turn covers 65536 entries, and the cosine reads a
// quarter turn, 16384 entries, further on. For 0.125 turns the sine is entry 8192 and the cosine
// entry 24576.
float SineTableEntry(float turns, bool cosine)
{
    const float* table = static_cast<const float*>(GetWaveTable("sine"));
    float scaled = turns * 65536.0f;
    if (cosine)
        scaled += 16384.0f;
    // C++ leaves the cast of an out-of-range float undefined, while the truncating SSE conversion
    // gives INT32_MIN, so that result is spelled out here.
    const int32_t index = std::isfinite(scaled) && std::fabs(scaled) < 2147483648.0f
                              ? static_cast<int32_t>(scaled)
                              : INT32_MIN;
    // The mask wraps whole turns, negative ones too: -0.3 turns truncates to -19660 and becomes
    // entry 45876.
    return table[index & 65535];
}

} // namespace

TEST(DspAssembly, EveryTranslatedTextIsAcceptedByTheAssembler)
{
    // Gathers the sources of the shared text tables. Only the source of a case is used in this
    // test, so the two added below leave the second field empty.
    std::vector<DspTextCase> cases = OperatorTextCases();
    for (auto table : {ComparisonTextCases(), FunctionTextCases(), ArrayTextCases()})
        cases.insert(cases.end(), table.begin(), table.end());
    cases.push_back({"float a, n; hop(16) { loop(n) { a = a + 1; } } loop(4) { a = -a; }", ""});
    cases.push_back({"float a; stage(0) { a = 1; } stage(3) { a = a * 2; }", ""});
    for (const DspTextCase& c : cases)
    {
        const std::string text = TranslateDspCode(c.source);
        // An empty text is what the translator returns for code it cannot read, so it must not go
        // on to the assembler as if it were a program.
        ASSERT_FALSE(text.empty()) << c.source;
        // The same text has to be readable for the 32-bit and the 64-bit target alike.
        for (int target : {kTargetX86, kTargetX64})
        {
            std::string log;
            EXPECT_TRUE(TextIsAccepted(text, target, &log))
                << "target " << target << ": " << c.source << "\n"
                << log;
        }
    }
    // The check itself refuses a text the assembler cannot read.
    std::string log;
    // The missing operand must be noticed even with the encoders replaced; if it were not, the
    // loop above would prove nothing.
    EXPECT_FALSE(TextIsAccepted("float x;\r\nmovaps xmm0,;\r\n", kTargetX64, &log));
}

TEST(DspRun, FloatArithmeticLaneByLane)
{
    // Exact equality is right in this test because the expected values use the same
    // single-precision operations in the same order.
    DspProgram program;
    BUILD_PROGRAM(program, "float a, b, sum, quotient, rest, negated, mixed;"
                           "sum = a + b * a; quotient = a / b - b; rest = a % b; negated = -a;"
                           "mixed = (a - b) * 0.5 + 1;");
    const std::array<float, 4> a = {1.5f, -2.25f, 3.0f, 100.0f};
    const std::array<float, 4> b = {0.5f, 4.0f, -7.0f, 3.3f};
    SetLanes(program.Floats("a"), a);
    SetLanes(program.Floats("b"), b);
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(program.Floats("sum")[i], a[i] + b[i] * a[i]) << i;
        EXPECT_EQ(program.Floats("quotient")[i], a[i] / b[i] - b[i]) << i;
        // The remainder uses the quotient cut towards zero. In lane 1, -2.25 / 4 is -0.5625, which
        // becomes 0, so the rest is -2.25 itself; in lane 0, 1.5 / 0.5 is exactly 3 and the rest
        // is 0.
        const float truncated = static_cast<float>(static_cast<int32_t>(a[i] / b[i]));
        EXPECT_EQ(program.Floats("rest")[i], a[i] - truncated * b[i]) << i;
        EXPECT_EQ(program.Floats("negated")[i], 0.0f - a[i]) << i;
        EXPECT_EQ(program.Floats("mixed")[i], (a[i] - b[i]) * 0.5f + 1.0f) << i;
    }
}

TEST(DspRun, DoubleArithmeticLaneByLane)
{
    DspProgram program;
    BUILD_PROGRAM(program, "double a, b, sum, rest, power;"
                           "sum = a * b + a; rest = a % b; power = a ^ b;");
    const std::array<double, 4> a = {1.5, 2.25, 3.0, 100.0};
    const std::array<double, 4> b = {0.5, 4.0, -7.0, 0.3};
    SetLanes(program.Doubles("a"), a);
    SetLanes(program.Doubles("b"), b);
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(program.Doubles("sum")[i], a[i] * b[i] + a[i]) << i;
        // The quotient passes through a 32-bit integer for doubles too, so it has to fit one: 100
        // / 0.3 becomes 333 and leaves about 0.1.
        const double truncated = static_cast<double>(static_cast<int32_t>(a[i] / b[i]));
        EXPECT_EQ(program.Doubles("rest")[i], a[i] - truncated * b[i]) << i;
        // The power need not match the library to the last bit. The tolerance grows with the
        // result, and the bases are positive, so it stays above 0.
        EXPECT_NEAR(program.Doubles("power")[i], std::pow(a[i], b[i]), 1e-12 * std::pow(a[i], b[i]))
            << i;
    }
}

TEST(DspRun, IntArithmeticLaneByLane)
{
    DspProgram program;
    // The four lanes mix signs in both operands, so truncation, sign extension and the masking of
    // shift counts all show in the results.
    BUILD_PROGRAM(program, "int a, b, sum, product, quotient, rest, power, left, right, signed;"
                           "sum = a - b; product = a * b; quotient = a / b; rest = a % b;"
                           "power = a ^ b; left = a << b; right = a >> 2; signed = a >>> b;");
    const std::array<int32_t, 4> a = {7, -9, 1000, -2};
    const std::array<int32_t, 4> b = {2, 4, -3, 5};
    SetLanes(program.Ints("a"), a);
    SetLanes(program.Ints("b"), b);
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(program.Ints("sum")[i], a[i] - b[i]) << i;
        EXPECT_EQ(program.Ints("product")[i], a[i] * b[i]) << i;
        // Division cuts towards zero and the remainder takes the sign of the dividend, as in C++:
        // -9 / 4 is -2 with a rest of -1.
        EXPECT_EQ(program.Ints("quotient")[i], a[i] / b[i]) << i;
        EXPECT_EQ(program.Ints("rest")[i], a[i] % b[i]) << i;
        // Repeated multiplication, as many times as the exponent says: -2 to the 5th is -32. In
        // lane 2 the exponent is -3, the loop does not run and the result stays 1.
        int32_t power = 1;
        for (int32_t k = 0; k < b[i]; ++k)
            power *= a[i];
        EXPECT_EQ(program.Ints("power")[i], power) << i; // an exponent below 0 gives 1
        // Only the low five bits of a shift count matter, as in the x86 shift instructions: -3
        // shifts by 29.
        const uint32_t count = static_cast<uint32_t>(b[i]) & 31;
        EXPECT_EQ(program.Ints("left")[i],
                  static_cast<int32_t>(static_cast<uint32_t>(a[i]) << count))
            << i;
        // In the DSP language >> shifts zeros in and >>> copies the sign, the reverse of what some
        // languages do. So -9 >> 2 gives 1073741821, while -9 >>> 4 gives -1.
        EXPECT_EQ(program.Ints("right")[i], static_cast<int32_t>(static_cast<uint32_t>(a[i]) >> 2))
            << i;
        EXPECT_EQ(program.Ints("signed")[i], a[i] >> count) << i;
    }
}

TEST(DspRun, IntPowerWithAnExponentOfZeroOrLessEnds)
{
    DspProgram program;
    BUILD_PROGRAM(program, "int a, b, y; y = a ^ b;");
    SetLanes(program.Ints("a"), {3, 3, -5, 2});
    // INT32_MIN is the hard case: a loop that counted down until it met exactly 0 would wrap round
    // and take 2^31 steps.
    SetLanes(program.Ints("b"), {0, -1, INT32_MIN, 31});
    ASSERT_TRUE(program.RunSample());
    EXPECT_EQ(program.Ints("y")[0], 1);
    EXPECT_EQ(program.Ints("y")[1], 1);
    EXPECT_EQ(program.Ints("y")[2], 1);
    EXPECT_EQ(program.Ints("y")[3], INT32_MIN); // 2^31 wraps
}

TEST(DspRun, IntDivisionByZeroIsCaughtAndTheCodeRunsOn)
{
    DspProgram program;
    BUILD_PROGRAM(program, "int a, b, y, z; y = a / b; z = a % b;");
    SetLanes(program.Ints("a"), {10, 20, 30, 40});
    // One zero divisor among the four lanes is enough to make the whole sample fail.
    SetLanes(program.Ints("b"), {1, 0, 3, 4});
    int signal = 0;
    EXPECT_FALSE(program.RunSample(0, &signal));
    EXPECT_EQ(signal, SIGFPE);

    // The most negative integer divided by -1 traps the same way.
    SetLanes(program.Ints("a"), {INT32_MIN, 1, 1, 1});
    SetLanes(program.Ints("b"), {-1, 1, 1, 1});
    // Cleared so that the value left by the first fault cannot satisfy the check below.
    signal = 0;
    EXPECT_FALSE(program.RunSample(0, &signal));
    EXPECT_EQ(signal, SIGFPE);

    // The same code goes on running once the divisors allow it.
    SetLanes(program.Ints("a"), {10, 20, 30, -40});
    SetLanes(program.Ints("b"), {3, 7, -4, 6});
    // Shows that a caught fault leaves the machine code and the block usable. The expected values
    // are read back from a and b, which the program does not change.
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(program.Ints("y")[i], program.Ints("a")[i] / program.Ints("b")[i]) << i;
        EXPECT_EQ(program.Ints("z")[i], program.Ints("a")[i] % program.Ints("b")[i]) << i;
    }
}

TEST(DspRun, ComparisonsGiveLaneMasks)
{
    DspProgram program;
    // The results go to three kinds of variable: bool and int lanes hold a 32-bit mask, a double
    // lane a 64-bit one.
    BUILD_PROGRAM(program, "float a, b; bool lt, le, eq, ne, ge, gt; int i, j, k, l;"
                           "double c, d, e;"
                           "lt = a < b; le = a <= b; eq = a == b; ne = a != b; ge = a >= b;"
                           "gt = a > b; k = i < j; l = i >= j; e = c > d;");
    // Lane 1 holds equal values, which separates < from <= and > from >=. Lane 2 compares two
    // negative numbers, where -3 is the greater one.
    const std::array<float, 4> a = {1.0f, 2.0f, -3.0f, 4.0f};
    const std::array<float, 4> b = {2.0f, 2.0f, -4.0f, 4.5f};
    const std::array<int32_t, 4> i = {1, 5, -7, 0};
    const std::array<int32_t, 4> j = {2, 5, -8, 0};
    const std::array<double, 4> c = {0.1, -0.2, 3.0, 1e300};
    const std::array<double, 4> d = {0.0, -0.1, 3.0, -1e300};
    SetLanes(program.Floats("a"), a);
    SetLanes(program.Floats("b"), b);
    SetLanes(program.Ints("i"), i);
    SetLanes(program.Ints("j"), j);
    SetLanes(program.Doubles("c"), c);
    SetLanes(program.Doubles("d"), d);
    ASSERT_TRUE(program.RunSample());
    for (int n = 0; n < 4; ++n)
    {
        EXPECT_EQ(program.Bits("lt")[n], Mask(a[n] < b[n])) << n;
        EXPECT_EQ(program.Bits("le")[n], Mask(a[n] <= b[n])) << n;
        EXPECT_EQ(program.Bits("eq")[n], Mask(a[n] == b[n])) << n;
        EXPECT_EQ(program.Bits("ne")[n], Mask(a[n] != b[n])) << n;
        EXPECT_EQ(program.Bits("ge")[n], Mask(a[n] >= b[n])) << n;
        EXPECT_EQ(program.Bits("gt")[n], Mask(a[n] > b[n])) << n;
        // As a signed integer, a mask of all ones is -1.
        EXPECT_EQ(program.Ints("k")[n], i[n] < j[n] ? -1 : 0) << n;
        EXPECT_EQ(program.Ints("l")[n], i[n] >= j[n] ? -1 : 0) << n;
        // All 64 bits must be set for a double. As a value that is a NaN, so the lane is copied
        // out and compared as bits.
        uint64_t bits;
        std::memcpy(&bits, &program.Doubles("e")[n], sizeof bits);
        EXPECT_EQ(bits, c[n] > d[n] ? UINT64_MAX : 0u) << n;
    }
}

TEST(DspRun, ConditionalPicksLaneByLane)
{
    DspProgram program;
    // Each lane takes its own branch, so one statement yields results from both sides. The whole
    // numbers 1 and -1 must arrive in z as floats.
    BUILD_PROGRAM(program, "float a, b, y, z; int m, n, k;"
                           "y = a < b ? a : b; z = a > 0 ? 1 : -1; k = m > n ? m - n : n - m;");
    // Lane 3 has a at exactly 0, where a > 0 fails and z becomes -1. In lane 2 of the integers
    // below, m equals n, so k takes the second branch and is 0.
    const std::array<float, 4> a = {1.0f, 5.0f, -3.0f, 0.0f};
    const std::array<float, 4> b = {2.0f, 2.0f, -4.0f, 7.0f};
    const std::array<int32_t, 4> m = {4, -2, 9, 0};
    const std::array<int32_t, 4> n = {1, 3, 9, -6};
    SetLanes(program.Floats("a"), a);
    SetLanes(program.Floats("b"), b);
    SetLanes(program.Ints("m"), m);
    SetLanes(program.Ints("n"), n);
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(program.Floats("y")[i], a[i] < b[i] ? a[i] : b[i]) << i;
        EXPECT_EQ(program.Floats("z")[i], a[i] > 0 ? 1.0f : -1.0f) << i;
        EXPECT_EQ(program.Ints("k")[i], m[i] > n[i] ? m[i] - n[i] : n[i] - m[i]) << i;
    }
}

TEST(DspRun, SineCosineAndTangentReadTheTable)
{
    DspProgram program;
    BUILD_PROGRAM(program, "float x, s, c, t; s = sin1(x); c = cos1(x); t = tan1(x);");
    // The last two values lie outside the first turn and test the wrapping: 1.7 turns gives index
    // 111411, which wraps to entry 45875.
    const std::array<float, 4> x = {0.0f, 0.125f, -0.3f, 1.7f};
    SetLanes(program.Floats("x"), x);
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        const float sine = SineTableEntry(x[i], false);
        const float cosine = SineTableEntry(x[i], true);
        EXPECT_EQ(program.Floats("s")[i], sine) << i;
        EXPECT_EQ(program.Floats("c")[i], cosine) << i;
        // The tangent is the quotient of the two table entries, not a table of its own, so it
        // matches this division exactly.
        EXPECT_EQ(program.Floats("t")[i], sine / cosine) << i;
        // Neighbouring entries are 2 pi / 65536 apart, about 0.000096, and neither curve is
        // steeper than 1. Cutting the index therefore costs less than the tolerance of 0.0001.
        EXPECT_NEAR(program.Floats("s")[i], std::sin(2 * std::numbers::pi * x[i]), 1e-4) << i;
        EXPECT_NEAR(program.Floats("c")[i], std::cos(2 * std::numbers::pi * x[i]), 1e-4) << i;
    }
}

TEST(DspRun, MathsFunctionsMatchTheLibrary)
{
    DspProgram program;
    // The factor 1e-39 keeps x below the smallest normal float, about 1.18e-38, even in the lane
    // where x is 7.25. That gives denorm() something to flush in d, while q gets ordinary values.
    BUILD_PROGRAM(program,
                  "float x, p, e, l, l2, l10, r, s, m, big, small, q, d; int f, c, n, ia, is;"
                  "p = pow(x, 1.5); e = exp(x); l = ln(x); l2 = log2(x); l10 = log10(x);"
                  "r = sqrt(x); s = sign(x - 1); m = abs(1 - x); big = max(x, 2); "
                  "small = min(x, 2); f = floor(x - 1.5); c = ceil(x - 1.5); n = round(x); "
                  "ia = abs(f); is = sign(f); q = denorm(x); d = denorm(x * 1e-39);");
    // All values are positive because the logarithms need that. The value 1 makes x - 1 zero for
    // sign(), and 0.5 and 2.5 are ties for round().
    const std::array<float, 4> x = {0.5f, 1.0f, 2.5f, 7.25f};
    SetLanes(program.Floats("x"), x);
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        const float v = x[i];
        // The tolerances of pow and exp scale with the result. Those of the logarithms are fixed,
        // because the logarithm of 1 is 0 and a scaled tolerance would vanish there.
        EXPECT_NEAR(program.Floats("p")[i], std::pow(v, 1.5f), 1e-6f * std::pow(v, 1.5f)) << i;
        EXPECT_NEAR(program.Floats("e")[i], std::exp(v), 1e-6f * std::exp(v)) << i;
        EXPECT_NEAR(program.Floats("l")[i], std::log(v), 1e-6f) << i;
        EXPECT_NEAR(program.Floats("l2")[i], std::log2(v), 1e-6f) << i;
        EXPECT_NEAR(program.Floats("l10")[i], std::log10(v), 1e-6f) << i;
        EXPECT_EQ(program.Floats("r")[i], std::sqrt(v)) << i;
        // The sign of zero counts as 1, not 0: lane 1 has x - 1 equal to 0 and expects 1.
        EXPECT_EQ(program.Floats("s")[i], std::copysign(1.0f, v - 1.0f)) << i;
        EXPECT_EQ(program.Floats("m")[i], std::fabs(1.0f - v)) << i;
        EXPECT_EQ(program.Floats("big")[i], std::max(v, 2.0f)) << i;
        EXPECT_EQ(program.Floats("small")[i], std::min(v, 2.0f)) << i;
        // With 1.5 taken off, the lanes are -1, -0.5, 1 and 5.75. Their floors are -1, -1, 1 and 5
        // and their ceilings -1, 0, 1 and 6, so a plain cut towards zero would be noticed in lane
        // 1.
        const int32_t floor = static_cast<int32_t>(std::floor(v - 1.5f));
        EXPECT_EQ(program.Ints("f")[i], floor) << i;
        EXPECT_EQ(program.Ints("c")[i], static_cast<int32_t>(std::ceil(v - 1.5f))) << i;
        // Ties go to the even neighbour: 0.5 gives 0 and 2.5 gives 2.
        EXPECT_EQ(program.Ints("n")[i], static_cast<int32_t>(std::nearbyint(v))) << i;
        EXPECT_EQ(program.Ints("ia")[i], std::abs(floor)) << i;
        EXPECT_EQ(program.Ints("is")[i], floor < 0 ? -1 : 1) << i;
        // Values in the normal range must pass through denorm() unchanged.
        EXPECT_EQ(program.Floats("q")[i], v) << i;
        EXPECT_EQ(program.Floats("d")[i], 0.0f) << i; // denormal lanes are flushed
    }
}

TEST(DspRun, DoubleFunctionsMatchTheLibrary)
{
    DspProgram program;
    BUILD_PROGRAM(program, "double x, a, s, r, big, y; int f, c, n;"
                           "f = floor(x); c = ceil(x); n = rndint(x); a = abs(x); s = sign(x);"
                           "r = sqrt(abs(x)); big = max(x, 0); y = x > 0 ? x : -x;");
    // The ties round to even, so rndint gives -2 for -1.5 and 8 for 7.5. Negative zero is there
    // for sign(), which goes by the sign bit.
    const std::array<double, 4> x = {-1.5, 2.25, -0.0, 7.5};
    SetLanes(program.Doubles("x"), x);
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        // The four 64-bit lanes of x end up as four 32-bit lanes of one int variable.
        EXPECT_EQ(program.Ints("f")[i], static_cast<int32_t>(std::floor(x[i]))) << i;
        EXPECT_EQ(program.Ints("c")[i], static_cast<int32_t>(std::ceil(x[i]))) << i;
        EXPECT_EQ(program.Ints("n")[i], static_cast<int32_t>(std::nearbyint(x[i]))) << i;
        EXPECT_EQ(program.Doubles("a")[i], std::fabs(x[i])) << i;
        // For -0.0 this expects -1, so a sign worked out by comparing with 0 would fail in lane 2.
        EXPECT_EQ(program.Doubles("s")[i], std::copysign(1.0, x[i])) << i;
        EXPECT_EQ(program.Doubles("r")[i], std::sqrt(std::fabs(x[i]))) << i;
        EXPECT_EQ(program.Doubles("big")[i], x[i] > 0 ? x[i] : 0.0) << i;
        EXPECT_EQ(program.Doubles("y")[i], std::fabs(x[i])) << i;
    }
}

TEST(DspRun, IntMinimumAndMaximum)
{
    DspProgram program;
    BUILD_PROGRAM(program, "int a, b, lo, hi; lo = min(a, b); hi = max(a, b);");
    const std::array<int32_t, 4> a = {1, -5, 100, 0};
    // Lane 3 tells a signed comparison from an unsigned one: read as unsigned, -1 would be the
    // larger number. Lane 2 has equal operands.
    const std::array<int32_t, 4> b = {2, -7, 100, -1};
    SetLanes(program.Ints("a"), a);
    SetLanes(program.Ints("b"), b);
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(program.Ints("lo")[i], std::min(a[i], b[i])) << i;
        EXPECT_EQ(program.Ints("hi")[i], std::max(a[i], b[i])) << i;
    }
}

TEST(DspRun, LoopsRepeatTheirBody)
{
    DspProgram program;
    // A count of 0 still runs the body once, as the check of "once" below shows, so a loop cannot
    // be used to skip code.
    BUILD_PROGRAM(program, "float x, n, once, counted, many, acc;"
                           "loop(4) { acc = acc + x; }"
                           "loop(n) { counted = counted + 1; }"
                           "loop(0) { once = once + 1; }"
                           "loop(100000) { many = many + 1; }");
    SetLanes(program.Floats("x"), {1.0f, 2.0f, 3.0f, 4.0f});
    // A loop has one count for all four lanes, taken from lane 0. The other lanes hold quite
    // different numbers so that reading the wrong one would show.
    SetLanes(program.Floats("n"), {2.6f, 100.0f, -5.0f, 0.0f});
    ASSERT_TRUE(program.RunSample());
    for (int i = 0; i < 4; ++i)
    {
        // The variables start at 0 and x is i + 1 in lane i, so four rounds add up to 4, 8, 12 and
        // 16.
        EXPECT_EQ(program.Floats("acc")[i], 4.0f * (i + 1)) << i;
        EXPECT_EQ(program.Floats("counted")[i], 3.0f) << i; // lane 0 of n, rounded
        EXPECT_EQ(program.Floats("once")[i], 1.0f) << i;
        // The 100000 rounds asked for are cut to 32768.
        EXPECT_EQ(program.Floats("many")[i], 32768.0f) << i; // the count is limited
    }
}

// A loop's count is its own expression: the lanes and the target type of the assignment
// before it do not reach it.
TEST(DspRun, LoopCountsIgnoreThePreviousAssignment)
{
    DspProgram program;
    // Each loop follows an assignment that could leave something behind: x{1} = 1 writes lane 1
    // alone, and t = x > 0 has a bool target. Since x is 1 in lane 1, a choice read from that lane
    // would give 3 rounds instead of 5.
    BUILD_PROGRAM(program, "float a[4], i, x, fromArray, fromChoice; bool t;"
                           "x{1} = 1; loop(a[i]) { fromArray = fromArray + 1; }"
                           "t = x > 0; loop(t ? 3 : 5) { fromChoice = fromChoice + 1; }");
    SetLanes(program.Floats("i"), {2.0f, 0.0f, 0.0f, 0.0f});
    // The index is 4 * element + lane, here 8. The program reaches this cell through i, whose lane
    // 0 is 2.
    program.Floats("a")[4 * 2] = 4.0f; // element 2, lane 0
    ASSERT_TRUE(program.RunSample());
    EXPECT_EQ(program.Floats("fromArray")[0], 4.0f);
    // x is 0 in lane 0, so t is false there and the count is 5.
    EXPECT_EQ(program.Floats("fromChoice")[0], 5.0f);
}

TEST(DspRun, HopBlocksRunEveryNthSample)
{
    DspProgram program;
    BUILD_PROGRAM(program, "float every4, always; hop(4) { every4 = every4 + 1; } "
                           "always = always + 1;");
    // The position is what decides whether the hop block runs, so the test has to count it up
    // itself. The counters live in the data block and keep their values between the calls.
    for (int32_t position = 0; position < 10; ++position)
        ASSERT_TRUE(program.RunSample(position));
    EXPECT_EQ(program.Floats("every4")[0], 3.0f); // positions 0, 4 and 8
    EXPECT_EQ(program.Floats("always")[0], 10.0f);
}

TEST(DspRun, StagesRunInTheirOrder)
{
    DspProgram program;
    BUILD_PROGRAM(program, "float y; stage(0) { y = 1; } stage(1) { y = y * 3; } y = y + 2;"
                           "stage(3) { y = y - 1; }");
    // The initialisation must come first, since it gives y the 1 that the later stages build on.
    ASSERT_TRUE(program.RunInitialisation());
    ASSERT_TRUE(program.RunSample());
    // Initialisation, then stages 1, 2 and 3 of the sample.
    EXPECT_EQ(program.Floats("y")[0], 1.0f * 3.0f + 2.0f - 1.0f);
}

TEST(DspRun, ArrayReadsAndWritesWithComputedIndexes)
{
    DspProgram program;
    // The statements depend on each other in order: y already sees what a[i] = v stored, and w
    // sees both that and the 5 added to element 2.
    BUILD_PROGRAM(program, "float a[8], i, v, y, z, w; double d[4], k, e;"
                           "a[i] = v; y = a[i + 1]; a[2] += 5; z = a[2]; w = a[i]{0,3}(1);"
                           "d[k] = k * 2; e = d[k];");
    // One index below the array, one with a fraction, the last valid one and one far beyond the
    // end.
    const std::array<float, 4> i = {-3.0f, 2.7f, 7.0f, 100.0f};
    const std::array<float, 4> v = {10.0f, 20.0f, 30.0f, 40.0f};
    SetLanes(program.Floats("i"), i);
    SetLanes(program.Floats("v"), v);
    SetLanes(program.Doubles("k"), {0.0, 1.0, 2.0, 3.0});
    float* a = program.Floats("a");
    for (int element = 0; element < 8; ++element)
        for (int lane = 0; lane < 4; ++lane)
            a[4 * element + lane] = static_cast<float>(100 * element + lane);
    // A copy of the array that the test changes step by step, in the order of the program's
    // statements.
    std::array<float, 32> expected;
    std::memcpy(expected.data(), a, sizeof expected);
    ASSERT_TRUE(program.RunSample());

    // The index is clamped to the array, then truncated: -3 -> 0, 2.7 -> 2, 100 -> 7.
    const int index[4] = {0, 2, 7, 7};
    // Each lane writes to the element its own index names, and only in its own lane: lane 1 puts
    // 20 into element 2 and leaves the other three lanes there alone.
    for (int lane = 0; lane < 4; ++lane)
        expected[4 * index[lane] + lane] = v[lane];
    const int next[4] = {0, 3, 7, 7}; // i + 1 clamped: -2 -> 0, 3.7 -> 3, 8 -> 7, 101 -> 7
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(program.Floats("y")[lane], expected[4 * next[lane] + lane]) << lane;
    // Element 2 starts at 4 * 2 = 8. Lane 1 was just set to 20 by the first write, so it becomes
    // 25, while lane 0 goes from 200 to 205.
    for (int lane = 0; lane < 4; ++lane)
        expected[8 + lane] += 5.0f;
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(program.Floats("z")[lane], expected[8 + lane]) << lane;
    // Compares the whole array, so a write to a cell that should have stayed as it was is found
    // too.
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(a[n], expected[n]) << n;
    // Lane 1 of each lane's element, in lanes 0 and 3 only.
    EXPECT_EQ(program.Floats("w")[0], expected[4 * index[0] + 1]);
    // Lanes 1 and 2 are not named in the selection, so they keep their initial 0.
    EXPECT_EQ(program.Floats("w")[1], 0.0f);
    EXPECT_EQ(program.Floats("w")[2], 0.0f);
    EXPECT_EQ(program.Floats("w")[3], expected[4 * index[3] + 1]);
    for (int lane = 0; lane < 4; ++lane)
    {
        // Here k equals the lane number, so lane n writes element n: the cells 0, 5, 10 and 15,
        // each holding twice its lane number.
        EXPECT_EQ(program.Doubles("d")[4 * lane + lane], 2.0 * lane) << lane;
        EXPECT_EQ(program.Doubles("e")[lane], 2.0 * lane) << lane;
    }
}
