#pragma once
// The Phidgets components against the fake library: the fake's control interface, and a
// fixture that points the driver table at the fakes, keeps the GUI loop manual and hands the
// fake's notifications to the components.

#include "hardware/phidgets/InstPhidgets.h"
#include "platform/sys/DriverLibraries.h"
#include "primitives/system/SyncEventQueue.h"
#include "support/ComponentFixture.h"
#include "support/DriverLibraryFolder.h"
#include "support/ManualGuiLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// The control functions of the fake library, loaded from the fakes' folder.
class FakePhidgets
{
public:
    FakePhidgets()
    {
        ScopedDriverLibraryFolder fakes;
        platform::LibraryHandle library = platform::LoadDriverLibrary("libphidget21.so.0");
        Bind(library, m_reset, "fake_phidgets_reset");
        Bind(library, m_plug, "fake_phidgets_plug");
        Bind(library, m_unplug, "fake_phidgets_unplug");
        Bind(library, m_fireIndexInt, "fake_phidgets_fire_index_int");
        Bind(library, m_wait, "fake_phidgets_wait");
        Bind(library, m_takeLog, "fake_phidgets_take_log");
        Bind(library, m_notifyDuringClose, "fake_phidgets_notify_during_close");
        Bind(library, m_fireIndexDouble, "fake_phidgets_fire_index_double");
        Bind(library, m_fireSpatial, "fake_phidgets_fire_spatial");
        Bind(library, m_fireIrCode, "fake_phidgets_fire_ir_code");
        Bind(library, m_fireIrLearn, "fake_phidgets_fire_ir_learn");
        Bind(library, m_sentIrCode, "fake_phidgets_sent_ir_code");
        Bind(library, m_setValue, "fake_phidgets_set_value");
        Bind(library, m_fireIndexInt64, "fake_phidgets_fire_index_int64");
        Bind(library, m_fireTimeCount, "fake_phidgets_fire_time_count");
        Bind(library, m_firePosition, "fake_phidgets_fire_position");
        Bind(library, m_fireState, "fake_phidgets_fire_state");
        Bind(library, m_fireTag, "fake_phidgets_fire_tag");
    }

    void Reset() { m_reset(); }
    void Plug(int serial, int deviceId, const char* kind) { m_plug(serial, deviceId, kind); }
    void Unplug(int serial) { m_unplug(serial); }
    void FireIndexInt(int serial, const char* name, int index, int value)
    {
        m_fireIndexInt(serial, name, index, value);
    }
    void FireIndexDouble(int serial, const char* name, int index, double value)
    {
        m_fireIndexDouble(serial, name, index, value);
    }
    // count records of 80 bytes; null sends a null array.
    void FireSpatial(int serial, const void* records, int count)
    {
        m_fireSpatial(serial, records, count);
    }
    void FireIrCode(int serial, const std::vector<unsigned char>& data, int repeat)
    {
        m_fireIrCode(serial, data.data(), int(data.size()), int(data.size()) * 8, repeat);
    }
    // info: the 176 bytes of the code information record.
    void FireIrLearn(int serial, const std::vector<unsigned char>& data, const void* info)
    {
        m_fireIrLearn(serial, data.data(), int(data.size()), info);
    }
    // The last code sent and its record; false before any.
    bool SentIrCode(std::vector<unsigned char>& data, void* info)
    {
        data.resize(256);
        int length = m_sentIrCode(data.data(), int(data.size()), info);
        data.resize(std::max(length, 0));
        return length >= 0;
    }
    // The value the getter answers for the index (-1: a getter without one); a getter without
    // a value answers the unknown-value error.
    void SetValue(const char* getter, int index, double value) { m_setValue(getter, index, value); }
    void FireIndexInt64(int serial, const char* name, int index, long long value)
    {
        m_fireIndexInt64(serial, name, index, value);
    }
    void FireTimeCount(int serial, const char* name, int index, int time, int count)
    {
        m_fireTimeCount(serial, name, index, time, count);
    }
    void FirePosition(int serial, double latitude, double longitude, double altitude)
    {
        m_firePosition(serial, latitude, longitude, altitude);
    }
    void FireState(int serial, const char* name, int state) { m_fireState(serial, name, state); }
    void FireTag(int serial, const char* name, const std::vector<unsigned char>& tag)
    {
        m_fireTag(serial, name, tag.data(), int(tag.size()), 1);
    }
    void Wait() { m_wait(); }
    void NotifyDuringClose(bool enabled) { m_notifyDuringClose(enabled ? 1 : 0); }
    // The calls since the last take, one an entry.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> lines;
        std::istringstream text(m_takeLog());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

private:
    template <typename F>
    static void Bind(platform::LibraryHandle library, F& slot, const char* name)
    {
        slot = reinterpret_cast<F>(platform::FindLibrarySymbol(library, name));
        if (slot == nullptr)
            ADD_FAILURE() << "The fake Phidgets library lacks " << name;
    }

    void (*m_reset)() = nullptr;
    void (*m_plug)(int, int, const char*) = nullptr;
    void (*m_unplug)(int) = nullptr;
    void (*m_fireIndexInt)(int, const char*, int, int) = nullptr;
    void (*m_wait)() = nullptr;
    const char* (*m_takeLog)() = nullptr;
    void (*m_notifyDuringClose)(int) = nullptr;
    void (*m_fireIndexDouble)(int, const char*, int, double) = nullptr;
    void (*m_fireSpatial)(int, const void*, int) = nullptr;
    void (*m_fireIrCode)(int, const unsigned char*, int, int, int) = nullptr;
    void (*m_fireIrLearn)(int, const unsigned char*, int, const void*) = nullptr;
    int (*m_sentIrCode)(unsigned char*, int, void*) = nullptr;
    void (*m_setValue)(const char*, int, double) = nullptr;
    void (*m_fireIndexInt64)(int, const char*, int, long long) = nullptr;
    void (*m_fireTimeCount)(int, const char*, int, int, int) = nullptr;
    void (*m_firePosition)(int, double, double, double) = nullptr;
    void (*m_fireState)(int, const char*, int) = nullptr;
    void (*m_fireTag)(int, const char*, const unsigned char*, int, int) = nullptr;
};

struct PhidgetsDriverFolder
{
    ScopedDriverLibraryFolder folder;
};

class PhidgetsBench : private ManualGuiLoop, private PhidgetsDriverFolder, public ComponentFixture
{
protected:
    PhidgetsBench()
    {
        // The library searched for, as after a first use: a step in a pass goes on at once.
        platform::LoadDriverLibrarySet(platform::DriverLibrarySet::Phidgets);
        Queue().Clear();
        fake.Reset();
    }
    ~PhidgetsBench() override
    {
        fake.Wait();
        Queue().Clear();
    }

    static CSyncEventQueue& Queue() { return CSyncEventQueue::Get(); }

    // Hands every notification the fake has made to the components.
    void Deliver()
    {
        fake.Wait();
        Queue().DeliverAll();
    }
    // A trigger on the component's input with a fresh pass id.
    static void Trigger(CInst* component, int input)
    {
        component->L2R_TriggerId(component->NewPassId(), input);
    }
    // Opens the component at the address and delivers what follows.
    void Connect(CInst* component, RecordingInst* address, const std::string& text = "")
    {
        address->stringValue = text;
        Trigger(component, 0);
        Deliver();
    }

    // Plugs a device of the kind and connects the component to it; the log starts afresh.
    void PlugAndConnect(CInstPhidgets* component, RecordingInst* address, int serial, int deviceId,
                        const char* kind)
    {
        fake.Plug(serial, deviceId, kind);
        Connect(component, address);
        EXPECT_TRUE(component->IsConnected());
        fake.TakeLog();
    }

    FakePhidgets fake;
};
