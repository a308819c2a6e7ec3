/*
 * Resolves the fake driver's control functions by name at run time and wraps them in typed calls,
 * so that a test can set up boards and read back the log. McDaqBench lists the GUI loop and the
 * driver folder before the component fixture, so both are in place before a component can exist
 * and are torn down after the fixture. Its constructor then leaves one known board, number 0, for
 * a test to start from.
 */
#pragma once
// The Measurement Computing components against the fake library: the fake's control
// interface, and a fixture that points the driver table at the fakes, keeps the GUI loop
// manual and lets the library be bound afresh.

#include "hardware/mcdaq/InstMCDAQ.h"
#include "support/ComponentFixture.h"
#include "support/DriverLibraryFolder.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

class FakeCbw
{
public:
    FakeCbw()
    {
        // The folder is in force for this constructor alone, while the function pointers are used
        // long after it, so they rely on the library staying loaded.
        ScopedDriverLibraryFolder fakes;
        platform::LibraryHandle library = platform::LoadDriverLibrary("libcbw.so");
        Bind(library, m_reset, "fake_cbw_reset");
        Bind(library, m_addBoard, "fake_cbw_add_board");
        Bind(library, m_setPort, "fake_cbw_set_port");
        Bind(library, m_setRaw, "fake_cbw_set_raw");
        Bind(library, m_setCelsius, "fake_cbw_set_celsius");
        Bind(library, m_setCounter, "fake_cbw_set_counter");
        Bind(library, m_callCount, "fake_cbw_call_count");
        Bind(library, m_takeLog, "fake_cbw_take_log");
    }

    void Reset() { m_reset(); }
    void AddBoard(int board) { m_addBoard(board); }
    void SetPort(int board, int port, int value) { m_setPort(board, port, value); }
    void SetRaw(int board, int channel, int raw) { m_setRaw(board, channel, raw); }
    void SetCelsius(int board, int channel, float celsius)
    {
        m_setCelsius(board, channel, celsius);
    }
    void SetCounter(int board, int count) { m_setCounter(board, count); }
    int CallCount() { return m_callCount(); }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> lines;
        std::istringstream text(m_takeLog());
        // Splitting at line ends gives no empty last entry: "a\nb\n" yields two lines, and an
        // empty log an empty vector.
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

private:
    template <typename F>
    static void Bind(platform::LibraryHandle library, F& slot, const char* name)
    {
        // The cast is unchecked: a slot's declared signature has to match the exported function
        // exactly.
        slot = reinterpret_cast<F>(platform::FindLibrarySymbol(library, name));
        // A missing name is recorded without leaving the constructor, so one run reports them all.
        if (slot == nullptr)
            ADD_FAILURE() << "The fake Measurement Computing library lacks " << name;
    }

    void (*m_reset)() = nullptr;
    void (*m_addBoard)(int) = nullptr;
    void (*m_setPort)(int, int, int) = nullptr;
    void (*m_setRaw)(int, int, int) = nullptr;
    void (*m_setCelsius)(int, int, float) = nullptr;
    void (*m_setCounter)(int, int) = nullptr;
    int (*m_callCount)() = nullptr;
    const char* (*m_takeLog)() = nullptr;
};

struct McDaqDriverFolder
{
    // Runs once the folder member is in force; the destructor's call runs before that member goes.
    McDaqDriverFolder() { mcdaq::ForgetLibraryForTest(); }
    ~McDaqDriverFolder() { mcdaq::ForgetLibraryForTest(); }
    ScopedDriverLibraryFolder folder;
};

class McDaqBench : private ManualGuiLoop, private McDaqDriverFolder, public ComponentFixture
{
protected:
    McDaqBench()
    {
        // The library searched for, as after a first use: a step in a pass goes on at once.
        platform::LoadDriverLibrarySet(platform::DriverLibrarySet::MeasurementComputing);
        fake.Reset();
        fake.AddBoard(0);
    }

    static void Trigger(CInst* component, int input)
    {
        component->L2R_TriggerId(component->NewPassId(), input);
    }
    // Applies the configuration text through the apply input.
    void Configure(CInstMCDAQ* component, const std::string& text)
    {
        // The source is made and linked once, and later calls change only its text, so pass the
        // same component throughout a test.
        if (m_configuration == nullptr)
            m_configuration = Source(component, CInstMCDAQ::kInConfiguration, kCtString);
        m_configuration->stringValue = text;
        Trigger(component, CInstMCDAQ::kInApply);
    }
    static bool Contains(const std::vector<std::string>& log, const std::string& line)
    {
        // Whole lines are compared; the beginning of a logged call does not match.
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    static int Count(const std::vector<int>& values, int value)
    {
        return int(std::count(values.begin(), values.end(), value));
    }

    FakeCbw fake;
    RecordingInst* m_configuration = nullptr;
};
