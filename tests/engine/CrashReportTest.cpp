/*
 * Follows a fault in generated code from its record to the engine's crash message. A test either
 * runs code that faults or records an invented fault address, then calls ReportStreamCodeCrash and
 * reads the text back with GetCrashMessage. The fault record lives outside the engine, so the
 * fixture clears it before and after a test, and a recorded fault can wait there until a poll is
 * able to report it. The last case reaches the same report through the schematic window's timer
 * instead of a direct call.
 */
#include "FakeGraphSeam.h"

#include "asm/CodeGuard.h"
#include "asm/Disassembler.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "platform/ProcessState.h"
#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "support/ExecutableCode.h"
#include "support/OtherThreadLock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

const std::string kTitle = "Stream assmembler code caused a crash\r\n";

// push rbp; mov rbp, rdx; xor eax, eax; movaps xmm0, [rax]; pop rbp; ret: the load faults.
const std::vector<uint8_t> kReadsAddressZero = {0x55, 0x48, 0x89, 0xD5, 0x31, 0xC0,
                                                0x0F, 0x28, 0x00, 0x5D, 0xC3};
// The instructions before the load take 1 + 3 + 2 bytes (55, 48 89 D5, 31 C0), so movaps starts at
// offset 6 of the 11 bytes. Change this together with the byte list.
constexpr int32_t kLoadOffset = 6;

// Records a fault without running the code. The address may lie outside the block, which lets
// tests reach cases a real fault would not easily produce.
void RecordFaultAt(const platform::ExecutableMemory& code, const void* faultAddress)
{
    platform::CodeFault fault;
    fault.instructionAddress = faultAddress;
    ReportGeneratedCodeFault(code.Data(), static_cast<uint32_t>(code.Size()), fault);
}

class CrashReport : public ::testing::Test
{
protected:
    CrashReport()
    {
        platform::ResetProcessState();
        ClearGeneratedCodeFault();
        m_engine = std::make_unique<CSynth>(m_clock, std::make_unique<platform::ManualTimer>());
    }
    ~CrashReport() override
    {
        // The engine is destroyed here, before the process state is reset, and while the seam and
        // clock it was built with still exist.
        m_engine.reset();
        WriteGeneratedCodeFaultLines();
        ClearGeneratedCodeFault();
        platform::ResetProcessState();
    }

    // The seam comes first so that it is installed before the constructor body builds the engine,
    // and removed only after the engine has gone.
    FakeGraphSeam m_seam;
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    std::unique_ptr<CSynth> m_engine;
};

TEST_F(CrashReport, ListsTheCodeBeforeTheFaultAndFromItOn)
{
    platform::ExecutableMemory code = MakeExecutableCode(kReadsAddressZero);
    alignas(16) float block[4] = {};
    // The load from address zero makes the call return false instead of ending the process, and
    // leaves the fault record that the next call reports.
    ASSERT_FALSE(CallGeneratedCode(code.Data(), static_cast<int32_t>(code.Size()), block, 0));
    m_engine->ReportStreamCodeCrash();
    // The expected text is the title, the 6 bytes before the fault, the mark, then the remaining
    // 11 - 6 = 5 bytes starting with the faulting instruction.
    const std::string expected =
        kTitle + ListMachineCode(code.Data(), kLoadOffset, 0, 400) + ">>>  " +
        ListMachineCode(code.Data() + kLoadOffset, static_cast<int32_t>(code.Size()) - kLoadOffset,
                        0, 60);
    EXPECT_EQ(m_engine->GetCrashMessage(), expected);
    // The mark is five characters long, so mark + 5 is where the second listing begins. This
    // catches a wrong kLoadOffset, which would otherwise shift both sides of the comparison above.
    const size_t mark = expected.find(">>>  ");
    EXPECT_EQ(expected.compare(mark + 5, 6, "movaps"), 0) << expected;
}

TEST_F(CrashReport, ShowsTheTitleAloneWhereNoCodeCanBeListed)
{
    platform::ExecutableMemory code = MakeExecutableCode(kReadsAddressZero);
    const int outside = 0;
    struct Case
    {
        const char* name;
        const void* faultAddress;
        bool freeCode;
    } cases[] = {
        {"fault outside the code", &outside, false},
        {"fault one past the end", code.Data() + code.Size(), false},
        // The code was rebuilt before the GUI thread looked: its pages are gone.
        {"code freed", code.Data() + kLoadOffset, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // An engine keeps its first crash message, so a row needs a new one; otherwise the text
        // from an earlier row would satisfy the check.
        m_engine = std::make_unique<CSynth>(m_clock, std::make_unique<platform::ManualTimer>());
        platform::ExecutableMemory freed = MakeExecutableCode(kReadsAddressZero);
        if (test.freeCode)
        {
            // The address has to point into the block that is about to be released, so this case
            // records against freed and not against code. The release must follow the recording,
            // because Data and Size are read for it.
            platform::CodeFault fault;
            fault.instructionAddress = freed.Data() + kLoadOffset;
            ReportGeneratedCodeFault(freed.Data(), static_cast<uint32_t>(freed.Size()), fault);
            freed.Release();
        }
        else
            RecordFaultAt(code, test.faultAddress);
        m_engine->ReportStreamCodeCrash();
        EXPECT_EQ(m_engine->GetCrashMessage(), kTitle);
        ClearGeneratedCodeFault();
    }
}

// With the fault at offset 0 there is nothing to list before it: the mark follows the title
// directly and the second listing covers the whole 11 bytes.
TEST_F(CrashReport, FaultAtTheFirstByteListsOnlyFromIt)
{
    platform::ExecutableMemory code = MakeExecutableCode(kReadsAddressZero);
    RecordFaultAt(code, code.Data());
    m_engine->ReportStreamCodeCrash();
    EXPECT_EQ(m_engine->GetCrashMessage(),
              kTitle + ">>>  " +
                  ListMachineCode(code.Data(), static_cast<int32_t>(code.Size()), 0, 60));
}

TEST_F(CrashReport, NothingWithoutAFaultAndTheFirstReportStands)
{
    m_engine->ReportStreamCodeCrash();
    EXPECT_EQ(m_engine->GetCrashMessage(), "");
    platform::ExecutableMemory code = MakeExecutableCode(kReadsAddressZero);
    RecordFaultAt(code, code.Data() + kLoadOffset);
    m_engine->ReportStreamCodeCrash();
    const std::string first = m_engine->GetCrashMessage();
    // A fault at the first byte would give a different text, without a listing before the mark, so
    // an unchanged message shows that the second report was dropped.
    RecordFaultAt(code, code.Data());
    m_engine->ReportStreamCodeCrash();
    EXPECT_EQ(m_engine->GetCrashMessage(), first);
}

// The poll neither waits for the audio mutex nor keeps a block waiting: while another thread
// holds it the report waits for the next poll.
TEST_F(CrashReport, APollWhileTheAudioMutexIsBusyReportsAtTheNext)
{
    platform::ExecutableMemory code = MakeExecutableCode(kReadsAddressZero);
    RecordFaultAt(code, code.Data());
    {
        // The lock is held only for this inner block. The report after it finds the mutex free,
        // and its full text shows that the busy poll did not use up the fault record.
        OtherThreadLock busy(GetAudioEngineMutex());
        m_engine->ReportStreamCodeCrash();
        EXPECT_EQ(m_engine->GetCrashMessage(), "");
    }
    m_engine->ReportStreamCodeCrash();
    EXPECT_EQ(m_engine->GetCrashMessage(),
              kTitle + ">>>  " +
                  ListMachineCode(code.Data(), static_cast<int32_t>(code.Size()), 0, 60));
}

// The schematic window's GUI timer (10 ms) looks for a fault every tenth tick.
TEST_F(CrashReport, TheWindowTimerReportsAFaultWithinATenthOfASecond)
{
    CSchematicWnd window;
    window.SetEngine(m_engine.get());
    m_engine->m_schematicWnd = &window;
    ASSERT_TRUE(window.Create("Velmorant", 0, 0, 0, 100, 100, 0));
    platform::ExecutableMemory code = MakeExecutableCode(kReadsAddressZero);
    RecordFaultAt(code, code.Data() + kLoadOffset);
    // Nine ticks of 10 ms reach 90 ms, one short of the tick that looks for a fault, so the
    // message must still be empty. The tenth, at 100 ms, reports it.
    for (int tick = 1; tick <= 9; ++tick)
    {
        m_clock.Advance(10);
        platform::GuiThread::Get().Pump();
    }
    EXPECT_EQ(m_engine->GetCrashMessage(), "");
    m_clock.Advance(10);
    platform::GuiThread::Get().Pump();
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // message begins with the title.
    EXPECT_EQ(m_engine->GetCrashMessage().rfind(kTitle, 0), 0u);
    EXPECT_NE(m_engine->GetCrashMessage().find(">>>  "), std::string::npos);
    // The window is a local and dies before the fixture's engine, so its timer is stopped and the
    // engine's pointer to it cleared first.
    window.StopGuiTimer();
    m_engine->m_schematicWnd = nullptr;
}

} // namespace
