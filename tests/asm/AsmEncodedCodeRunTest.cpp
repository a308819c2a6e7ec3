// Assembled target-2 code runs natively through the trampoline and computes what its
// instructions say: packed compares, conversions, x87 loads, stores and functions, integer
// and 64-bit operations, labels and variables.

#include "asm/AsmCompiler.h"
#include "asm/CodeGuard.h"
#include "asm/CompiledCode.h"

#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace
{

// A data block of 16-byte rows; the code sees its address in rbp.
struct alignas(16) DataBlock
{
    // The 16-byte alignment lets movaps and movapd reach rows at offsets that are multiples of 16,
    // as those instructions fault on other addresses. The bytes start as zero, and neither Set nor
    // Get checks an offset against the 512.
    unsigned char bytes[512] = {};

    // Packs the values one after another from offset: Set<double>(32, {1.0, 4.0}) fills bytes 32
    // to 39 and then 40 to 47. Callers spell out T so that the width in memory matches what the
    // assembled instruction loads.
    template <typename T> void Set(int offset, std::initializer_list<T> values)
    {
        for (T value : values)
        {
            std::memcpy(bytes + offset, &value, sizeof(T));
            offset += sizeof(T);
        }
    }
    // The caller picks the type to view the bytes as. Compare masks are read as integers, because
    // a lane of all ones read as a float is a NaN and would equal nothing.
    template <typename T> T Get(int offset) const
    {
        T value;
        std::memcpy(&value, bytes + offset, sizeof(T));
        return value;
    }
};

class AsmEncodedCodeRun : public testing::Test
{
protected:
    // Run takes a non-null fault address as a failure of its own code, so a record left by earlier
    // code has to go first.
    void SetUp() override { ClearGeneratedCodeFault(); }
    void TearDown() override { ClearGeneratedCodeFault(); }

    // Assembles body for target 2 inside the frame that generated code has (the data block in
    // rbp) and runs it once with ecx.
    void Run(const std::string& body, std::int32_t ecx = 0, void (*bind)(CCompiledCode&) = nullptr)
    {
        // The block's address arrives in rdx and moves to rbp, which is saved and restored around
        // the body. A body must therefore leave the stack as it found it, or the pop and ret would
        // take the wrong values.
        const std::string text = "push rbp; mov rbp, rdx;\n" + body + "\npop rbp; ret;";
        std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(text.c_str(), kTargetX64));
        // A failed ASSERT leaves Run but not the test that called it, so the test's expectations
        // then still run against a block the code has not touched. The printed body tells which
        // text failed.
        ASSERT_FALSE(code->m_hasError) << body;
        ASSERT_GT(code->GetStageSize(1), 0u) << body;
        if (bind)
            bind(*code);
        // The order matters: variables are bound before the stage is copied, the copy is made
        // while the memory is still being filled, and the memory becomes executable last. It is a
        // local, so it outlives the call below.
        platform::ExecutableMemory memory;
        memory.Resize(code->GetStageSize(1));
        code->CopyStage(memory.Data(), 1);
        memory.MakeExecutable();
        // Stays in force until Run returns and so covers the call.
        platform::ScopedCodeFpuControl fpuControl;
        CallGeneratedCode(memory.Data(), static_cast<std::int32_t>(memory.Size()), &m_block, ecx);
        // A fault inside the assembled code shows up in this record, so null here means that the
        // results in m_block come from a complete run.
        ASSERT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr) << body;
    }

    // The test framework builds a new fixture for each test, so a test starts from a zeroed block
    // and sees no results of another.
    DataBlock m_block;
};

// A packed compare fills a lane whose condition holds with ones and clears the others.
constexpr std::uint32_t kTrue = 0xFFFFFFFFu;
constexpr std::uint64_t kTrue64 = ~0ull;

TEST_F(AsmEncodedCodeRun, PackedComparesGiveLaneMasks)
{
    // The NaN in lane 2 separates the negated predicates from true ordered compares: "NaN > 1" is
    // false, but "not (NaN <= 1)" is true.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_block.Set<float>(0, {1.0f, 5.0f, nan, -2.0f});
    m_block.Set<float>(16, {2.0f, 5.0f, 1.0f, -3.0f});
    m_block.Set<double>(32, {1.0, 4.0});
    m_block.Set<double>(48, {2.0, std::numeric_limits<double>::quiet_NaN()});
    // The compare overwrites its first operand, so the row at [ebp] is loaded again before each
    // one. xmm2 keeps the row at [ebp+16] and serves three of the compares.
    Run("movaps xmm0, [ebp]; cmpltps xmm0, [ebp+16]; movaps [ebp+64], xmm0;"
        "movaps xmm1, [ebp]; movaps xmm2, [ebp+16]; cmpgtps xmm1, xmm2; movaps [ebp+80], xmm1;"
        "movaps xmm3, [ebp]; cmpps xmm3, [ebp+16], 0; movaps [ebp+96], xmm3;"
        "movaps xmm4, [ebp]; cmpunordps xmm4, xmm2; movaps [ebp+112], xmm4;"
        "movapd xmm5, [ebp+32]; cmpltpd xmm5, [ebp+48]; movapd [ebp+128], xmm5;"
        "movapd xmm6, [ebp+32]; cmpgtepd xmm6, [ebp+48]; movapd [ebp+144], xmm6;"
        "movaps xmm7, [ebp]; cmpgteps xmm7, xmm2; movaps [ebp+160], xmm7;");

    struct Lanes
    {
        int offset;
        std::uint32_t lanes[4];
    };
    // Lane 3 compares -2 with -3: it is not less, not equal and not unordered, so it is set just
    // in the rows at 80 and 160.
    const Lanes floats[] = {
        {64, {kTrue, 0, 0, 0}},          // 1<2, 5<5, NaN<1, -2<-3
        {80, {0, 0, kTrue, kTrue}},      // not less or equal: true for NaN
        {96, {0, kTrue, 0, 0}},          // equal
        {112, {0, 0, kTrue, 0}},         // unordered
        {160, {0, kTrue, kTrue, kTrue}}, // not less than: true for NaN
    };
    for (const Lanes& expected : floats)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(m_block.Get<std::uint32_t>(expected.offset + 4 * lane), expected.lanes[lane])
                << expected.offset << " lane " << lane;
    // The doubles compare 1 with 2 and 4 with NaN. "Less" holds for the first pair alone; "not
    // less" is its exact complement, so it holds for the NaN pair.
    EXPECT_EQ(m_block.Get<std::uint64_t>(128), kTrue64);
    EXPECT_EQ(m_block.Get<std::uint64_t>(136), 0u);
    EXPECT_EQ(m_block.Get<std::uint64_t>(144), 0u);
    EXPECT_EQ(m_block.Get<std::uint64_t>(152), kTrue64);
}

TEST_F(AsmEncodedCodeRun, ConversionsRoundAndTruncate)
{
    // 2.5 and 3.5 are ties and go to the even neighbours 2 and 4, while -1.7 tells rounding (-2)
    // from truncation (-1). 1e10 does not fit 32 bits, for which the processor stores 0x80000000,
    // the smallest integer.
    m_block.Set<float>(0, {2.5f, -1.7f, 3.5f, 1e10f});
    // 16777217 is 2^24 + 1, which a float cannot hold; the tie goes to the even 16777216.
    m_block.Set<std::int32_t>(16, {1, -2, 3, 16777217});
    m_block.Set<float>(32, {0.1f, -8.0f, 0, 0});
    m_block.Set<double>(48, {-2.75, 1e300});
    // ecx is -7 for cvtsi2ss. The conversions between two doubles and four narrower lanes use the
    // low two lanes: cvtps2pd reads 0.1f and -8, and cvtdq2pd reads 1 and -2. cvtsi2sd takes its
    // integer from offset 20, the second one of its row.
    Run("cvtps2dq xmm0, [ebp]; movaps [ebp+64], xmm0;"
        "cvttps2dq xmm1, [ebp]; movaps [ebp+80], xmm1;"
        "cvtdq2ps xmm2, [ebp+16]; movaps [ebp+96], xmm2;"
        "cvtps2pd xmm3, [ebp+32]; movapd [ebp+112], xmm3;"
        "cvtpd2ps xmm4, [ebp+48]; movaps [ebp+128], xmm4;"
        "cvtsi2ss xmm5, ecx; movss [ebp+144], xmm5;"
        "cvtsi2sd xmm6, [ebp+20]; movsd [ebp+152], xmm6;"
        "cvttss2si eax, [ebp+4]; mov [ebp+160], eax;"
        "cvtss2si eax, [ebp]; mov [ebp+164], eax;"
        "movsd xmm7, [ebp+48]; cvttsd2si edx, xmm7; mov [ebp+168], edx;"
        "cvtsd2si edx, xmm7; mov [ebp+172], edx;"
        "cvtdq2pd xmm0, [ebp+16]; movupd [ebp+176], xmm0;",
        -7);

    const std::int32_t rounded[] = {2, -2, 4, std::numeric_limits<std::int32_t>::min()};
    const std::int32_t truncated[] = {2, -1, 3, std::numeric_limits<std::int32_t>::min()};
    const float fromInts[] = {1.0f, -2.0f, 3.0f, 16777216.0f};
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(m_block.Get<std::int32_t>(64 + 4 * lane), rounded[lane]) << lane;
        EXPECT_EQ(m_block.Get<std::int32_t>(80 + 4 * lane), truncated[lane]) << lane;
        EXPECT_EQ(m_block.Get<float>(96 + 4 * lane), fromInts[lane]) << lane;
    }
    // Widening is exact, so the result is the float nearest to 0.1 and not the double 0.1.
    EXPECT_EQ(m_block.Get<double>(112), static_cast<double>(0.1f));
    EXPECT_EQ(m_block.Get<double>(120), -8.0);
    EXPECT_EQ(m_block.Get<float>(128), -2.75f);
    // 1e300 is beyond the float range and becomes infinity.
    EXPECT_EQ(m_block.Get<float>(132), std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_block.Get<float>(144), -7.0f);
    EXPECT_EQ(m_block.Get<double>(152), -2.0);
    EXPECT_EQ(m_block.Get<std::int32_t>(160), -1);
    EXPECT_EQ(m_block.Get<std::int32_t>(164), 2);
    // The same -2.75 truncates to -2 here and rounds to -3 in the next check.
    EXPECT_EQ(m_block.Get<std::int32_t>(168), -2);
    EXPECT_EQ(m_block.Get<std::int32_t>(172), -3);
    EXPECT_EQ(m_block.Get<double>(176), 1.0);
    EXPECT_EQ(m_block.Get<double>(184), -2.0);
}

TEST_F(AsmEncodedCodeRun, X87LoadsAndStoresRoundTrip)
{
    m_block.Set<double>(0, {0.1});
    m_block.Set<float>(8, {1.25e-3f});
    m_block.Set<double>(16, {1.0 / 3.0});
    m_block.Set<std::int32_t>(24, {-12345});
    // Each line of code pops what it loads, because the x87 stack has just eight registers. In the
    // last one fxch brings the 1 to the top, fstp st(0) drops it, and the 1/3 below is what gets
    // stored.
    Run("dfld [ebp]; dfstp [ebp+32];"   // double to double
        "fld [ebp+8]; dfstp [ebp+40];"  // float to double
        "dfld [ebp+16]; fstp [ebp+48];" // double to float
        "fild [ebp+24]; dfst [ebp+56]; fistp [ebp+64];"
        "dfld [ebp]; fld st(0); faddp; dfstp [ebp+72];"
        "fld1; dfld [ebp+16]; fxch; fstp st(0); dfstp [ebp+80];");
    EXPECT_EQ(m_block.Get<double>(32), 0.1);
    EXPECT_EQ(m_block.Get<double>(40), static_cast<double>(1.25e-3f));
    EXPECT_EQ(m_block.Get<float>(48), static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(m_block.Get<double>(56), -12345.0);
    EXPECT_EQ(m_block.Get<std::int32_t>(64), -12345);
    // Doubling a binary number is exact, so 0.1 + 0.1 can be compared for equality.
    EXPECT_EQ(m_block.Get<double>(72), 0.2);
    EXPECT_EQ(m_block.Get<double>(80), 1.0 / 3.0);
}

TEST_F(AsmEncodedCodeRun, X87ArithmeticAndFunctions)
{
    // The doubles lie at 0, 8 and 16, followed by the float at 24 and the integer at 28, so that
    // memory operands of three kinds can be mixed with the same 10.
    m_block.Set<double>(0, {0.5, 3.0, 10.0});
    m_block.Set<float>(24, {4.0f});
    m_block.Set<std::int32_t>(28, {7});
    // fsincos leaves the cosine on top of the sine, so 80 gets the cosine. At the end fcomip
    // compares 0 with 10 and sets the carry flag; fstp and mov leave the flags alone, so cmovb
    // still sees it. Clearing eax with xor instead of mov would lose the carry.
    Run("dfld [ebp]; fsin; dfstp [ebp+64];"
        "dfld [ebp]; fcos; dfstp [ebp+72];"
        "dfld [ebp]; fsincos; dfstp [ebp+80]; dfstp [ebp+88];"
        "dfld [ebp+8]; dfdiv [ebp+16]; dfstp [ebp+96];"         // 3 / 10
        "dfld [ebp+8]; dfsubr [ebp+16]; dfstp [ebp+104];"       // 10 - 3
        "dfld [ebp+16]; fdiv [ebp+24]; dfstp [ebp+112];"        // 10 / 4 (float)
        "dfld [ebp+16]; fisub [ebp+28]; dfstp [ebp+120];"       // 10 - 7
        "dfld [ebp+8]; dfld [ebp+16]; fsubp; dfstp [ebp+128];"  // st(1) - st(0): 3 - 10
        "dfld [ebp+8]; dfld [ebp+16]; fsubrp; dfstp [ebp+136];" // st(0) - st(1): 10 - 3
        "dfld [ebp+8]; dfld [ebp+16]; fdiv st(0), st(1); dfstp [ebp+144]; fstp st(0);"
        "dfld [ebp+8]; dfld [ebp+16]; fdiv st(1), st(0); fstp st(0); dfstp [ebp+152];"
        "dfld [ebp+16]; fsqrt; dfstp [ebp+160];"
        "fldpi; dfstp [ebp+168];"
        "dfld [ebp+16]; fldz; fcomip st(1); fstp st(0); mov eax, 0; mov edx, 1;"
        "cmovb eax, edx; mov [ebp+176], eax;");
    EXPECT_NEAR(m_block.Get<double>(64), std::sin(0.5), 1e-15);
    EXPECT_NEAR(m_block.Get<double>(72), std::cos(0.5), 1e-15);
    EXPECT_NEAR(m_block.Get<double>(80), std::cos(0.5), 1e-15);
    EXPECT_NEAR(m_block.Get<double>(88), std::sin(0.5), 1e-15);
    EXPECT_NEAR(m_block.Get<double>(96), 0.3, 1e-15);
    // Differences of small integers and 10 / 4 are exact in binary and are compared for equality.
    // Results such as 0.3 get a tolerance, since they are rounded.
    EXPECT_EQ(m_block.Get<double>(104), 7.0);
    EXPECT_EQ(m_block.Get<double>(112), 2.5);
    EXPECT_EQ(m_block.Get<double>(120), 3.0);
    EXPECT_EQ(m_block.Get<double>(128), -7.0);
    EXPECT_EQ(m_block.Get<double>(136), 7.0);
    EXPECT_NEAR(m_block.Get<double>(144), 10.0 / 3.0, 1e-15);
    EXPECT_NEAR(m_block.Get<double>(152), 0.3, 1e-15);
    EXPECT_NEAR(m_block.Get<double>(160), std::sqrt(10.0), 1e-15);
    EXPECT_NEAR(m_block.Get<double>(168), M_PI, 1e-15);
    EXPECT_EQ(m_block.Get<std::int32_t>(176), 1); // 0 < 10
}

TEST_F(AsmEncodedCodeRun, IntegerSseOperations)
{
    // The values show signedness: as unsigned numbers -2 would be greater than 2. 0x40000000 moves
    // into the sign bit when shifted left.
    m_block.Set<std::int32_t>(0, {1, -2, 3, 0x40000000});
    m_block.Set<std::int32_t>(16, {1, 2, -3, 4});
    Run("movaps xmm0, [ebp]; paddd xmm0, [ebp+16]; movaps [ebp+64], xmm0;"
        "movaps xmm1, [ebp]; pcmpgtd xmm1, [ebp+16]; movaps [ebp+80], xmm1;"
        "movaps xmm2, [ebp]; pslld xmm2, 1; movaps [ebp+96], xmm2;"
        "movaps xmm3, [ebp]; psrad xmm3, 1; movaps [ebp+112], xmm3;"
        "movd xmm4, ecx; movd [ebp+128], xmm4; movd eax, xmm4; mov [ebp+132], eax;"
        "movaps xmm5, [ebp]; shufps xmm5, xmm5, 0x1b; movaps [ebp+144], xmm5;",
        99);
    // The arithmetic right shift keeps the sign, so -2 becomes -1, and drops the low bit, so 3
    // becomes 1. The shuffle control 0x1b is 00 01 10 11 in binary, which picks source lanes 3, 2,
    // 1, 0 from the lowest lane up.
    const std::int32_t sums[] = {2, 0, 0, 0x40000004};
    const std::uint32_t greater[] = {0, 0, kTrue, kTrue};
    const std::int32_t shiftedLeft[] = {2, -4, 6, std::numeric_limits<std::int32_t>::min()};
    const std::int32_t shiftedRight[] = {0, -1, 1, 0x20000000};
    const std::int32_t reversed[] = {0x40000000, 3, -2, 1};
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(m_block.Get<std::int32_t>(64 + 4 * lane), sums[lane]) << lane;
        EXPECT_EQ(m_block.Get<std::uint32_t>(80 + 4 * lane), greater[lane]) << lane;
        EXPECT_EQ(m_block.Get<std::int32_t>(96 + 4 * lane), shiftedLeft[lane]) << lane;
        EXPECT_EQ(m_block.Get<std::int32_t>(112 + 4 * lane), shiftedRight[lane]) << lane;
        EXPECT_EQ(m_block.Get<std::int32_t>(144 + 4 * lane), reversed[lane]) << lane;
    }
    EXPECT_EQ(m_block.Get<std::int32_t>(128), 99);
    EXPECT_EQ(m_block.Get<std::int32_t>(132), 99);
}

TEST_F(AsmEncodedCodeRun, GeneralPurposeCodeWithLabelsAndSixtyFourBitForms)
{
    m_block.Set<std::int32_t>(0, {-5});
    // With ecx at 10 the loop adds 10 down to 1. It tests after the decrement, so a start of 0
    // would wrap around instead of ending at once. "jmp over" keeps control from falling into the
    // subroutine, whose ret would then take the wrong address. cdq must come before idiv, which
    // divides the 64-bit edx:eax.
    Run(
        // Sums 1 to ecx in a loop.
        "mov eax, 0; next: add eax, ecx; dec ecx; jne next; mov [ebp+16], eax;"
        // A call to code further on, which returns.
        "call twice; mov [ebp+20], eax; jmp over;"
        "twice: shl eax, 1; ret;"
        "over: mov ecx, 3; imul edx, [ebp+16], 3; sub edx, ecx; mov [ebp+24], edx;"
        "mov eax, 100; cdq; mov ecx, 7; idiv ecx; mov [ebp+28], eax; mov [ebp+32], edx;"
        // 64-bit immediates, sign extension and 64-bit arithmetic.
        "mov rax, 0x123456789abcdef0; mov [ebp+40], rax;"
        "movsxd rdx, [ebp]; mov [ebp+48], rdx;"
        "mov rcx, 1; add rcx, rax; sub rcx, 2; mov [ebp+56], rcx;"
        "xchg rax, rcx; mov [ebp+64], rax;"
        "mov rbx, rbp; add rbx, 16; mov eax, [ebx]; mov [ebp+72], eax;"
        "push rbx; pop rsi; mov [ebp+80], rsi;",
        10);
    EXPECT_EQ(m_block.Get<std::int32_t>(16), 55);
    EXPECT_EQ(m_block.Get<std::int32_t>(20), 110);
    // 55 * 3 - 3 = 162; then 100 / 7 gives 14 with remainder 2.
    EXPECT_EQ(m_block.Get<std::int32_t>(24), 162);
    EXPECT_EQ(m_block.Get<std::int32_t>(28), 14);
    EXPECT_EQ(m_block.Get<std::int32_t>(32), 2);
    EXPECT_EQ(m_block.Get<std::uint64_t>(40), 0x123456789abcdef0ull);
    EXPECT_EQ(m_block.Get<std::int64_t>(48), -5);
    // Adding 1 and subtracting 2 gives one less than the immediate, and xchg then hands that value
    // to rax.
    EXPECT_EQ(m_block.Get<std::uint64_t>(56), 0x123456789abcdeefull);
    EXPECT_EQ(m_block.Get<std::uint64_t>(64), 0x123456789abcdeefull);
    EXPECT_EQ(m_block.Get<std::int32_t>(72), 55);
    // Compares the whole pointer, so an address cut to 32 bits on its way through rbx, the stack
    // or rsi would differ if the block lies above 4 GiB.
    EXPECT_EQ(m_block.Get<std::uint64_t>(80), reinterpret_cast<std::uintptr_t>(&m_block) + 16);
}

TEST_F(AsmEncodedCodeRun, VariablesAreReachedThroughTheFrameRegister)
{
    m_block.Set<float>(0x100, {1.0f, 2.0f, 3.0f, 4.0f});
    m_block.Set<float>(0x110, {0.5f, 0.5f, 0.5f, 0.5f});
    // The product row is 0.5, 1, 1.5, 2, and the last store then replaces lane 3 with a[3], which
    // is 4. The expected 4 at 0x12C thus proves that the index was scaled by four bytes: 0x120 + 3
    // * 4.
    Run("float a, b, r[4];"
        "movaps xmm0, a; mulps xmm0, b; movaps r, xmm0; movss xmm1, a[3]; movss r[3], xmm1;",
        0,
        [](CCompiledCode& code)
        {
            // The offsets count from rbp and are multiples of 16, as the movaps and mulps operands
            // need. The lambda captures nothing, which is what lets it convert to Run's plain
            // function pointer.
            code.BindVar("a", 0x100);
            code.BindVar("b", 0x110);
            code.BindVar("r", 0x120);
        });
    EXPECT_EQ(m_block.Get<float>(0x120), 0.5f);
    EXPECT_EQ(m_block.Get<float>(0x124), 1.0f);
    EXPECT_EQ(m_block.Get<float>(0x128), 1.5f);
    EXPECT_EQ(m_block.Get<float>(0x12C), 4.0f);
}

} // namespace
