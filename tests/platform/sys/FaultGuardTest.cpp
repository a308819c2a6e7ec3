#include "platform/sys/FaultGuard.h"
#include "platform/sys/ExecutableMemory.h"
#include "support/ExecutableCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <ostream>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace platform
{
namespace
{

// Hand-written x86-64 machine code in a buffer ready to run.
const uint8_t kRet = 0xC3;

// RunGuardedBlock as a plain function of one pointer argument, for a call from inline assembly.
void RunGuardedBlockForTest(GeneratedBlockRun* run)
{
    RunGuardedBlock(*run);
}

TEST(GeneratedCodeCall, PassesSamplePositionInEcxAndDataBlockInRdx)
{
    // mov [rdx], ecx; mov [rdx+8], rdx; ret
    ExecutableMemory code = MakeExecutableCode({0x89, 0x0A, 0x48, 0x89, 0x52, 0x08, kRet});
    alignas(16) uint64_t block[2] = {~0ull, 0};
    ASSERT_TRUE(CallGuardedCode(code.Data(), block, 0x89ABCDEF));
    EXPECT_EQ(block[0], 0xFFFFFFFF89ABCDEFull); // only the low 32 bits are written
    EXPECT_EQ(block[1], reinterpret_cast<uint64_t>(block));
}

TEST(GeneratedCodeCall, DataBlockAboveFourGigabytesIsReachable)
{
    // mov [rdx], ecx; ret -- the data block lies where a 32-bit pointer cannot reach.
    ExecutableMemory code = MakeExecutableCode({0x89, 0x0A, kRet});
    void* wanted = reinterpret_cast<void*>(0x7E0000000000ull);
    void* page = mmap(wanted, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    ASSERT_GT(reinterpret_cast<uintptr_t>(page), 0xFFFFFFFFull);
    ASSERT_TRUE(CallGuardedCode(code.Data(), page, 77));
    EXPECT_EQ(*static_cast<uint32_t*>(page), 77u);
    munmap(page, 4096);
}

TEST(GeneratedCodeCall, StackIsAlignedAsForAFunction)
{
    // mov rax, rsp; and eax, 15; mov [rdx], eax; ret
    ExecutableMemory code =
        MakeExecutableCode({0x48, 0x89, 0xE0, 0x83, 0xE0, 0x0F, 0x89, 0x02, kRet});
    uint32_t block[4] = {99};
    ASSERT_TRUE(CallGuardedCode(code.Data(), block, 0));
    EXPECT_EQ(block[0], 8u); // 16-byte aligned before the call, the return address below it
}

// Calls entry (the trampoline or CallGuardedCode, which take their arguments alike) with
// marked values in rbx and rbp and reports what the two registers hold after the call.
struct MarkedRegisters
{
    uint64_t rbx;
    uint64_t rbp;
    uint64_t result;
};
constexpr uint64_t kMarkRbx = 0x1122334455667788ull;
constexpr uint64_t kMarkRbp = 0x0102030405060708ull;

MarkedRegisters CallWithMarkedRegisters(const void* entry, const void* code, void* block,
                                        void* last)
{
    uint64_t first = reinterpret_cast<uint64_t>(code);
    uint64_t second = reinterpret_cast<uint64_t>(block);
    uint64_t third = 0;
    uint64_t fourth = reinterpret_cast<uint64_t>(last);
    uint64_t target = reinterpret_cast<uint64_t>(entry);
    asm volatile("mov %%rsp, %%r12\n\t"
                 "sub $128, %%rsp\n\t" // keep clear of the red zone
                 "and $-16, %%rsp\n\t"
                 "push %%rbx\n\t"
                 "push %%rbp\n\t"
                 "movabs $0x1122334455667788, %%rbx\n\t"
                 "movabs $0x0102030405060708, %%rbp\n\t"
                 "call *%%rax\n\t"
                 "mov %%rbx, %%rdi\n\t"
                 "mov %%rbp, %%rsi\n\t"
                 "pop %%rbp\n\t"
                 "pop %%rbx\n\t"
                 "mov %%r12, %%rsp\n\t"
                 : "+D"(first), "+S"(second), "+d"(third), "+c"(fourth), "+a"(target)
                 :
                 : "r8", "r9", "r10", "r11", "r12", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3",
                   "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
                   "xmm13", "xmm14", "xmm15");
    return {first, second, target & 0xFF};
}

struct ClobberCase
{
    const char* name;
    bool throughGuard; // CallGuardedCode rather than the bare trampoline
    std::vector<uint8_t> code;
    uint64_t result; // trampoline: 1 when recovered; CallGuardedCode: 1 when the code returned
    friend void PrintTo(const ClobberCase& value, std::ostream* out) { *out << value.name; }
};

class CallerRegisters : public testing::TestWithParam<ClobberCase>
{
};

TEST_P(CallerRegisters, SurviveCodeThatClobbersThem)
{
    const ClobberCase& test = GetParam();
    ExecutableMemory code = MakeExecutableCode(test.code);
    uint32_t block[4] = {};
    uintptr_t frame = 0;
    MarkedRegisters after =
        test.throughGuard
            ? CallWithMarkedRegisters(reinterpret_cast<const void*>(&CallGuardedCode), code.Data(),
                                      block, nullptr)
            : CallWithMarkedRegisters(reinterpret_cast<const void*>(&VelmorantEnterGeneratedCode),
                                      code.Data(), block, &frame);
    EXPECT_EQ(after.rbx, kMarkRbx);
    EXPECT_EQ(after.rbp, kMarkRbp);
    EXPECT_EQ(after.result, test.result);
}

// mov ebx, 0xDEADBEEF; mov ebp, 0xDEADBEEF
#define CLOBBER_RBX_RBP 0xBB, 0xEF, 0xBE, 0xAD, 0xDE, 0xBD, 0xEF, 0xBE, 0xAD, 0xDE

INSTANTIATE_TEST_SUITE_P(
    Calls, CallerRegisters,
    testing::Values(ClobberCase{"Trampoline", false, {CLOBBER_RBX_RBP, kRet}, 0},
                    ClobberCase{"Guarded", true, {CLOBBER_RBX_RBP, kRet}, 1},
                    ClobberCase{"GuardedFault", true, {CLOBBER_RBX_RBP, 0x0F, 0x0B}, 0},
                    // ... also when the stack pointer is gone: xor esp, esp; push rax
                    ClobberCase{
                        "GuardedWreckedStack", true, {CLOBBER_RBX_RBP, 0x31, 0xE4, 0x50}, 0}),
    [](const testing::TestParamInfo<ClobberCase>& info) { return info.param.name; });

struct FaultCase
{
    const char* name;
    std::vector<uint8_t> code;
    int signal;
    int signalCode; // 0: any
    size_t faultOffset;
    friend void PrintTo(const FaultCase& value, std::ostream* out) { *out << value.name; }
};

class GuardedFault : public testing::TestWithParam<FaultCase>
{
};

TEST_P(GuardedFault, AbandonsTheCallAndReportsTheInstruction)
{
    const FaultCase& test = GetParam();
    ExecutableMemory code = MakeExecutableCode(test.code);
    uint32_t block[4] = {};
    CodeFault fault;
    EXPECT_FALSE(CallGuardedCode(code.Data(), block, 5, &fault));
    EXPECT_EQ(fault.signal, test.signal);
    if (test.signalCode != 0)
    {
        EXPECT_EQ(fault.signalCode, test.signalCode);
    }
    EXPECT_EQ(fault.instructionAddress, code.Data() + test.faultOffset);
    // The thread goes on calling code as before.
    ExecutableMemory store = MakeExecutableCode({0x89, 0x0A, kRet});
    EXPECT_TRUE(CallGuardedCode(store.Data(), block, 6));
    EXPECT_EQ(block[0], 6u);
}

// mov eax, 1
#define MOV_EAX_1 0xB8, 0x01, 0x00, 0x00, 0x00

INSTANTIATE_TEST_SUITE_P(
    Faults, GuardedFault,
    testing::Values(
        // mov eax, [0] (absolute, SIB 0x25)
        FaultCase{"ReadFromAddressZero",
                  {MOV_EAX_1, 0x8B, 0x04, 0x25, 0, 0, 0, 0, kRet},
                  SIGSEGV,
                  SEGV_MAPERR,
                  5},
        // xor ecx, ecx; mov eax, 1; cdq; idiv ecx
        FaultCase{"IntegerDivisionByZero",
                  {0x31, 0xC9, MOV_EAX_1, 0x99, 0xF7, 0xF9, kRet},
                  SIGFPE,
                  FPE_INTDIV,
                  8},
        // ud2
        FaultCase{"InvalidOpcode", {MOV_EAX_1, 0x0F, 0x0B}, SIGILL, ILL_ILLOPN, 5},
        // xor esp, esp; push rax
        FaultCase{"PushWithWreckedStackPointer", {0x31, 0xE4, 0x50}, SIGSEGV, 0, 2},
        // mov rsp, 0x10; ret
        FaultCase{"ReturnWithWreckedStackPointer",
                  {0x48, 0xC7, 0xC4, 0x10, 0, 0, 0, kRet},
                  SIGSEGV,
                  0,
                  7},
        // push rax; jmp to itself: runs the thread's stack out
        FaultCase{"StackOverflow", {0x50, 0xEB, 0xFD}, SIGSEGV, 0, 0}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(GuardedFault, BusErrorIsCaught)
{
    // A page of a file mapped beyond the file's end: reading it raises SIGBUS.
    int file = memfd_create("bus", 0);
    ASSERT_GE(file, 0);
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    ASSERT_NE(page, MAP_FAILED);
    ExecutableMemory code = MakeExecutableCode({0x8B, 0x02, kRet}); // mov eax, [rdx]
    CodeFault fault;
    EXPECT_FALSE(CallGuardedCode(code.Data(), page, 0, &fault));
    EXPECT_EQ(fault.signal, SIGBUS);
    EXPECT_EQ(fault.instructionAddress, code.Data());
    EXPECT_EQ(fault.dataAddress, page);
    munmap(page, 4096);
    close(file);
}

TEST(GuardedFault, FaultInCodeCalledFromTheCodeIsCaught)
{
    ExecutableMemory callee = MakeExecutableCode({0x0F, 0x0B}); // ud2
    // movabs rax, callee; call rax; ret
    std::vector<uint8_t> caller = {0x48, 0xB8};
    uint64_t address = reinterpret_cast<uint64_t>(callee.Data());
    for (int i = 0; i < 8; ++i)
        caller.push_back(static_cast<uint8_t>(address >> (8 * i)));
    caller.insert(caller.end(), {0xFF, 0xD0, kRet});
    ExecutableMemory code = MakeExecutableCode(caller);
    CodeFault fault;
    EXPECT_FALSE(CallGuardedCode(code.Data(), nullptr, 0, &fault));
    EXPECT_EQ(fault.signal, SIGILL);
    EXPECT_EQ(fault.instructionAddress, callee.Data());
}

TEST(GuardedFault, FaultOnAnotherThreadIsCaughtThere)
{
    ExecutableMemory wreck = MakeExecutableCode({0x31, 0xE4, 0x50}); // xor esp, esp; push rax
    bool returned = true;
    CodeFault fault;
    std::thread worker([&] { returned = CallGuardedCode(wreck.Data(), nullptr, 0, &fault); });
    worker.join();
    EXPECT_FALSE(returned);
    EXPECT_EQ(fault.signal, SIGSEGV);
    EXPECT_EQ(fault.instructionAddress, wreck.Data() + 2);
}

TEST(GuardedFault, RecoveryEmptiesTheX87StackAndKeepsTheControlWord)
{
    ScopedCodeFpuControl fpu;
    // fld1 eight times, filling the x87 stack, then ud2.
    std::vector<uint8_t> fill;
    for (int i = 0; i < 8; ++i)
        fill.insert(fill.end(), {0xD9, 0xE8});
    fill.insert(fill.end(), {0x0F, 0x0B});
    ExecutableMemory filler = MakeExecutableCode(fill);
    // fld1; fstp dword [rdx]; ret -- stores NaN when the stack is still full.
    ExecutableMemory store = MakeExecutableCode({0xD9, 0xE8, 0xD9, 0x1A, kRet});
    EXPECT_FALSE(CallGuardedCode(filler.Data(), nullptr, 0));
    EXPECT_EQ(GetFpuControlWord(), ScopedCodeFpuControl::kCodeControlWord);
    float value = 0;
    ASSERT_TRUE(CallGuardedCode(store.Data(), &value, 0));
    EXPECT_EQ(value, 1.0f);
}

struct ControlWordCase
{
    const char* name;
    uint16_t host;
    friend void PrintTo(const ControlWordCase& value, std::ostream* out) { *out << value.name; }
};

class CodeFpuControl : public testing::TestWithParam<ControlWordCase>
{
};

TEST_P(CodeFpuControl, SetsDoublePrecisionForTheBlockAndRestoresTheHostWord)
{
    uint16_t original = GetFpuControlWord();
    SetFpuControlWord(GetParam().host);
    ExecutableMemory code = MakeExecutableCode({0xD9, 0x3A, kRet}); // fnstcw [rdx]
    uint16_t seen[2] = {};
    {
        ScopedCodeFpuControl fpu;
        ASSERT_TRUE(CallGuardedCode(code.Data(), &seen[0], 0));
        ASSERT_TRUE(CallGuardedCode(code.Data(), &seen[1], 1));
    }
    uint16_t after = GetFpuControlWord();
    SetFpuControlWord(original);
    EXPECT_EQ(seen[0], 0x027F);
    EXPECT_EQ(seen[1], 0x027F);
    EXPECT_EQ(after, GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(HostWords, CodeFpuControl,
                         testing::Values(ControlWordCase{"LinuxDefault", 0x037F},
                                         ControlWordCase{"SinglePrecision", 0x007F},
                                         ControlWordCase{"TruncatingUnmasked", 0x0C72}),
                         [](const testing::TestParamInfo<ControlWordCase>& info)
                         { return info.param.name; });

TEST(FaultGuard, CallInstallsTheHandlers)
{
    ExecutableMemory code = MakeExecutableCode({kRet});
    ASSERT_TRUE(CallGuardedCode(code.Data(), nullptr, 0));
    EXPECT_TRUE(IsFaultGuardInstalled());
    EXPECT_TRUE(InstallFaultGuard()); // again: nothing changes
    EXPECT_TRUE(IsFaultGuardInstalled());
}

// The chaining tests replace process-wide handlers and fault outside generated code, so each
// runs in a child process of its own (a death test), leaving this process as it was.
void ExitWith42(int)
{
    _exit(42);
}
void ExitWith43(int, siginfo_t* info, void*)
{
    _exit(info && info->si_code > 0 ? 43 : 44);
}

void SetHandler(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void SetInfoHandler(int signal, void (*handler)(int, siginfo_t*, void*))
{
    struct sigaction action = {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void InstallOrExit()
{
    if (!InstallFaultGuard() || !IsFaultGuardInstalled())
        _exit(99);
}

void ReadInaccessiblePage()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    static_cast<void>(*static_cast<volatile int*>(page));
}

void DivideByZero()
{
    asm volatile("xor %%ecx, %%ecx\n\tmov $1, %%eax\n\tcdq\n\tidiv %%ecx" ::
                     : "eax", "ecx", "edx", "cc");
}

class FaultGuardChaining : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FaultGuardChaining, FaultOutsideCodeReachesThePreviousInfoHandler)
{
    EXPECT_EXIT(
        {
            SetInfoHandler(SIGSEGV, ExitWith43);
            InstallOrExit();
            ReadInaccessiblePage();
            _exit(0);
        },
        testing::ExitedWithCode(43), "");
}

TEST_F(FaultGuardChaining, FaultOutsideCodeReachesThePreviousPlainHandler)
{
    EXPECT_EXIT(
        {
            SetHandler(SIGILL, ExitWith42);
            InstallOrExit();
            asm volatile("ud2");
            _exit(0);
        },
        testing::ExitedWithCode(42), "");
}

TEST_F(FaultGuardChaining, FaultOutsideCodeWithDefaultHandlerTerminates)
{
    EXPECT_EXIT(
        {
            SetHandler(SIGFPE, SIG_DFL);
            InstallOrExit();
            DivideByZero();
            _exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

TEST_F(FaultGuardChaining, SentSignalReachesThePreviousHandler)
{
    EXPECT_EXIT(
        {
            SetInfoHandler(SIGBUS, ExitWith43);
            InstallOrExit();
            raise(SIGBUS);
            _exit(0);
        },
        testing::ExitedWithCode(44), "");
}

TEST_F(FaultGuardChaining, ReplacedHandlerIsChainedWhenTheGuardIsInstalledAgain)
{
    EXPECT_EXIT(
        {
            InstallOrExit();
            // A script interpreter starting later puts its own handler on top of ours.
            SetHandler(SIGSEGV, ExitWith42);
            if (IsFaultGuardInstalled())
                _exit(98);
            InstallOrExit();
            // Faults inside code are still ours...
            ExecutableMemory code = MakeExecutableCode({0x8B, 0x04, 0x25, 0, 0, 0, 0, kRet});
            if (CallGuardedCode(code.Data(), nullptr, 0))
                _exit(97);
            // ... and the others go to the interpreter's handler.
            ReadInaccessiblePage();
            _exit(0);
        },
        testing::ExitedWithCode(42), "");
}

// A block of frames run by RunGuardedBlock over a small data block, with one output channel.
struct BlockFixture
{
    explicit BlockFixture(const std::vector<uint8_t>& bytes) : code(MakeExecutableCode(bytes))
    {
        run.code = code.Data();
        run.dataBlock = block;
        write = {&block[2], output.data()};
        run.writes = &write;
        run.writeCount = 1;
    }
    void Frames(int64_t first, int64_t end)
    {
        run.frame = first;
        run.callFrom = first;
        run.frameEnd = end;
    }

    ExecutableMemory code;
    alignas(16) float block[4] = {};
    std::vector<float> output = std::vector<float>(8, -1.0f);
    FrameWrite write{};
    GeneratedBlockRun run;
};

// cvtsi2ss xmm0, ecx; movss [rdx+8], xmm0; ret -- the sample position becomes the output.
const std::vector<uint8_t> kSamplePositionOut = {0xF3, 0x0F, 0x2A, 0xC1, 0xF3,
                                                 0x0F, 0x11, 0x42, 0x08, kRet};

TEST(GeneratedBlock, RunsTheCodeOncePerFrameAndWritesEachFrame)
{
    BlockFixture fixture(kSamplePositionOut);
    fixture.run.samplePosition = 10;
    fixture.Frames(2, 6);
    EXPECT_EQ(RunGuardedBlock(fixture.run), BlockRunResult::kDone);
    EXPECT_EQ(fixture.output, (std::vector<float>{-1, -1, 10, 11, 12, 13, -1, -1}));
    EXPECT_EQ(fixture.run.frame, 6);
    EXPECT_EQ(fixture.run.samplePosition, 14);
    // Adding: each frame gets the value added to what the buffer held.
    fixture.run.accumulate = 1;
    fixture.Frames(2, 4);
    EXPECT_EQ(RunGuardedBlock(fixture.run), BlockRunResult::kDone);
    EXPECT_EQ(fixture.output, (std::vector<float>{-1, -1, 24, 26, 12, 13, -1, -1}));
}

TEST(GeneratedBlock, FramesBelowCallFromAreWrittenWithoutACall)
{
    BlockFixture fixture(kSamplePositionOut);
    fixture.Frames(0, 4);
    fixture.run.callFrom = 2;
    fixture.block[2] = 7.0f;
    EXPECT_EQ(RunGuardedBlock(fixture.run), BlockRunResult::kDone);
    EXPECT_EQ(fixture.output, (std::vector<float>{7, 7, 2, 3, -1, -1, -1, -1}));
}

TEST(GeneratedBlock, FaultStopsAtTheFrameWhoseCallFaulted)
{
    // cmp ecx, 3; jne +7; mov eax, [0]; (the sample position out as above)
    std::vector<uint8_t> bytes = {0x83, 0xF9, 0x03, 0x75, 0x07, 0x8B, 0x04, 0x25, 0, 0, 0, 0};
    bytes.insert(bytes.end(), kSamplePositionOut.begin(), kSamplePositionOut.end());
    BlockFixture fixture(bytes);
    fixture.Frames(1, 7);
    CodeFault fault;
    EXPECT_EQ(RunGuardedBlock(fixture.run, &fault), BlockRunResult::kFaulted);
    EXPECT_EQ(fixture.run.frame, 4);
    EXPECT_EQ(fixture.run.samplePosition, 3);
    EXPECT_EQ(fault.signal, SIGSEGV);
    EXPECT_EQ(fault.instructionAddress, fixture.code.Data() + 5);
    EXPECT_EQ(fixture.output, (std::vector<float>{-1, 0, 1, 2, -1, -1, -1, -1}));
    // Going on after the faulted call: the faulted frame keeps what the code left.
    fixture.run.callFrom = fixture.run.frame + 1;
    EXPECT_EQ(RunGuardedBlock(fixture.run, &fault), BlockRunResult::kDone);
    EXPECT_EQ(fixture.output, (std::vector<float>{-1, 0, 1, 2, 2, 4, 5, -1}));
}

TEST(GeneratedBlock, CallerKeepsItsCalleeSavedRegisters)
{
    // The code clobbers rbx and rbp (the only callee-saved registers the assembler names);
    // the loop itself works in r12 to r15, which the caller gets back too.
    BlockFixture fixture({CLOBBER_RBX_RBP, kRet});
    fixture.Frames(0, 3);
    uint64_t first = reinterpret_cast<uint64_t>(&fixture.run);
    uint64_t second = 0;
    uint64_t target = reinterpret_cast<uint64_t>(&RunGuardedBlockForTest);
    asm volatile("mov %%rsp, %%rbx\n\t"
                 "sub $128, %%rsp\n\t" // keep clear of the red zone
                 "and $-16, %%rsp\n\t"
                 "movabs $0x1212121212121212, %%r12\n\t"
                 "movabs $0x1515151515151515, %%r15\n\t"
                 "call *%%rax\n\t"
                 "mov %%r12, %%rdi\n\t"
                 "mov %%r15, %%rsi\n\t"
                 "mov %%rbx, %%rsp\n\t"
                 : "+D"(first), "+S"(second), "+a"(target)
                 :
                 : "rbx", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r15", "memory", "cc",
                   "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                   "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    EXPECT_EQ(first, 0x1212121212121212ull);
    EXPECT_EQ(second, 0x1515151515151515ull);
    EXPECT_EQ(fixture.run.frame, 3);
}

TEST(GeneratedBlock, PlayingAdvancesTheFrameAndPlaybackPositionsEachFrame)
{
    BlockFixture fixture({kRet});
    alignas(8) double position = 1.0;
    float positionFloat = 0.0f;
    float lane = 0.0f;
    fixture.run.playing = 1;
    fixture.run.framePosition = 100;
    fixture.run.framePositionLane = &lane;
    fixture.run.position = &position;
    fixture.run.positionFloat = &positionFloat;
    fixture.run.positionStep = 0.125;
    fixture.run.positionLow = 1.0;
    fixture.run.positionHigh = 1.5;
    fixture.Frames(0, 8);
    // The frame that takes the position past 1.5 is the last one run.
    EXPECT_EQ(RunGuardedBlock(fixture.run), BlockRunResult::kLeftPosition);
    EXPECT_EQ(fixture.run.frame, 5);
    EXPECT_EQ(position, 1.625);
    EXPECT_EQ(positionFloat, 1.625f);
    EXPECT_EQ(fixture.run.framePosition, 105);
    EXPECT_EQ(lane, 105.0f);
    // A NaN position leaves every range.
    position = std::nan("");
    fixture.run.positionHigh = INFINITY;
    EXPECT_EQ(RunGuardedBlock(fixture.run), BlockRunResult::kLeftPosition);
    EXPECT_EQ(fixture.run.frame, 6);
}

} // namespace
} // namespace platform
