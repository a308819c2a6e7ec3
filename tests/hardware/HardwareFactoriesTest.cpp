// The hardware component ids create their classes with the connectors of their descriptors.
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/GraphFixture.h"
#include "hardware/DriverGroups.h"
#include "hardware/InstComPortString.h"
#include "hardware/InstHID.h"
#include "hardware/controllers/InstWiiNunchuck.h"
#include "hardware/controllers/InstWiimote.h"
#include "hardware/controllers/InstWiimoteIR.h"
#include "hardware/controllers/InstXBox360.h"
#include "hardware/dmx/InstDMX.h"
#include "hardware/emacsys/InstEmacsys.h"
#include "hardware/emacsys/InstEmacsysGSM.h"
#include "hardware/labjack/InstLabJack.h"
#include "hardware/mcdaq/InstMCDAQ.h"
#include "hardware/netvox/InstNetvox.h"
#include "hardware/netvox/InstNetvoxUSB.h"
#include "hardware/owl/InstOWL.h"
#include "hardware/phidgets/InstPhidgets8_8_8LCD.h"
#include "hardware/phidgets/InstPhidgetsFreqCtr.h"
#include "hardware/phidgets/InstPhidgetsGPS.h"
#include "hardware/phidgets/InstPhidgetsIR.h"
#include "hardware/phidgets/InstPhidgetsIfKit.h"
#include "hardware/phidgets/InstPhidgetsMotion.h"
#include "hardware/phidgets/InstPhidgetsOutputBoards.h"
#include "hardware/phidgets/InstPhidgetsRFID.h"
#include "hardware/phidgets/InstPhidgetsSensorBoards.h"
#include "hardware/phidgets/InstPhidgetsSpatial.h"
#include "hardware/ximea/InstXimea.h"
#include "platform/sys/GuiThread.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

namespace
{

// One expected row of the table. It is an aggregate, so rows are written as brace lists in member
// order, and the last two members may be left out to take their defaults. A row that sets
// dllGroups has to spell out ioComponent as well, because it comes first; that is why many rows
// carry a plain true.
struct FactoryCase
{
    // Passed to the factory, and also used as the label in failure messages.
    int typeId;
    // A reference because std::type_info can't be copied. The object that typeid yields lives
    // until the program ends, so the reference can't dangle.
    const std::type_info& type;
    // Connector type numbers in connector order. Position matters: the same numbers in another
    // order fail the comparison.
    std::vector<int> inputs;
    std::vector<int> outputs;
    bool ioComponent = true;
    // Compared for equality and not tested as a mask, so a component that asks for an additional
    // group fails too. The default 0 means that no group is expected.
    uint32_t dllGroups = 0;
};

// Reduces a connector list to its type numbers, so that it can be compared with a row by plain
// vector equality. The parameter is a template because the same code serves both the input and the
// output list; it needs a range of raw, non-null pointers whose targets have GetType(). An empty
// list gives an empty vector.
std::vector<int> Types(const auto& connectors)
{
    std::vector<int> types;
    for (auto* connector : connectors)
        types.push_back(connector->GetType());
    return types;
}

// Trigger and String, then count of the type: the connect and address inputs of the
// Phidgets components and their own.
std::vector<int> PhidgetsInputs(int count, int type)
{
    // PhidgetsInputs(2, kCtBoolean) gives four entries: kCtTrigger, kCtString, kCtBoolean,
    // kCtBoolean.
    std::vector<int> types = {kCtTrigger, kCtString};
    // A count of 0 appends nothing and the type is then ignored, which is how PhidgetsInputs(0, 0)
    // describes a component with just the two common inputs.
    types.insert(types.end(), count, type);
    return types;
}

// The parts in order, each a count of one type.
std::vector<int> Runs(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> types;
    // The count comes first in each pair. {{1, 3}, {1, 1}, {1, 9}, {8, 50}} gives 3, 1, 9 and then
    // eight times 50, eleven entries in all. Swapping a pair still compiles, but {50, 8} would
    // mean fifty entries of type 8.
    for (const auto& [count, type] : runs)
        types.insert(types.end(), count, type);
    return types;
}

// The types given, then count of the type.
std::vector<int> ThenRepeated(std::vector<int> types, int count, int type)
{
    // The vector was taken by value, so this extends a copy and the shared kLabJackInputs stays as
    // it is for the next row. With its 11 entries, a count of 16 gives 27 inputs and a count of 20
    // gives 31.
    types.insert(types.end(), count, type);
    return types;
}

// The LabJack inputs before the line controls.
const std::vector<int> kLabJackInputs = {9, 1, 1, 9, 3, 1, 3, 9, 3, 2, 2};

TEST(HardwareFactories, IdsCreateTheirClassesWithTheirConnectors)
{
    // Each row reads id, class, inputs, outputs, then the optional I/O flag and DLL groups. Long
    // lists are built by the helpers above, short ones are written out as numbers. The 17 outputs
    // of 564 need the parentheses of std::vector<int>(17, kCtBoolean): with braces it would be a
    // list of two elements.
    const FactoryCase cases[] = {
        {586,
         typeid(CInstComPortString),
         {3, 3, 3, 3, 3, 9, 9, 1, 3, 9, 15, 15, 9, 15, 9, 9},
         {15, 1, 9, 1, 24, 15, 3}},
        {1065, typeid(CInstHID), {3, 9, 9, 1, 9, 9}, {15, 33, 33, 33, 1}},
        {564, typeid(CInstPhidgets0_16_16), PhidgetsInputs(16, kCtBoolean),
         std::vector<int>(17, kCtBoolean), true, kDllGroupPhidgets},
        {565,
         typeid(CInstPhidgets0_0_8),
         PhidgetsInputs(8, kCtBoolean),
         {15},
         true,
         kDllGroupPhidgets},
        {566,
         typeid(CInstPhidgets0_0_4),
         PhidgetsInputs(4, kCtBoolean),
         {15},
         true,
         kDllGroupPhidgets},
        {567,
         typeid(CInstPhidgets8_8_8LCD),
         {9, 1, 1, 3, 3, 15, 3, 3, 3, 1},
         {15},
         true,
         kDllGroupPhidgets},
        {568,
         typeid(CInstPhidgetsTouch),
         PhidgetsInputs(0, 0),
         {15, 15, 15, 3},
         true,
         kDllGroupPhidgets},
        {645,
         typeid(CInstPhidgets8_8_8),
         PhidgetsInputs(8, kCtBoolean),
         {15, 3, 3, 3, 3, 3, 3, 3, 3, 15, 15, 15, 15, 15, 15, 15, 15},
         true,
         kDllGroupPhidgets},
        {569,
         typeid(CInstPhidgetsTemp),
         {9, 1, 1, 1, 1, 1, 2, 2, 2, 2},
         {15, 2, 2, 2, 2, 2},
         true,
         kDllGroupPhidgets},
        {570, typeid(CInstPhidgetsAccel), {9, 1, 2, 2, 2}, {15, 2, 2, 2}, true, kDllGroupPhidgets},
        {576, typeid(CInstPhidgetsLED), {9, 1, 3, 3, 3, 3}, {15, 3, 3}, true, kDllGroupPhidgets},
        {1029,
         typeid(CInstPhidgetsAnalog),
         {9, 1, 15, 2, 15, 2, 15, 2, 15, 2},
         {15},
         true,
         kDllGroupPhidgets},
        {1030,
         typeid(CInstPhidgetsBridge),
         {9, 1, 3, 15, 3, 15, 3, 15, 3, 15, 3},
         {15, 2, 2, 2, 2},
         true,
         kDllGroupPhidgets},
        {571, typeid(CInstPhidgetsIR), {9, 1, 1, 9}, {15, 1, 1, 3}, true, kDllGroupPhidgets},
        {574,
         typeid(CInstPhidgetsAdvServo),
         {9, 1, 3, 3, 15, 15, 2, 2, 2, 2, 2},
         {15, 3, 15, 2, 2, 2, 2, 2, 2, 2, 2},
         true,
         kDllGroupPhidgets},
        {575,
         typeid(CInstPhidgetsStepper),
         {9, 1, 3, 15, 3, 2, 2, 2, 9},
         {15, 3, 15, 3, 2, 2, 2, 2, 2, 2, 2, 3, 3, 15, 15, 15, 15},
         true,
         kDllGroupPhidgets},
        {577,
         typeid(CInstPhidgetsMotorControl),
         {9, 1, 3, 2, 2, 2, 3, 15},
         {15, 3, 2, 2, 2, 15, 15, 15, 15, 3, 3, 3, 2},
         true,
         kDllGroupPhidgets},
        {578,
         typeid(CInstPhidgetsEncoder),
         {9, 1, 3, 15, 3},
         {15, 3, 3, 3, 3, 3, 3, 15, 15, 15, 15},
         true,
         kDllGroupPhidgets},
        {580,
         typeid(CInstPhidgetsRFID),
         PhidgetsInputs(4, kCtBoolean),
         {15, 15, 15, 1},
         true,
         kDllGroupPhidgets},
        {1027,
         typeid(CInstPhidgetsGPS),
         PhidgetsInputs(0, 0),
         {15, 15, 2, 2, 2, 2, 2},
         true,
         kDllGroupPhidgets},
        {1028,
         typeid(CInstPhidgetsFreqCtr),
         {9, 1, 15, 3, 3, 9, 15, 3, 3, 9},
         {15, 2, 3, 3, 2, 3, 3},
         true,
         kDllGroupPhidgets},
        {579,
         typeid(CInstPhidgetsSpatial),
         {9, 1, 3, 9},
         {15, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         true,
         kDllGroupPhidgets},
        {1026,
         typeid(CInstPhidgets2_2_2),
         PhidgetsInputs(2, kCtBoolean),
         {15, 3, 3, 15, 15},
         true,
         kDllGroupPhidgets},
        {583,
         typeid(CInstWiimote),
         {9, 15, 15, 15, 15, 15},
         {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2, 2, 2, 2, 2, 3}},
        {584, typeid(CInstWiimoteIR), {3}, {15, 15, 2, 2, 15, 2, 2, 15, 2, 2, 15, 2, 2}, false},
        {585, typeid(CInstWiiNunchuck), {3}, {15, 15, 15, 2, 2, 2, 2, 2, 2, 2}, false},
        {604,
         typeid(CInstEmacsys),
         {9, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15},
         {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
          15, 15, 15, 15, 3,  3,  3,  3,  3,  3,  3,  3,  3}},
        {1005, typeid(CInstEmacsysGSM), {3, 1, 1, 9, 9, 9}, {3, 3, 3, 3, 33, 33}, false},
        {1093,
         typeid(CInstXBox360),
         {3, 15, 2, 2},
         {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2, 2, 2, 2, 2, 2},
         true,
         4},
        {1025, typeid(CInstMCDAQ1208FS), Runs({{1, 3}, {1, 1}, {1, 9}, {2, 3}, {16, 50}, {1, 9}}),
         Runs({{1, 1}, {8, 2}, {16, 15}, {1, 3}})},
        {1031, typeid(CInstMCDAQ1608FS), Runs({{1, 3}, {1, 1}, {1, 9}, {8, 50}, {1, 9}}),
         Runs({{1, 1}, {8, 2}, {8, 15}, {1, 3}})},
        {1073, typeid(CInstMCDAQUSBTEMP), Runs({{1, 3}, {1, 1}, {1, 9}, {8, 50}}),
         Runs({{1, 1}, {8, 2}, {8, 15}})},
        {1032, typeid(CInstOWL), {9, 9, 3}, {15, 1, 24, 23, 2}, true, kDllGroupOwl},
        {1037, typeid(CInstNetvoxUSB), {9, 3, 3}, {15, 1}, true, kDllGroupNetvox},
        {1038,
         typeid(CInstNetvoxPowerOutlet),
         {1, 9, 9, 15, 9},
         {1, 3, 15, 3, 3, 3, 2},
         true,
         kDllGroupNetvox},
        {1039,
         typeid(CInstNetvoxTempSensor),
         {1, 9, 9, 3, 3, 3},
         {1, 3, 2, 2, 3},
         true,
         kDllGroupNetvox},
        {1040,
         typeid(CInstNetvoxAlarmSecurity),
         {1, 9, 9, 3},
         {1, 3, 1, 3, 15, 15, 15},
         true,
         kDllGroupNetvox},
        {1041,
         typeid(CInstNetvoxLightSensor),
         {1, 9, 9, 3, 3, 3},
         {1, 3, 3},
         true,
         kDllGroupNetvox},
        {1064, typeid(CInstDMX), {3, 9, 9, 1, 9}, {1}, false, kDllGroupDmx},
        {1013, typeid(CInstLabJack), ThenRepeated(kLabJackInputs, 16, kCtBooleanDisabled),
         ThenRepeated({15, 2, 2, 2, 2, 2}, 16, kCtBoolean), true, kDllGroupLabJack},
        {1014, typeid(CInstLabJackLV), ThenRepeated(kLabJackInputs, 20, kCtBooleanDisabled),
         ThenRepeated({15, 2}, 20, kCtBoolean), true, kDllGroupLabJack},
        {1024, typeid(CInstXimea), {3, 9, 9, 9, 3, 3, 3, 3, 3, 2, 3}, {16}, false, kDllGroupXimea},
    };
    // Ticks come only from the test, not from the GUI thread while a component goes.
    platform::ManualClock clock{100};
    // Declared after the clock it is given and before the schematic. Locals are destroyed in
    // reverse order, so the scope outlasts the schematic and every component, and the clock
    // outlasts the scope.
    platform::ManualGuiThreadScope scope{clock};
    // One schematic serves all rows; its root is the parent handed to each new component.
    TestSchematic schematic;
    for (const FactoryCase& entry : cases)
    {
        // All rows share the same assertions, so the id in the trace is what tells which row
        // failed.
        SCOPED_TRACE(entry.typeId);
        // The component is destroyed at the end of its iteration, before the next one is created
        // and while the schematic still exists.
        std::unique_ptr<CInst> component(CreateInstById(entry.typeId, schematic.root, {0, 0}));
        // Fatal, unlike the checks below: the following lines dereference the pointer. A null
        // result therefore ends the test and leaves the later rows unchecked.
        ASSERT_NE(component, nullptr);
        // Compares the dynamic type exactly, so an object of a class derived from the expected one
        // fails.
        EXPECT_EQ(typeid(*component), entry.type);
        // Vector equality covers length as well as order, so a missing or surplus connector fails
        // here.
        EXPECT_EQ(Types(component->m_inputs), entry.inputs);
        EXPECT_EQ(Types(component->m_outputs), entry.outputs);
        // Expected false for 584, 585, 1005, 1064 and 1024 and true for the other rows.
        EXPECT_EQ(component->IsIOComponent(), entry.ioComponent);
        // Has no field in the row: 586 is the one id expected to be a com port, and all others
        // must answer false. Adding another com port component to the table means changing this
        // condition.
        EXPECT_EQ(component->IsComPort(), entry.typeId == 586);
        EXPECT_EQ(component->GetRequiredDllGroups(), entry.dllGroups);
    }
}

} // namespace
