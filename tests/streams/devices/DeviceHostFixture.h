/*
 * Installs fake devices, clock and timers in the process-wide audio hosts when constructed, and
 * puts the earlier ones back when destroyed. A test configures and drives the fakes through the
 * public members, while the hosts reach the same objects through the pointers and the factory
 * given to them. Those objects live inside the fixture, so whatever uses them has to be closed
 * before it goes.
 */
#pragma once
// The audio device hosts without hardware: null ASIO drivers in the driver registry, a
// simulated PCM system on a manual clock, manual timers for the DirectSound streams, run mode
// 1, and every host back at rest afterwards.

#include "engine/AudioDeviceState.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/audio/NullAsioDriver.h"
#include "platform/audio/SimulatedPcmSystem.h"
#include "streams/AudioDevicePause.h"
#include "streams/devices/AsioHost.h"
#include "streams/devices/DirectSound.h"
#include "streams/devices/DirectSoundHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class DeviceHostFixture
{
public:
    DeviceHostFixture()
    {
        platform::ResetProcessState();
        SetRunMode(1);
        ResetAudioDevicePauses();
        ResetAudioDeviceState();
        m_previousDrivers = platform::SetAsioDriverEntries(
            {platform::MakeNullAsioDriverEntry("Null", "Null Driver", driver),
             platform::MakeNullAsioDriverEntry("Second", "", secondDriver)});
        ReloadAsioDriverList();
        pcm.outputs = {platform::MakeSimulatedDevice("speakers", 0, 2, true),
                       platform::MakeSimulatedDevice("headphones", 0, 2, false)};
        pcm.inputs = {platform::MakeSimulatedDevice("line", 2, 0, false),
                      platform::MakeSimulatedDevice("microphone", 2, 0, true)};
        m_previousPcm = platform::SetPcmSystem(&pcm);
        ResetDirectSoundDevices();
        // The factory captures this, so it has to be replaced before the fixture dies; the
        // destructor does that.
        m_previousTimers = SetDirectSoundTimerFactory(
            [this]()
            {
                auto timer = std::make_unique<platform::ManualTimer>();
                // Ownership goes to the caller on return; the list keeps a bare pointer so that a
                // test can tick the timer.
                timers.push_back(timer.get());
                return timer;
            });
        m_previousClock = SetDirectSoundClock(&clock);
        // Drops boxes recorded earlier, so that the first TakeMessages call returns only the
        // test's own.
        platform::TakeRecordedMessageBoxes();
    }

    ~DeviceHostFixture()
    {
        // Both devices are closed while the fake clock, timers and PCM system are still installed;
        // only then are the previous ones put back.
        CloseAsioDevice();
        SetAsioOwner(nullptr);
        CloseDirectSoundDevice();
        SetDirectSoundOwner(nullptr);
        ResetDirectSoundDevices();
        SetDirectSoundClock(m_previousClock);
        SetDirectSoundTimerFactory(m_previousTimers);
        platform::SetPcmSystem(m_previousPcm);
        platform::SetAsioDriverEntries(m_previousDrivers);
        ReloadAsioDriverList();
        ResetAudioDevicePauses();
        ResetAudioDeviceState();
        platform::TakeRecordedMessageBoxes();
        platform::ResetProcessState();
    }

    // The texts of the message boxes shown since the last call.
    static std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> texts;
        for (const platform::RecordedMessageBox& box : platform::TakeRecordedMessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // The timer of the last stream started.
    platform::ManualTimer& Timer() { return *timers.back(); }

    std::shared_ptr<platform::NullAsioDriverState> driver =
        std::make_shared<platform::NullAsioDriverState>();
    std::shared_ptr<platform::NullAsioDriverState> secondDriver =
        std::make_shared<platform::NullAsioDriverState>();
    // Declared before pcm, which is constructed from it: members are initialized in declaration
    // order.
    platform::ManualClock clock{5000};
    platform::SimulatedPcmSystem pcm{clock};
    // In order of creation and never pruned, so an entry dangles once its owner destroys the
    // timer. Timer() needs at least one entry.
    std::vector<platform::ManualTimer*> timers;

private:
    std::vector<platform::AsioDriverEntry> m_previousDrivers;
    platform::IPcmSystem* m_previousPcm = nullptr;
    DirectSoundTimerFactory m_previousTimers;
    platform::IClock* m_previousClock = nullptr;
};
