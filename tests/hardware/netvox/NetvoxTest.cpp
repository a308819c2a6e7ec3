/*
 * Runs the Netvox components in a real graph against an in-memory library, with a manual clock and
 * a sync queue delivered by hand, so that searches, callbacks and status changes happen when a
 * test lets them. A test usually starts the network through the USB component, enters devices in
 * the fake's map, connects a component by address and then reads its outputs or the fake's log.
 * Callbacks come from another thread, and their effect is checked after the queue has been
 * delivered. The network state, the library pointer and the queue outlive a single test, so the
 * fixture resets them at both ends.
 */
#include "hardware/netvox/InstNetvox.h"
#include "hardware/netvox/InstNetvoxUSB.h"

#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/GraphFixture.h"
#include "hardware/DriverChecks.h"
#include "platform/Log.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "primitives/system/SyncEventQueue.h"

#include "support/ShownMessageBoxes.h"
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// What the fake's getters answer for one device. They read it afresh at each call, so a test may
// change a field at any time and let the component notice at its next check or callback. The
// object's address also serves as its handle, which works because a std::map does not move its
// elements when others are added.
struct FakeDevice
{
    bool alive = true;
    int32_t status = 0;
    int32_t current = 0;
    int32_t zoneType = -1;
    netvox::ZoneStatus zone{};
    int32_t heartBeat = 0;
    int32_t powerLevel = 0;
    int32_t brightness = 0;
};

// A network of devices by IEEE address that a test adds; a device whose address was added
// to the network but not to the fake never answers. Callbacks fire from a thread of the
// fake's own.
class FakeNetvoxLibrary final : public netvox::ILibrary
{
public:
    bool CheckLibraries(bool, bool) override { return true; }
    int32_t Initialize(const netvox::InitRecord& record, void*) override
    {
        // Logs the words that come from the USB component's two inputs: 3 and 2 give "init 3 2".
        Log("init " + std::to_string(record[1]) + " " + std::to_string(record[2]));
        return initAnswer;
    }
    void Invalidate() override { Log("invalidate"); }
    void ClearNode() override { Log("clear"); }
    netvox::Node* GetNodeByIeee(std::string& ieee) override
    {
        // Null stands for a device that has not joined. Once a test adds the address to the map,
        // the same lookup succeeds, which is how a running search comes to its end.
        auto found = devices.find(ieee);
        return found != devices.end() ? AsNode(&found->second) : nullptr;
    }
    void AddDeviceByIeee(std::string& ieee) override { Log("add " + ieee); }
    int32_t CheckDeviceAlive(netvox::Node* node, int32_t) override
    {
        return Device(node)->alive ? 0 : -1;
    }
    int32_t GetEndPointCount(netvox::Node*) override { return 1; }
    netvox::EndPoint* GetEndPoint(netvox::Node* node, int32_t) override
    {
        // The node and its single end point are the same address under two opaque types. Neither
        // is dereferenced as such; Device() turns both back into the FakeDevice.
        return reinterpret_cast<netvox::EndPoint*>(node);
    }
    int32_t GetPowerSourceLevel(netvox::Node* node) override { return Device(node)->powerLevel; }
    std::string GetIeee(netvox::EndPoint* endPoint) override
    {
        // Finds the address by comparing handles, as an end point carries no name of its own; an
        // unknown handle gives an empty string.
        for (auto& [ieee, device] : devices)
            if (AsEndPoint(&device) == endPoint)
                return ieee;
        return {};
    }
    void ConfigureReport(netvox::EndPoint*, int32_t cluster, int32_t direction,
                         const netvox::ReportConfig& config) override
    {
        // The fields are joined by blanks in the order cluster, direction, type, minimum, maximum,
        // change. Tests compare the whole line, so the order is part of what they check.
        Log("report " + std::to_string(cluster) + " " + std::to_string(direction) + " " +
            std::to_string(config.type) + " " + std::to_string(config.minimumInterval) + " " +
            std::to_string(config.maximumInterval) + " " + std::to_string(config.reportableChange));
    }
    void AddCallback(netvox::EndPoint* endPoint, void* context,
                     netvox::DeviceCallback callback) override
    {
        // The mutex guards the two callback tables only, not the devices or the log.
        std::lock_guard lock(mutex);
        // One registration is kept for each end point: a second component connecting to the same
        // device replaces the first one's.
        callbacks[endPoint] = {context, callback};
    }
    void RemoveCallback(netvox::EndPoint* endPoint, void*) override
    {
        std::lock_guard lock(mutex);
        auto found = callbacks.find(endPoint);
        if (found == callbacks.end())
            return;
        // The withdrawn registration is kept, context pointer included, so that Fire can replay it
        // as a call that was already under way when the component let go.
        removed[endPoint] = found->second;
        callbacks.erase(found);
    }
    void RequestValues(netvox::EndPoint*) override { Log("request"); }
    void TurnOn(netvox::EndPoint*) override { Log("on"); }
    void TurnOff(netvox::EndPoint*) override { Log("off"); }
    void Toggle(netvox::EndPoint*) override { Log("toggle"); }
    int32_t GetStatus(netvox::EndPoint* endPoint) override { return Device(endPoint)->status; }
    int32_t GetCurrent(netvox::EndPoint* endPoint) override { return Device(endPoint)->current; }
    int32_t GetVoltage(netvox::EndPoint*) override { return 230; }
    int32_t GetPower(netvox::EndPoint*) override { return 0; }
    float GetEnergy(netvox::EndPoint*) override { return 0; }
    float GetTemperature(netvox::EndPoint*) override { return 21.5f; }
    float GetHumidity(netvox::EndPoint*) override { return 0; }
    int32_t GetUltraViolet(netvox::EndPoint*) override { return 0; }
    int32_t GetBrightness(netvox::EndPoint* endPoint) override
    {
        return Device(endPoint)->brightness;
    }
    int32_t GetZoneType(netvox::EndPoint* endPoint) override { return Device(endPoint)->zoneType; }
    void GetZoneStatus(netvox::EndPoint* endPoint, netvox::ZoneStatus& status) override
    {
        status = Device(endPoint)->zone;
    }
    int32_t GetHeartBeatPeriod(netvox::EndPoint* endPoint) override
    {
        return Device(endPoint)->heartBeat;
    }
    void WriteHeartBeatPeriod(netvox::EndPoint*, int32_t period) override
    {
        Log("heartbeat " + std::to_string(period));
    }

    // Calls the callback registered with the device (or the one removed from it, as a late
    // call of the library would) from a thread of its own.
    void Fire(const std::string& ieee, bool removedOne = false)
    {
        // Throws when the address is not in the map, so add the device first.
        netvox::EndPoint* endPoint = AsEndPoint(&devices.at(ieee));
        std::pair<void*, netvox::DeviceCallback> callback;
        {
            std::lock_guard lock(mutex);
            auto& table = removedOne ? removed : callbacks;
            // Returns without a sign when nothing is registered. A test that depends on the call
            // having happened should check HasCallback beforehand.
            if (table.count(endPoint) == 0)
                return;
            // Copied so that the lock is released before the call: a callback that registers or
            // removes itself would otherwise deadlock on this mutex.
            callback = table[endPoint];
        }
        // Joining at once keeps tests repeatable: the callback runs off the test's thread, yet has
        // returned, with whatever it posted, before Fire does.
        std::thread([callback] { callback.second(callback.first, 0, 0, 0, 7); }).join();
    }
    bool HasCallback(const std::string& ieee)
    {
        std::lock_guard lock(mutex);
        return callbacks.count(AsEndPoint(&devices.at(ieee))) != 0;
    }

    std::map<std::string, FakeDevice> devices;
    std::vector<std::string> log;
    int32_t initAnswer = netvox::kInitOk;

private:
    static netvox::Node* AsNode(FakeDevice* device)
    {
        return reinterpret_cast<netvox::Node*>(device);
    }
    static netvox::EndPoint* AsEndPoint(FakeDevice* device)
    {
        return reinterpret_cast<netvox::EndPoint*>(device);
    }
    static FakeDevice* Device(void* pointer) { return static_cast<FakeDevice*>(pointer); }
    void Log(const std::string& line) { log.push_back(line); }

    std::mutex mutex;
    std::map<netvox::EndPoint*, std::pair<void*, netvox::DeviceCallback>> callbacks;
    std::map<netvox::EndPoint*, std::pair<void*, netvox::DeviceCallback>> removed;
};

constexpr const char* kIeee = "00137A0000012345";

class NetvoxTest : public ::testing::Test
{
protected:
    NetvoxTest()
    {
        // The fake goes in before any component is made. Network state and events left by an
        // earlier test are then cleared, so that each test begins without a network.
        netvox::SetLibrary(&library);
        ResetNetvoxNetworkForTest();
        Queue().Clear();
        m_synth = std::make_unique<CSynth>(m_clock, std::make_unique<platform::ManualTimer>());
        m_root = new CInstCustom(1, nullptr, {0, 0}, m_synth.get());
    }
    ~NetvoxTest() override
    {
        // The graph goes before the synth it was built on, and the queue is emptied once no
        // component is left to post to it. The library pointer is reset last, since the fake is a
        // member and dies with this fixture.
        m_synth->NotifyAboutToClose();
        delete m_root;
        m_synth.reset();
        Queue().Clear();
        ResetNetvoxNetworkForTest();
        netvox::SetLibrary(nullptr);
    }

    static CSyncEventQueue& Queue() { return CSyncEventQueue::Get(); }

    template <typename T> T* Add()
    {
        auto* component = new T(m_root, platform::PointF{0, 0});
        m_root->m_content->AddComponent(component);
        return component;
    }
    // Linking sends no trigger. The value is read when the component is triggered, so callers can
    // set it on the returned source afterwards and change it again between triggers.
    RecordingInst* Source(CInst* component, int input, int type)
    {
        auto* source = new RecordingInst(m_root, 0, 1, type);
        m_root->m_content->AddComponent(source);
        auto* link = new CLink(m_root);
        link->SetOutConnector(source->m_outputs[0]);
        link->SetInConnector(component->m_inputs[input]);
        m_root->m_content->AddLink(link);
        return source;
    }
    static void Trigger(CInst* component, int input)
    {
        component->L2R_TriggerId(component->NewPassId(), input);
    }
    // Initialises the network through a USB component.
    void StartNetwork()
    {
        auto* usb = Add<CInstNetvoxUSB>();
        Source(usb, CInstNetvoxUSB::kInFirstWord, kCtInt)->intValue = 0;
        // Must not be zero: with a second word of zero the USB component does not initialise the
        // network.
        Source(usb, CInstNetvoxUSB::kInSecondWord, kCtInt)->intValue = 1;
        Trigger(usb, CInstNetvoxUSB::kInInitialise);
        // A failed assertion here leaves only this helper; the test that called it runs on.
        ASSERT_TRUE(IsNetvoxNetworkReady());
    }
    // A device component at the address, connected.
    template <typename T> T* Connect(const std::string& ieee = kIeee)
    {
        T* device = Add<T>();
        Source(device, CInstNetvox::kInAddress, kCtString)->stringValue = ieee;
        Trigger(device, CInstNetvox::kInConnect);
        // Runs what the connect has posted, so that the caller can check the status straight away.
        Queue().DeliverAll();
        return device;
    }
    // One second of engine time, then the GUI queue's due events.
    void PassSecond()
    {
        // One millisecond more than a second, so that an event set for a full second later is past
        // due and not on the edge.
        m_clock.Advance(1001);
        m_synth->m_scheduler->RunIdle();
        m_synth->m_scheduler->RunDueGuiEvents();
    }

    // The order matters: the clock precedes the scope and the synth that use it, and the library
    // comes first so that it is destroyed last.
    FakeNetvoxLibrary library;
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    std::unique_ptr<CSynth> m_synth;
    CInstCustom* m_root = nullptr;
};

// StartNetwork is left out on purpose. The connect then ends at the status text, and the outputs
// read as false and 0.
TEST_F(NetvoxTest, DevicesShowNoNetworkBeforeTheUsbComponentInitialised)
{
    auto* outlet = Connect<CInstNetvoxPowerOutlet>();
    EXPECT_EQ(outlet->GetStatus(), "No Network Found");
    EXPECT_FALSE(outlet->R2L_GetBoolean(0, CInstNetvoxPowerOutlet::kOutOn));
    EXPECT_EQ(outlet->R2L_GetInt(0, CInstNetvox::kOutPowerLevel), 0);
}

TEST_F(NetvoxTest, DeviceThatNeverAnswersIsSearchedEverySecondThenNotFound)
{
    StartNetwork();
    auto* sensor = Connect<CInstNetvoxTempSensor>();
    EXPECT_EQ(sensor->GetStatus(), "Searching");
    // The search asks the network for the address as soon as it starts, before any second has
    // passed.
    EXPECT_EQ(std::count(library.log.begin(), library.log.end(), std::string("add ") + kIeee), 1);
    // Runs one second short of the limit, so the status must hold through kSearchRetries - 1
    // passes and change on the next.
    for (int second = 1; second < CInstNetvox::kSearchRetries; ++second)
    {
        PassSecond();
        ASSERT_EQ(sensor->GetStatus(), "Searching") << second;
        // One pending event, not more: each step sets up the next without piling up.
        ASSERT_EQ(m_synth->m_scheduler->GetGuiQueueSize(), 1u) << second;
    }
    PassSecond();
    EXPECT_EQ(sensor->GetStatus(), "Not Found");
    // Giving up must leave no timer behind, or the search would go on after "Not Found".
    EXPECT_EQ(m_synth->m_scheduler->GetGuiQueueSize(), 0u);
}

TEST_F(NetvoxTest, SearchEndsWhenTheDeviceJoins)
{
    StartNetwork();
    auto* light = Connect<CInstNetvoxLightSensor>();
    PassSecond();
    // The subscript creates the device, so from here on the fake's lookup by address finds it; the
    // next second's step connects.
    library.devices[kIeee].brightness = 40;
    PassSecond();
    EXPECT_EQ(light->GetStatus(), "Connected");
    // The brightness is checked only after a callback has been fired and its event delivered.
    library.Fire(kIeee);
    Queue().DeliverAll();
    EXPECT_EQ(light->R2L_GetInt(0, CInstNetvoxLightSensor::kOutBrightness), 40);
}

TEST_F(NetvoxTest, ZoneTypesReadAsTheirNames)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    // The order counts. Code 12 follows "Movement Sensor", so it must set "Invalid" itself; 13 and
    // -1 come after it and read the same whether they set the text or keep it.
    const Case cases[] = {{0, "Standard CIE"},
                          {7, "Movement Sensor"},
                          {12, "Invalid"},
                          {13, "Invalid"},
                          {-1, "Invalid"}};
    StartNetwork();
    // Entries 0 and 6 are the ones set, and flags 0 and 2 are expected on, so the flags do not
    // follow the array's indices.
    library.devices[kIeee].zone[0] = 1;
    library.devices[kIeee].zone[6] = 1;
    library.devices[kIeee].zone[8] = 0x1234;
    auto* zone = Connect<CInstNetvoxAlarmSecurity>();
    ASSERT_EQ(zone->GetStatus(), "Connected");
    // The text before the first callback, although the device is already connected.
    EXPECT_EQ(zone->R2L_GetString(0, CInstNetvoxAlarmSecurity::kOutZoneType), "Unknown");
    for (const Case& c : cases)
    {
        library.devices[kIeee].zoneType = c.code;
        library.Fire(kIeee);
        Queue().DeliverAll();
        // A code without a name leaves the text as it was.
        EXPECT_EQ(zone->R2L_GetString(0, CInstNetvoxAlarmSecurity::kOutZoneType), c.name) << c.code;
    }
    EXPECT_TRUE(zone->R2L_GetBoolean(0, CInstNetvoxAlarmSecurity::kOutFirstFlag));
    EXPECT_FALSE(zone->R2L_GetBoolean(0, CInstNetvoxAlarmSecurity::kOutFirstFlag + 1));
    EXPECT_TRUE(zone->R2L_GetBoolean(0, CInstNetvoxAlarmSecurity::kOutFirstFlag + 2));
    // The low byte of entry 8: 0x1234 gives 0x34. The fake's own power level is 0, so the value
    // cannot have come from there.
    EXPECT_EQ(zone->R2L_GetInt(0, CInstNetvox::kOutPowerLevel), 0x34);
}

TEST_F(NetvoxTest, ToggleWithoutDeviceDoesNothing)
{
    StartNetwork();
    // The address is not in the fake's map, so this outlet stays without a device and its triggers
    // must not reach the library.
    auto* outlet = Connect<CInstNetvoxPowerOutlet>("unknown");
    library.log.clear();
    Trigger(outlet, CInstNetvoxPowerOutlet::kInToggle);
    Trigger(outlet, CInstNetvoxPowerOutlet::kInOn);
    EXPECT_TRUE(library.log.empty());

    // The bare subscript is enough to create a device with default values.
    library.devices[kIeee];
    auto* found = Connect<CInstNetvoxPowerOutlet>();
    Trigger(found, CInstNetvoxPowerOutlet::kInToggle);
    EXPECT_EQ(library.log, (std::vector<std::string>{"toggle"}));
}

TEST_F(NetvoxTest, LostAndReconnectingStates)
{
    StartNetwork();
    library.devices[kIeee];
    auto* outlet = Connect<CInstNetvoxPowerOutlet>();
    ASSERT_EQ(outlet->GetStatus(), "Connected");
    Trigger(outlet, CInstNetvox::kInConnectAndCheck);
    Queue().DeliverAll();
    // With the device alive, the check ends in a request for its values.
    EXPECT_EQ(library.log.back(), "request");

    library.devices[kIeee].alive = false;
    Trigger(outlet, CInstNetvox::kInConnectAndCheck);
    Queue().DeliverAll();
    // The same input with the device silent reports the loss instead.
    EXPECT_EQ(outlet->GetStatus(), "Lost Connection");
    // Still lost: reconnecting, then lost again without device.
    auto* statuses = new RecordingInst(m_root, 1, 0, kCtString);
    m_root->m_content->AddComponent(statuses);
    std::vector<std::string> seen;
    // Records the status each time the output triggers. "Reconnecting" is replaced within the same
    // delivery, so reading the status afterwards would miss it.
    statuses->onTrigger = [&](int32_t, int) { seen.push_back(outlet->GetStatus()); };
    auto* link = new CLink(m_root);
    link->SetOutConnector(outlet->m_outputs[CInstNetvox::kOutStatus]);
    link->SetInConnector(statuses->m_inputs[0]);
    m_root->m_content->AddLink(link);
    Trigger(outlet, CInstNetvox::kInConnect);
    Queue().DeliverAll();
    EXPECT_EQ(seen, (std::vector<std::string>{"Reconnecting", "Lost Connection"}));
    // The failed attempt also lets go of the device, so the next connect starts without one and
    // still reports "Reconnecting" first.
    EXPECT_FALSE(outlet->HasDevice());

    library.devices[kIeee].alive = true;
    seen.clear();
    Trigger(outlet, CInstNetvox::kInConnect);
    Queue().DeliverAll();
    EXPECT_EQ(seen, (std::vector<std::string>{"Reconnecting", "Connected"}));
    EXPECT_TRUE(outlet->HasDevice());
}

TEST_F(NetvoxTest, LateCallbacksAreDropped)
{
    StartNetwork();
    library.devices[kIeee].current = 5;
    auto* outlet = Connect<CInstNetvoxPowerOutlet>();
    // Detaching has to withdraw the callback, which the next line checks in the fake's table.
    outlet->OnDetach();
    EXPECT_FALSE(library.HasCallback(kIeee));
    // Replays the withdrawn registration. Nothing may be queued, and the current stays 0 although
    // the device holds 5.
    library.Fire(kIeee, true);
    EXPECT_EQ(Queue().GetCount(), 0u);
    EXPECT_EQ(outlet->R2L_GetInt(0, CInstNetvoxPowerOutlet::kOutCurrent), 0);

    auto* other = Connect<CInstNetvoxPowerOutlet>();
    ASSERT_TRUE(library.HasCallback(kIeee));
    // A callback posted just before its component died reaches nobody.
    library.Fire(kIeee);
    // The event from the callback is still in the queue at this point. Delivering it after the
    // delete must not touch the component.
    m_root->m_content->RemoveComponent(other);
    delete other;
    Queue().DeliverAll();
    // The late call once more, now with the component gone: it must not post anything either.
    library.Fire(kIeee, true);
    EXPECT_EQ(Queue().GetCount(), 0u);
}

TEST_F(NetvoxTest, ReportingInputsConfigureTheSensor)
{
    StartNetwork();
    library.devices[kIeee];
    auto* sensor = Connect<CInstNetvoxTempSensor>();
    Source(sensor, CInstNetvoxTempSensor::kInMinimumInterval, kCtInt)->intValue = 10;
    Source(sensor, CInstNetvoxTempSensor::kInMaximumInterval, kCtInt)->intValue = 60;
    Source(sensor, CInstNetvoxTempSensor::kInReportableChange, kCtInt)->intValue = 5;
    // Drops the lines from starting and connecting, so the comparison below sees just what the
    // trigger causes.
    library.log.clear();
    // Triggering one of the three inputs sends all three values: the logged line ends in 10 60 5.
    Trigger(sensor, CInstNetvoxTempSensor::kInMaximumInterval);
    EXPECT_EQ(library.log, (std::vector<std::string>{"report 1026 1 41 10 60 5"}));
}

TEST_F(NetvoxTest, UsbSecondWordOfZeroInitialisesNothing)
{
    auto* usb = Add<CInstNetvoxUSB>();
    Source(usb, CInstNetvoxUSB::kInFirstWord, kCtInt)->intValue = 3;
    RecordingInst* second = Source(usb, CInstNetvoxUSB::kInSecondWord, kCtInt);
    // The second source still holds its initial value. The first word alone, 3, must not lead to a
    // call to the library.
    Trigger(usb, CInstNetvoxUSB::kInInitialise);
    EXPECT_TRUE(library.log.empty());
    EXPECT_FALSE(IsNetvoxNetworkReady());
    EXPECT_EQ(usb->R2L_GetString(0, CInstNetvoxUSB::kOutStatus), "Not Connected");

    second->intValue = 2;
    // Now the call is made and the library itself refuses, so the log has the init line and the
    // status gives the library's reason.
    library.initAnswer = netvox::kInitDeviceNotFound;
    Trigger(usb, CInstNetvoxUSB::kInInitialise);
    EXPECT_EQ(library.log, (std::vector<std::string>{"init 3 2"}));
    EXPECT_EQ(usb->R2L_GetString(0, CInstNetvoxUSB::kOutStatus), "Device Not Found");
    library.initAnswer = netvox::kInitOk;
    // After a refusal the same component can try again with nothing else reset.
    Trigger(usb, CInstNetvoxUSB::kInInitialise);
    EXPECT_TRUE(usb->R2L_GetBoolean(0, CInstNetvoxUSB::kOutReady));
    // Detaching the USB component takes the network down for the whole process, not just for
    // itself.
    usb->OnDetach();
    EXPECT_FALSE(IsNetvoxNetworkReady());
    EXPECT_EQ(library.log.back(), "invalidate");
}

TEST_F(NetvoxTest, LinuxLibraryFailsItsCheckWithOneMessage)
{
    netvox::SetLibrary(nullptr);
    // Forgets messages shown by earlier tests, which could otherwise keep this one from appearing;
    // the next line discards boxes already recorded.
    ResetDriverCheckMessages();
    platform::TakeRecordedMessageBoxes();
    auto* usb = Add<CInstNetvoxUSB>();
    Trigger(usb, CInstNetvoxUSB::kInInitialise);
    // The second attempt fails the same check but must not show another box. No words are linked
    // here, so the message does not depend on them.
    Trigger(usb, CInstNetvoxUSB::kInInitialise);
    EXPECT_EQ(TakeShownMessageBoxes(1).size(), 1u);
    EXPECT_FALSE(IsNetvoxNetworkReady());
}

} // namespace
