// The Phidgets device base against the fake library: opening by address, attach and detach
// through sync events, re-applying linked settings, refusing other devices, closing, and
// destruction while the library still reports.
#include "hardware/phidgets/InstPhidgets.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "hardware/DriverGroups.h"
#include "hardware/phidgets/InstPhidgetsIfKit.h"
#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int kProbeSerial = 4711;
constexpr int kProbeDeviceId = 64;

// A member of the family with connectors of every kind the base treats apart: input 2 and 3
// Boolean, 4 Trigger, 5 Int; it records the inputs its triggers reach.
class ProbePhidgets : public CInstPhidgets
{
public:
    ProbePhidgets(CInstCustom* parent, platform::PointF position)
        : CInstPhidgets(0, parent, position)
    {
        const int inputTypes[] = {kCtTrigger, kCtString,  kCtBoolean,
                                  kCtBoolean, kCtTrigger, kCtInt};
        for (int type : inputTypes)
        {
            int index = static_cast<int>(m_inputs.size());
            m_inputs.push_back(
                new CConnectorIn(this, index, -1, static_cast<int16_t>(2 * index + 1)));
            m_inputs.back()->SetType(type);
        }
        m_outputs.push_back(new CConnectorOut(this, 0, 5, 1));
        m_outputs.back()->SetType(kCtBoolean);
    }
    void CreateHandle() override
    {
        phidgets::BoundLibrary()->CPhidgetInterfaceKit_create(&m_handle);
    }
    bool IsSupportedDevice(int32_t deviceId) override { return deviceId == kProbeDeviceId; }
    void L2R_TriggerId(int32_t passId, int index) override
    {
        triggered.push_back(index);
        CInstPhidgets::L2R_TriggerId(passId, index);
    }

    std::vector<int> triggered;
};

class PhidgetsBase : public PhidgetsBench
{
protected:
    PhidgetsBase()
    {
        probe = Add<ProbePhidgets>();
        address = Source(probe, CInstPhidgets::kInAddress, kCtString);
        watcher = Watch(probe);
        watcher->onTrigger = [this](int32_t, int) { seen.push_back(probe->IsConnected()); };
    }
    // Takes the component out of its module, without detaching it, and destroys it.
    void Destroy(CInst* component)
    {
        auto& components = schematic.root->m_content->m_components;
        components.erase(std::find(components.begin(), components.end(), component));
        delete component;
    }

    ProbePhidgets* probe = nullptr;
    RecordingInst* address = nullptr;
    RecordingInst* watcher = nullptr;
    // The connected flag each time output 0 fired.
    std::vector<bool> seen;
};

TEST_F(PhidgetsBase, EachAddressOpensTheLibraryAsItSays)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "CPhidget_open(-1)"},
        {"4711", "CPhidget_open(4711)"},
        {"4711, office", "CPhidget_openRemote(4711, \"office\", \"\")"},
        {"4711, 10.0.0.7, 5001", "CPhidget_openRemoteIP(4711, \"10.0.0.7\", 5001, \"\")"},
        {"4711, office, secret", "CPhidget_openRemote(4711, \"office\", \"secret\")"},
        {"4711, 10.0.0.7, 5001, secret",
         "CPhidget_openRemoteIP(4711, \"10.0.0.7\", 5001, \"secret\")"},
        {"4711, lab.server.lan, secret",
         "CPhidget_openRemote(4711, \"lab.server.lan\", \"secret\")"},
    };
    Connect(probe, address, cases[0].first);
    EXPECT_THAT(fake.TakeLog(),
                ElementsAre("CPhidgetInterfaceKit_create()", "CPhidget_close()", cases[0].second));
    for (const auto& [text, call] : cases)
    {
        Connect(probe, address, text);
        // The handle is made once and closed before every open.
        EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidget_close()", call)) << text;
    }
}

TEST_F(PhidgetsBase, AnAttachConnectsAndReappliesTheLinkedSettings)
{
    Source(probe, 2, kCtBoolean);
    Source(probe, 4, kCtTrigger);
    Source(probe, 5, kCtInt);
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Connect(probe, address);

    EXPECT_TRUE(probe->IsConnected());
    EXPECT_TRUE(probe->R2L_GetBoolean(0, CInstPhidgets::kOutConnected));
    // Not connected while it reopens, then connected once the attach arrives.
    EXPECT_THAT(seen, ElementsAre(false, true));
    // The connect trigger, then the linked inputs from 2 on that are not triggers.
    EXPECT_THAT(probe->triggered, ElementsAre(0, 2, 5));
}

TEST_F(PhidgetsBase, NothingHappensOnTheLibraryThreadUntilTheGuiThreadDelivers)
{
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Trigger(probe, CInstPhidgets::kInConnect);
    fake.Wait();
    EXPECT_FALSE(probe->IsConnected());
    EXPECT_EQ(Queue().GetCount(), 1u);
    Queue().DeliverAll();
    EXPECT_TRUE(probe->IsConnected());
}

TEST_F(PhidgetsBase, AnUnsupportedDeviceIsClosedAtOnce)
{
    fake.Plug(kProbeSerial, 129, "InterfaceKit");
    Connect(probe, address);
    EXPECT_FALSE(probe->IsConnected());
    EXPECT_THAT(seen, ElementsAre(false, false));
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetInterfaceKit_create()", "CPhidget_close()",
                                            "CPhidget_open(-1)", "CPhidget_close()"));
    EXPECT_THAT(probe->triggered, ElementsAre(0));
}

TEST_F(PhidgetsBase, UnpluggingAndPluggingBackFollowWithoutTriggers)
{
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Connect(probe, address, "4711");
    fake.TakeLog();
    seen.clear();

    fake.Unplug(kProbeSerial);
    Deliver();
    EXPECT_FALSE(probe->IsConnected());
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Deliver();
    EXPECT_TRUE(probe->IsConnected());
    EXPECT_THAT(seen, ElementsAre(false, true));
    // The handle stayed open and waited for the device.
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
    EXPECT_THAT(probe->triggered, ElementsAre(0));
}

// The attach of the first open arrives after the device went and the component opened
// again: the new search goes on and finds the device when it comes back.
TEST_F(PhidgetsBase, AStaleAttachLeavesTheNewSearchRunning)
{
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Trigger(probe, CInstPhidgets::kInConnect);
    fake.Wait();
    fake.Unplug(kProbeSerial);
    Trigger(probe, CInstPhidgets::kInConnect);
    Deliver();
    EXPECT_FALSE(probe->IsConnected());
    fake.TakeLog();

    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Deliver();
    EXPECT_TRUE(probe->IsConnected());
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

TEST_F(PhidgetsBase, AnAttachAfterTheDeviceWasClosedIsIgnored)
{
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Trigger(probe, CInstPhidgets::kInConnect);
    fake.Wait();
    // Closed before the attach is delivered.
    Queue().DeliverAll();
    ASSERT_TRUE(probe->IsConnected());
    fake.Unplug(kProbeSerial);
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    fake.Wait();
    probe->Detach();
    fake.TakeLog();
    Queue().DeliverAll();
    EXPECT_FALSE(probe->IsConnected());
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

TEST_F(PhidgetsBase, ConnectingAgainFirstShowsNotConnected)
{
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Connect(probe, address);
    seen.clear();
    Connect(probe, address);
    EXPECT_THAT(seen, ElementsAre(false, true));
}

TEST_F(PhidgetsBase, OnlyInputZeroWithAnEngineOpens)
{
    Trigger(probe, 1);
    Trigger(probe, 2);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());

    ProbePhidgets loose(nullptr, {0, 0});
    Trigger(&loose, CInstPhidgets::kInConnect);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

TEST_F(PhidgetsBase, DetachingFromTheSchematicClosesAConnectedDevice)
{
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Connect(probe, address);
    fake.TakeLog();
    probe->Detach();
    EXPECT_FALSE(probe->IsConnected());
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidget_close()"));
    // Attaching again does not reopen.
    probe->Attach();
    Deliver();
    EXPECT_FALSE(probe->IsConnected());
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

// Never attached, or attached and unplugged: the handle searches until the component leaves
// the schematic, and a device plugged in after that connects nothing.
TEST_F(PhidgetsBase, DetachingFromTheSchematicEndsASearch)
{
    const bool attachedFirst[] = {false, true};
    for (bool attached : attachedFirst)
    {
        if (attached)
        {
            fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
            Connect(probe, address, "4711");
            ASSERT_TRUE(probe->IsConnected());
            fake.Unplug(kProbeSerial);
        }
        else
            Connect(probe, address, "4711");
        Deliver();
        ASSERT_FALSE(probe->IsConnected()) << attached;
        fake.TakeLog();
        seen.clear();

        probe->Detach();
        EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidget_close()")) << attached;
        fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
        Deliver();
        EXPECT_FALSE(probe->IsConnected()) << attached;
        EXPECT_THAT(seen, IsEmpty()) << attached;
        EXPECT_THAT(fake.TakeLog(), IsEmpty()) << attached;

        fake.Unplug(kProbeSerial);
        Deliver();
        probe->Attach();
    }
}

TEST_F(PhidgetsBase, WithoutTheLibraryNothingIsCalled)
{
    ScopedDriverLibraryFolder nothing(ScopedDriverLibraryFolder::EmptyFolder());
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Connect(probe, address);
    EXPECT_FALSE(probe->IsConnected());
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
    EXPECT_THAT(seen, IsEmpty());
}

TEST_F(PhidgetsBase, OutputsAndQueries)
{
    EXPECT_EQ(probe->GetRequiredDllGroups(), kDllGroupPhidgets);
    EXPECT_FALSE(probe->IsInputLinked(0));
    EXPECT_FALSE(probe->IsInputLinked(2));
    Source(probe, 0, kCtTrigger);
    Source(probe, 2, kCtBoolean);
    EXPECT_FALSE(probe->IsInputLinked(0));
    EXPECT_TRUE(probe->IsInputLinked(1));
    EXPECT_TRUE(probe->IsInputLinked(2));
    EXPECT_FALSE(probe->IsInputLinked(3));
    EXPECT_FALSE(probe->R2L_GetBoolean(0, 1));

    probe->UpdateOutputs();
    EXPECT_THAT(TriggeredInputs(watcher), ElementsAre(0));
}

TEST_F(PhidgetsBase, AHandleThatNeverAttachedIsClosedBeforeItIsDeleted)
{
    Connect(probe, address, "4711");
    fake.TakeLog();
    Destroy(probe);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidget_close()", "CPhidget_delete()"));
}

TEST_F(PhidgetsBase, AConnectedDeviceIsClosedBeforeItIsDeleted)
{
    fake.Plug(kProbeSerial, kProbeDeviceId, "InterfaceKit");
    Connect(probe, address);
    fake.TakeLog();
    Destroy(probe);
    EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidget_close()", "CPhidget_delete()"));
}

TEST_F(PhidgetsBase, AComponentThatNeverOpenedOnlyDeletesItsHandle)
{
    auto* kit = Add<CInstPhidgets0_0_4>();
    Destroy(kit);
    Destroy(probe);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

// Every handler of the handle fires while the destructor closes it: each finds the
// component gone and posts nothing (the sanitizer build sees any use of the dying component).
TEST_F(PhidgetsBase, NotificationsDuringDestructionDoNothing)
{
    auto* kit = Add<CInstPhidgets8_8_8>();
    RecordingInst* kitAddress = Source(kit, CInstPhidgets::kInAddress, kCtString);
    fake.Plug(kProbeSerial, 69, "InterfaceKit");
    Connect(kit, kitAddress);
    ASSERT_TRUE(kit->IsConnected());
    Connect(probe, address, "99");
    ASSERT_FALSE(probe->IsConnected());

    fake.NotifyDuringClose(true);
    Destroy(kit);
    Destroy(probe);
    fake.Wait();
    EXPECT_EQ(Queue().GetCount(), 0u);
    EXPECT_THAT(fake.TakeLog(), Not(Contains("CPhidget_delete() while open")));
}

} // namespace
