/*
 * Runs small hand-assembled x86-64 byte sequences through CallGeneratedCode and checks what
 * remains after they succeed, crash or never end. The outcome shows in three places: the data
 * block the code writes to, the shared fault record, and the log. Fault lines may be queued
 * instead of logged at once, so the fixture routes the log into m_lines, and Lines() writes the
 * queue out before handing them over. A recorded fault can also make later calls be skipped,
 * depending on the run mode, so a test that calls again first clears the record or picks another
 * mode.
 */
#include "asm/CodeGuard.h"

#include "platform/AudioThread.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sys/CodeWatchdog.h"
#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"
#include "support/ExecutableCode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// movabs rax, callee; call rax; ret
std::vector<uint8_t> CallOf(const platform::ExecutableMemory& callee)
{
    // The callee's absolute address is baked into the code, so the callee must stay alive and in
    // place for as long as the caller can run. The result is 13 bytes: 2 of opcode, 8 of address,
    // 3 for the call and return.
    std::vector<uint8_t> bytes = {0x48, 0xB8};
    uint64_t address = reinterpret_cast<uint64_t>(callee.Data());
    // The immediate operand is little-endian, so the lowest address byte goes first.
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), {0xFF, 0xD0, 0xC3});
    return bytes;
}

int32_t SizeOf(const platform::ExecutableMemory& code)
{
    return static_cast<int32_t>(code.Size());
}

std::string DebuggerLine(const void* address)
{
    // The cast gives %llX the exact type it needs, as uintptr_t may be a different integer type of
    // the same width.
    return platform::Format("Assembler Exception at 0x%016llX",
                            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
}

// Frame and store as generated code has them: push rbp; mov rbp, rdx; ...; pop rbp; ret
const std::vector<uint8_t> kStoreSamplePosition = {0x55, 0x48, 0x89, 0xD5, 0x89,
                                                   0x4D, 0x00, 0x5D, 0xC3}; // mov [rbp], ecx

class CodeGuard : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetProcessState();
        ClearGeneratedCodeFault();
        // Lines an earlier test left queued go to the sink of their time.
        WriteGeneratedCodeFaultLines();
        // The sink captures this, so it must be taken out again before the fixture is destroyed.
        m_previousSink =
            platform::SetLogSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    void TearDown() override
    {
        // Flushing comes before the sink is put back, so that lines this test left queued end in
        // m_lines and not in the previous sink.
        WriteGeneratedCodeFaultLines();
        platform::SetLogSink(m_previousSink);
        ClearGeneratedCodeFault();
        platform::ResetProcessState();
    }

    // The log lines so far, the queued fault lines written first.
    const std::vector<std::string>& Lines()
    {
        // After this call m_lines is complete, which is why tests call Lines() first and then
        // index m_lines. Reading m_lines without it shows just what was logged directly.
        WriteGeneratedCodeFaultLines();
        return m_lines;
    }

    std::vector<std::string> m_lines;
    platform::LogSink m_previousSink;
};

TEST_F(CodeGuard, RecordStartsClear)
{
    GeneratedCodeFault* record = GetGeneratedCodeFault();
    EXPECT_EQ(record->code.load(), nullptr);
    EXPECT_EQ(record->codeSize.load(), 0u);
    EXPECT_EQ(record->faultAddress.load(), nullptr);
}

TEST_F(CodeGuard, CodeComputesIntoTheDataBlock)
{
    // push rbp; mov rbp, rdx; movaps xmm0, [rbp+16]; addps xmm0, [rbp+32];
    // movaps [rbp+48], xmm0; mov [rbp], ecx; pop rbp; ret
    platform::ExecutableMemory code =
        MakeExecutableCode({0x55, 0x48, 0x89, 0xD5, 0x0F, 0x28, 0x45, 0x10, 0x0F, 0x58, 0x45,
                            0x20, 0x0F, 0x29, 0x45, 0x30, 0x89, 0x4D, 0x00, 0x5D, 0xC3});
    // The alignment is required: movaps faults on an address that is not a multiple of 16. The
    // rows at bytes 16 and 32 are block[4..7] and block[8..11], and the sum goes to byte 48,
    // block[12..15], for example 1 + 10 = 11 in block[12].
    alignas(16) float block[16] = {0, 0, 0, 0, 1, 2, 3, 4, 10, 20, 30, 40};
    CallGeneratedCode(code.Data(), SizeOf(code), block, 321);
    uint32_t position;
    // The code stores the position from ecx as an integer into a float slot, so its bits are
    // copied out rather than converted.
    std::memcpy(&position, &block[0], sizeof(position));
    EXPECT_EQ(position, 321u);
    EXPECT_EQ(block[12], 11.0f);
    EXPECT_EQ(block[13], 22.0f);
    EXPECT_EQ(block[14], 33.0f);
    EXPECT_EQ(block[15], 44.0f);
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CodeGuard, NullCodeIsNotCalled)
{
    uint32_t block[4] = {};
    CallGeneratedCode(nullptr, 100, block, 1);
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
}

struct FaultCase
{
    const char* name;
    std::vector<uint8_t> code;
    // Bytes from the start of the code to the instruction that faults, which is the address the
    // record must hold.
    size_t faultOffset;
    // Lets the test framework print a case by its name instead of dumping the bytes of the struct.
    friend void PrintTo(const FaultCase& value, std::ostream* out) { *out << value.name; }
};

class CodeGuardFault : public CodeGuard, public testing::WithParamInterface<FaultCase>
{
};

TEST_P(CodeGuardFault, IsRecordedWithTheDebuggerLine)
{
    const FaultCase& test = GetParam();
    platform::ExecutableMemory code = MakeExecutableCode(test.code);
    uint32_t block[4] = {};
    // The size is deliberately far larger than the code: the record must repeat the size as
    // passed, not measure the buffer.
    CallGeneratedCode(code.Data(), 500000, block, 3);
    GeneratedCodeFault* record = GetGeneratedCodeFault();
    EXPECT_EQ(record->code.load(), code.Data());
    EXPECT_EQ(record->codeSize.load(), 500000u);
    const void* address = code.Data() + test.faultOffset;
    EXPECT_EQ(record->faultAddress.load(), address);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(m_lines[0], DebuggerLine(address));
}

// Each offset is the summed length of the instructions before the faulting one. In the division
// case these are 2 + 5 + 1 = 8 bytes. With the wrecked stack pointer the 7-byte mov succeeds and
// the ret at offset 7 faults, as it reads its return address from 0x10; the handling must
// therefore work without a usable stack in the faulting code. Code that ends in its fault needs no
// ret, and the pushed rbp is never popped.
INSTANTIATE_TEST_SUITE_P(
    Faults, CodeGuardFault,
    testing::Values(
        // push rbp; mov rbp, rdx; mov eax, [0]
        FaultCase{"ReadFromAddressZero", {0x55, 0x48, 0x89, 0xD5, 0x8B, 0x04, 0x25, 0, 0, 0, 0}, 4},
        // xor ecx, ecx; mov eax, 1; cdq; idiv ecx
        FaultCase{
            "IntegerDivisionByZero", {0x31, 0xC9, 0xB8, 0x01, 0, 0, 0, 0x99, 0xF7, 0xF9, 0xC3}, 8},
        // push rbp; ud2
        FaultCase{"InvalidOpcode", {0x55, 0x0F, 0x0B}, 1},
        // mov rsp, 0x10; ret
        FaultCase{"WreckedStackPointer", {0x48, 0xC7, 0xC4, 0x10, 0, 0, 0, 0xC3}, 7}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The debugger line of a fault off an audio thread is written at once; on an audio thread it
// waits for the watchdog's thread (here: the next write of the queued lines).
TEST_F(CodeGuard, DebuggerLineIsWrittenAtOnceOffAnAudioThread)
{
    platform::ExecutableMemory faulty = MakeExecutableCode({0x0F, 0x0B});
    uint32_t block[4] = {};
    for (bool audioThread : {false, true})
    {
        SCOPED_TRACE(audioThread ? "audio thread" : "other thread");
        // Without this the second round would not run at all, because the fault of the first round
        // makes the next call be skipped.
        ClearGeneratedCodeFault();
        m_lines.clear();
        {
            // The optional lets one loop body run with and without the scope. It ends with the
            // inner block, so the checks below already run off the audio thread.
            std::optional<platform::AudioThreadScope> audio;
            if (audioThread)
                audio.emplace();
            EXPECT_FALSE(CallGeneratedCode(faulty.Data(), SizeOf(faulty), block, 0));
        }
        // Reads m_lines directly, since Lines() would flush the queue and hide the difference.
        // After the flush both rounds have exactly one line, so the immediate write does not leave
        // a second copy queued.
        EXPECT_EQ(m_lines.size(), audioThread ? 0u : 1u);
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(m_lines[0], DebuggerLine(faulty.Data()));
    }
}

TEST_F(CodeGuard, DebuggerLineHasSixteenUpperCaseDigits)
{
    platform::CodeFault fault;
    fault.instructionAddress = reinterpret_cast<const void*>(0x7f3a00beefull);
    // Reports a made-up address without running any code. Its ten digits are padded with six
    // zeros, and the expected text is spelled out so that the format is checked independently of
    // DebuggerLine.
    EXPECT_EQ(ReportGeneratedCodeFault(nullptr, 0, fault), 1);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(m_lines[0], "Assembler Exception at 0x0000007F3A00BEEF");
}

// Relies on the run mode that SetUp leaves in place; no mode is set here.
TEST_F(CodeGuard, RunModeZeroSkipsEveryCallUntilTheRecordIsCleared)
{
    platform::ExecutableMemory faulty = MakeExecutableCode({0x0F, 0x0B});
    platform::ExecutableMemory store = MakeExecutableCode(kStoreSamplePosition);
    uint32_t block[4] = {};
    CallGeneratedCode(faulty.Data(), SizeOf(faulty), block, 0);
    ASSERT_EQ(GetGeneratedCodeFault()->faultAddress.load(), faulty.Data());

    // This code would store 7 into block[0], so the 0 that remains proves it did not run.
    CallGeneratedCode(store.Data(), SizeOf(store), block, 7);
    EXPECT_EQ(block[0], 0u);
    CallGeneratedCode(faulty.Data(), SizeOf(faulty), block, 0);
    EXPECT_EQ(Lines().size(), 1u); // skipped: no second fault

    ClearGeneratedCodeFault();
    EXPECT_EQ(GetGeneratedCodeFault()->code.load(), nullptr);
    EXPECT_EQ(GetGeneratedCodeFault()->codeSize.load(), 0u);
    CallGeneratedCode(store.Data(), SizeOf(store), block, 7);
    EXPECT_EQ(block[0], 7u);
}

class CodeGuardRunMode : public CodeGuard, public testing::WithParamInterface<int>
{
};

// In these modes a recorded fault does not block later calls: the store still writes its 9, and
// the second faulty call runs again and adds a second line.
TEST_P(CodeGuardRunMode, FaultIsCaughtAndCallsGoOn)
{
    SetRunMode(GetParam());
    platform::ExecutableMemory faulty = MakeExecutableCode({0x8B, 0x04, 0x25, 0, 0, 0, 0, 0xC3});
    platform::ExecutableMemory store = MakeExecutableCode(kStoreSamplePosition);
    uint32_t block[4] = {};
    CallGeneratedCode(faulty.Data(), SizeOf(faulty), block, 0);
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), faulty.Data());
    CallGeneratedCode(store.Data(), SizeOf(store), block, 9);
    EXPECT_EQ(block[0], 9u);
    CallGeneratedCode(faulty.Data(), SizeOf(faulty), block, 0);
    EXPECT_EQ(Lines().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(ExportedRunModes, CodeGuardRunMode, testing::Values(1, 2, 3));

TEST_F(CodeGuard, SecondFaultOverwritesTheFirst)
{
    // A mode that goes on after a fault is needed here, or the second call would be skipped and
    // the first record would stay.
    SetRunMode(2);
    platform::ExecutableMemory first = MakeExecutableCode({0x0F, 0x0B});
    platform::ExecutableMemory second = MakeExecutableCode({0x90, 0x90, 0x0F, 0x0B});
    // The null block is fine because neither sequence touches it. The made-up sizes 10 and 20 tell
    // the two calls apart in the record.
    CallGeneratedCode(first.Data(), 10, nullptr, 0);
    CallGeneratedCode(second.Data(), 20, nullptr, 0);
    GeneratedCodeFault* record = GetGeneratedCodeFault();
    EXPECT_EQ(record->code.load(), second.Data());
    EXPECT_EQ(record->codeSize.load(), 20u);
    // Two one-byte nops come before the faulting instruction, hence the offset of 2.
    EXPECT_EQ(record->faultAddress.load(), second.Data() + 2);
}

TEST_F(CodeGuard, FaultOutsideTheCalledBufferIsRecordedToo)
{
    platform::ExecutableMemory callee = MakeExecutableCode({0x0F, 0x0B});
    std::vector<uint8_t> bytes = CallOf(callee);
    platform::ExecutableMemory caller = MakeExecutableCode(bytes);
    CallGeneratedCode(caller.Data(), SizeOf(caller), nullptr, 0);
    GeneratedCodeFault* record = GetGeneratedCodeFault();
    // The record names the buffer that was called, while the fault address lies in the callee.
    // Readers of the record must not assume that the address falls within code and codeSize.
    EXPECT_EQ(record->code.load(), caller.Data());
    EXPECT_EQ(record->codeSize.load(), bytes.size());
    EXPECT_EQ(record->faultAddress.load(), callee.Data());
}

TEST_F(CodeGuard, FaultLinesWaitForTheWriterOneLinePerFault)
{
    platform::CodeFault fault;
    for (uintptr_t address : {0x10u, 0x20u})
    {
        fault.instructionAddress = reinterpret_cast<const void*>(address);
        ReportGeneratedCodeFault(nullptr, 0, fault);
    }
    // Reporting writes nothing itself: it may run on an audio thread.
    EXPECT_TRUE(m_lines.empty());
    EXPECT_EQ(Lines(), (std::vector<std::string>{DebuggerLine(reinterpret_cast<void*>(0x10)),
                                                 DebuggerLine(reinterpret_cast<void*>(0x20))}));
    EXPECT_EQ(Lines().size(), 2u); // written once
}

TEST_F(CodeGuard, FaultsBeyondTheQueueAreCountedInOneLine)
{
    platform::CodeFault fault;
    for (uintptr_t address = 1; address <= 20; ++address)
    {
        fault.instructionAddress = reinterpret_cast<const void*>(address);
        ReportGeneratedCodeFault(nullptr, 0, fault);
    }
    // Of 20 faults the newest 16 keep their own line and the oldest 4 are only counted. The count
    // comes first, so lines[i] belongs to address i + 4, from 5 at index 1 to 20 at index 16.
    const std::vector<std::string>& lines = Lines();
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "4 more assembler exceptions");
    EXPECT_EQ(lines[1], DebuggerLine(reinterpret_cast<void*>(5)));
    EXPECT_EQ(lines[16], DebuggerLine(reinterpret_cast<void*>(20)));
}

// The watchdog with a short time limit for the test's lifetime.
class CodeGuardWatchdog : public CodeGuard
{
protected:
    void SetUp() override
    {
        CodeGuard::SetUp();
        m_savedLimit = platform::CodeWatchdog::Get().GetTimeLimit();
        platform::CodeWatchdog::Get().SetTimeLimit(std::chrono::milliseconds(40));
        // The watch starts after the short limit is set and ends in TearDown before the old limit
        // returns, so it exists only while the short limit applies.
        m_watch.emplace();
    }
    void TearDown() override
    {
        m_watch.reset();
        platform::CodeWatchdog::Get().SetTimeLimit(m_savedLimit);
        CodeGuard::TearDown();
    }

    std::chrono::milliseconds m_savedLimit{};
    // Optional so that SetUp and TearDown, not the fixture's constructor and destructor, decide
    // when the watch begins and ends.
    std::optional<GeneratedCodeWatch> m_watch;
};

TEST_F(CodeGuardWatchdog, EndlessLoopIsStoppedAsAFault)
{
    SetRunMode(2);
    // mov dword [rdx], 1; jmp $
    platform::ExecutableMemory loop = MakeExecutableCode({0xC7, 0x02, 1, 0, 0, 0, 0xEB, 0xFE});
    uint32_t block[4] = {};
    // The call returns only because the watchdog ends the loop. The stored 1 shows that the code
    // really started, and the reported address is exact because the 2-byte jump at offset 6
    // targets itself, so execution stays on that one instruction.
    EXPECT_FALSE(CallGeneratedCode(loop.Data(), SizeOf(loop), block, 0));
    EXPECT_EQ(block[0], 1u);
    GeneratedCodeFault* record = GetGeneratedCodeFault();
    EXPECT_EQ(record->code.load(), loop.Data());
    EXPECT_EQ(record->faultAddress.load(), loop.Data() + 6);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(m_lines[0], DebuggerLine(loop.Data() + 6));
}

TEST_F(CodeGuardWatchdog, CodeOutsideTheCalledBufferIsNotInterrupted)
{
    // The time is spent in the callee, which is outside the buffer given to CallGeneratedCode, so
    // passing the limit must not stop it. The call goes through rax, which leaves the block
    // address in rdx for the callee's final store.
    SetRunMode(2);
    // A callee that counts ecx down from 2^29 (well past the limit), then returns 7 in [rdx].
    platform::ExecutableMemory callee = MakeExecutableCode(
        {0xB9, 0, 0, 0, 0x20, 0xFF, 0xC9, 0x75, 0xFC, 0xC7, 0x02, 7, 0, 0, 0, 0xC3});
    std::vector<uint8_t> bytes = CallOf(callee);
    platform::ExecutableMemory caller = MakeExecutableCode(bytes);
    uint32_t block[4] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CallGeneratedCode(caller.Data(), SizeOf(caller), block, 0));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(block[0], 7u);
    EXPECT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    EXPECT_TRUE(Lines().empty());
    // Meaningful only when the callee ran past the limit.
    EXPECT_GT(took, std::chrono::milliseconds(40));
}

TEST_F(CodeGuardWatchdog, StopSignalFromElsewhereIsLeftAlone)
{
    // No stop was asked for: the handler chains to the default action, which ignores it.
    ASSERT_EQ(raise(platform::kCodeStopSignal), 0);
    // A normal call afterwards shows that the stray signal left nothing behind that would stop or
    // skip it.
    platform::ExecutableMemory store = MakeExecutableCode(kStoreSamplePosition);
    uint32_t block[4] = {};
    EXPECT_TRUE(CallGeneratedCode(store.Data(), SizeOf(store), block, 5));
    EXPECT_EQ(block[0], 5u);
}

} // namespace
