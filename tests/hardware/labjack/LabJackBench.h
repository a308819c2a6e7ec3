#pragma once
// The LabJack U3 components against the fake UD library: the fake's control functions, and a
// fixture with the component, sources on its text and number inputs and a recorder on its
// outputs.

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/DriverChecks.h"
#include "hardware/labjack/InstLabJack.h"
#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "registry/ConnectorTypes.h"
#include "support/ComponentFixture.h"
#include "support/DriverLibraryFolder.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The inputs before the DACs.
enum LabJackTestInput
{
    kInConnect = 0,
    kInAddress = 1,
    kInLineConfig = 2,
    kInApplyLines = 3,
    kInFirstTimerLine = 4,
    kInTimerConfig = 5,
    kInCounters = 6,
    kInApplyTimers = 7,
    kInReset = 8,
    kInDac0 = 9,
    kInDac1 = 10,
};

// The control functions of the fake library, loaded from the fakes' folder.
class FakeUd
{
public:
    FakeUd()
    {
        ScopedDriverLibraryFolder fakes;
        platform::LibraryHandle library = platform::LoadDriverLibrary("liblabjackud.so");
        Bind(library, m_reset, "fake_labjack_reset");
        Bind(library, m_setLine, "fake_labjack_set_line");
        Bind(library, m_setKelvin, "fake_labjack_set_kelvin");
        Bind(library, m_setTimerCounter, "fake_labjack_set_timer_counter");
        Bind(library, m_fail, "fake_labjack_fail");
        Bind(library, m_takeLog, "fake_labjack_take_log");
        Bind(library, m_lastBatch, "fake_labjack_last_batch");
    }

    void Reset(const char* addresses) { m_reset(addresses); }
    void SetLine(int line, double analog, double digital) { m_setLine(line, analog, digital); }
    void SetKelvin(double kelvin) { m_setKelvin(kelvin); }
    void SetTimerCounter(int index, double value) { m_setTimerCounter(index, value); }
    void Fail(const char* name) { m_fail(name); }
    std::string TakeLog() { return Text(m_takeLog); }
    std::string LastBatch() { return Text(m_lastBatch); }

private:
    template <typename F> static void Bind(platform::LibraryHandle library, F& f, const char* name)
    {
        f = reinterpret_cast<F>(platform::FindLibrarySymbol(library, name));
        ASSERT_NE(f, nullptr) << name;
    }
    static std::string Text(int (*read)(char*, int))
    {
        std::string text(read(nullptr, 0), '\0');
        read(text.data(), static_cast<int>(text.size()));
        text.pop_back();
        return text;
    }

    void (*m_reset)(const char*) = nullptr;
    void (*m_setLine)(int, double, double) = nullptr;
    void (*m_setKelvin)(double) = nullptr;
    void (*m_setTimerCounter)(int, double) = nullptr;
    void (*m_fail)(const char*) = nullptr;
    int (*m_takeLog)(char*, int) = nullptr;
    int (*m_lastBatch)(char*, int) = nullptr;
};

// The GUI thread runs when the test pumps it.
template <typename T> class LabJackBench : protected ManualGuiLoop, public ComponentFixture
{
protected:
    LabJackBench()
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
        fake.Reset("320012345;777");
        board = Add<T>();
        address = Source(board, kInAddress, kCtString);
        lineConfig = Source(board, kInLineConfig, kCtString);
        firstTimerLine = Source(board, kInFirstTimerLine, kCtInt);
        timerConfig = Source(board, kInTimerConfig, kCtString);
        counters = Source(board, kInCounters, kCtInt);
        reset = Source(board, kInReset, kCtInt);
        dac0 = Source(board, kInDac0, kCtFloat);
        watcher = Watch(board);
    }
    ~LabJackBench() override
    {
        ResetDriverCheckMessages();
        platform::TakeRecordedMessageBoxes();
    }

    // A trigger in a pass of the GUI thread, then the device calls it asked for, which run
    // after the pass, and what they did, put in place in the passes after.
    void Trigger(int input) { TriggerInPass(board, input); }
    static void TriggerInPass(CInst* component, int input)
    {
        TriggerInPassOnly(component, input);
        RunDeviceCalls();
    }
    static void TriggerInPassOnly(CInst* component, int input)
    {
        platform::GuiPassScope pass;
        component->L2R_TriggerId(component->NewPassId(), input);
    }
    // The GUI thread's passes and the work after them until none is left.
    static void RunDeviceCalls()
    {
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    // A tick in a pass, the read it asks for after the pass, and its values in the next.
    void Poll()
    {
        {
            platform::GuiPassScope pass;
            board->Tick();
        }
        RunDeviceCalls();
    }
    void Connect()
    {
        Trigger(kInConnect);
        ASSERT_TRUE(board->IsConnected());
        fake.TakeLog();
        watcher->triggers.clear();
    }
    void ConfigureLines(const std::string& text)
    {
        lineConfig->stringValue = text;
        Trigger(kInApplyLines);
    }
    void ConfigureTimers(const std::string& text, int counterCount, int firstLine = 4)
    {
        timerConfig->stringValue = text;
        counters->intValue = counterCount;
        firstTimerLine->intValue = firstLine;
        Trigger(kInApplyTimers);
    }
    int InputType(int line) { return board->GetInput(board->LineControlInput(line))->GetType(); }
    int OutputType(int line) { return board->GetOutput(T::LineOutput(line))->GetType(); }
    int Count(int output) const
    {
        std::vector<int> outputs = TriggeredInputs(watcher);
        return static_cast<int>(std::count(outputs.begin(), outputs.end(), output));
    }

    ScopedDriverLibraryFolder fakes;
    FakeUd fake;
    T* board = nullptr;
    RecordingInst* address = nullptr;
    RecordingInst* lineConfig = nullptr;
    RecordingInst* firstTimerLine = nullptr;
    RecordingInst* timerConfig = nullptr;
    RecordingInst* counters = nullptr;
    RecordingInst* reset = nullptr;
    RecordingInst* dac0 = nullptr;
    RecordingInst* watcher = nullptr;
};
