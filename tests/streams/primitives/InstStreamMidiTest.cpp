// The MIDI-driven streams: the scaled value of each matching message in every lane of the
// stream, other messages ignored, and the controller's initial value and rescaling.

#include "streams/primitives/InstStreamMidi.h"
#include "engine/MidiMessage.h"
#include "graph/GraphFixture.h"
#include "streams/StreamBench.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

// Sends short MIDI messages straight to stream components and checks the value they hold, either
// in the lanes of a compiled stream after one sample or through GetCellValue without compiling.
// The table tests build a new bench for each row, so no message carries over to the next. The
// fixture drives the controller stream from four linked sources, whose fields a test changes
// before announcing the change with Change().
std::array<float, 4> AllLanes(float value)
{
    return {value, value, value, value};
}

// Each message travels under a new pass id, so successive sends count as separate events.
void Send(CInst* component, int status, int data1, int data2)
{
    component->L2R_MidiEvent(component->NewPassId(),
                             CMidiMessage::FromShortMessage(status, data1, data2), 0);
}

struct MidiCase
{
    int typeId;
    int status;
    int data1;
    int data2;
    float expected;
};

TEST(InstStreamMidi, EachStreamTakesTheScaledValueOfItsMessages)
{
    // Worked scales: 1187 gives data1 / 127, so 64 gives 64/127. 1188 joins the bytes as data1 +
    // 128 * data2, subtracts 8192 and divides by 8192: 0x7F, 0x7F is 16383 and gives 8191/8192.
    // 1186 gives data2 / 127 for controller 0. The low four bits of the status, the channel, vary
    // between rows and do not matter.
    const MidiCase cases[] = {
        {1187, 0xD0, 127, 0, 1.0f},
        {1187, 0xD5, 0, 0, 0.0f},
        {1187, 0xD0, 64, 0, 64.0f / 127.0f},
        {1188, 0xE0, 0x00, 0x40, 0.0f},
        {1188, 0xE3, 0x7F, 0x7F, 8191.0f / 8192.0f},
        {1188, 0xEF, 0x00, 0x00, -1.0f},
        {1186, 0xB0, 0, 127, 1.0f},
        {1186, 0xB9, 0, 0, 0.0f},
        // Data bytes are taken as they come, the top bit included.
        {1187, 0xD0, 0xFF, 0, 255.0f / 127.0f},
        {1188, 0xE0, 0x80, 0x40, 128.0f / 8192.0f},
        {1186, 0xB0, 0, 0xFE, 2.0f},
    };
    for (const MidiCase& row : cases)
    {
        StreamBench bench;
        CInst* stream = bench.Add(row.typeId);
        ASSERT_NE(dynamic_cast<CInstStreamMidiBase*>(stream), nullptr) << row.typeId;
        stream->UpdateOutputs(); // as after a load
        bench.Watch(stream, 0);
        bench.Compile();
        Send(stream, row.status, row.data1, row.data2);
        bench.Run(1);
        EXPECT_EQ(bench.Lanes<float>(stream, 0), AllLanes(row.expected))
            << row.typeId << " " << row.status << " " << row.data1 << " " << row.data2;
    }
}

TEST(InstStreamMidi, OtherMessagesLeaveTheValue)
{
    // Each status belongs to another kind of message than its stream takes. For 1186 the data
    // would otherwise match: controller 0 with 100 would give 100/127.
    const struct
    {
        int typeId;
        int status;
    } cases[] = {{1187, 0xE0}, {1187, 0xB0}, {1187, 0x90}, {1188, 0xD0},
                 {1188, 0xA0}, {1186, 0xD0}, {1186, 0xE0}, {1186, 0xF0}};
    for (const auto& row : cases)
    {
        StreamBench bench;
        auto* stream = bench.Add<CInstStreamMidiBase>(row.typeId);
        ASSERT_NE(stream, nullptr);
        const float before = stream->GetCellValue();
        Send(stream, row.status, 0, 100);
        EXPECT_EQ(stream->GetCellValue(), before) << row.typeId << " " << row.status;
    }
}

class MidiControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = bench.Add<CInstStreamMidiCC>(CInstStreamMidiCC::kTypeId);
        ASSERT_NE(controller, nullptr);
        // Inputs 1 to 4 are the controller number, minimum, maximum and initial value. Only the
        // number is an integer.
        for (int input = 1; input <= 4; ++input)
        {
            auto* source = new RecordingInst(bench.GetRoot(), 0, 1, input == 1 ? kCtInt : kCtFloat);
            bench.GetRoot()->m_content->AddComponent(source);
            bench.Link(source, 0, controller, input);
            sources[size_t(input)] = source;
        }
        sources[1]->intValue = 7;
        sources[2]->floatValue = 10.0f;
        sources[3]->floatValue = 20.0f;
        sources[4]->floatValue = 0.5f;
        // Has the controller take in the values just set, so each test starts at the initial value
        // 0.5.
        controller->UpdateOutputs();
    }
    // Writing a source's field notifies nobody; this trigger tells the controller which input
    // changed.
    void Change(int input) { controller->L2R_TriggerId(controller->NewPassId(), input); }

    StreamBench bench;
    CInstStreamMidiCC* controller = nullptr;
    // Indexed by input number, so element 0 stays null.
    std::array<RecordingInst*, 5> sources{};
};

TEST_F(MidiControllerTest, ShowsItsInitialValueUntilItsFirstMessage)
{
    EXPECT_EQ(controller->GetCellValue(), 0.5f);
    sources[4]->floatValue = 0.75f;
    Change(4);
    EXPECT_EQ(controller->GetCellValue(), 0.75f);
    Send(controller, 0xB0, 8, 127); // another controller
    EXPECT_EQ(controller->GetCellValue(), 0.75f);
    // Channel 4 is accepted, as only the controller number has to match; 127 gives the maximum,
    // 20.
    Send(controller, 0xB4, 7, 127);
    EXPECT_EQ(controller->GetCellValue(), 20.0f);
    // The initial value no longer shows once a message arrived.
    Change(4);
    EXPECT_EQ(controller->GetCellValue(), 20.0f);
}

TEST_F(MidiControllerTest, RescalesOnANewMinimumOrMaximumWithoutAMessage)
{
    Send(controller, 0xB0, 7, 127);
    EXPECT_EQ(controller->GetCellValue(), 20.0f);
    // The last message, 127, still stands for full scale, so the range 10 to 30 now gives 30.
    // Below, a message of 0 sits on the minimum and follows it from 10 to -4.
    sources[3]->floatValue = 30.0f;
    Change(3);
    EXPECT_EQ(controller->GetCellValue(), 30.0f);
    Send(controller, 0xB0, 7, 0);
    sources[2]->floatValue = -4.0f;
    Change(2);
    EXPECT_EQ(controller->GetCellValue(), -4.0f);
}

TEST_F(MidiControllerTest, ANewControllerNumberDoesNotRewriteTheCell)
{
    Send(controller, 0xB0, 7, 127);
    sources[1]->intValue = 9;
    sources[2]->floatValue = 0.0f;
    // Only input 1 is announced, and the value from the last message stays until a message with
    // the new number 9 arrives.
    Change(1);
    EXPECT_EQ(controller->GetCellValue(), 20.0f);
    Send(controller, 0xB0, 7, 0); // the old number no longer matches
    EXPECT_EQ(controller->GetCellValue(), 20.0f);
    Send(controller, 0xB0, 9, 127);
    // 127 lands on the maximum, whatever the minimum is.
    EXPECT_EQ(controller->GetCellValue(), 1.0f * 20.0f);
}

// With nothing linked, the controller number is 0, the range 0 to 1 and the initial value 0.
TEST(InstStreamMidiController, InputsWithoutLinksGiveZeroToOne)
{
    StreamBench bench;
    auto* controller = bench.Add<CInstStreamMidiCC>(CInstStreamMidiCC::kTypeId);
    ASSERT_NE(controller, nullptr);
    controller->UpdateOutputs();
    EXPECT_EQ(controller->GetCellValue(), 0.0f);
    Send(controller, 0xB0, 0, 127);
    EXPECT_EQ(controller->GetCellValue(), 1.0f);
}

} // namespace
