// The infrared transceiver against the fake library: received codes with their repeat count,
// learned codes and sending them back.
#include "hardware/phidgets/InstPhidgetsIR.h"

#include "hardware/phidgets/IrCodeText.h"
#include "hardware/phidgets/PhidgetsBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Ir = CInstPhidgetsIR;
constexpr int kIrSerial = 771;

// A learned code with three repeat times and one mask character. The list of repeat times varies
// in length, so its text form ends it with a bar: "9000,2250,560,|,1,A,38000,33".
IrCodeInfo LearnedInfo()
{
    IrCodeInfo info;
    info.numbers = {24, 1, 3, 4500, 560, 9000, 4500, 560, 1690, 560, 560};
    info.repeat[0] = 9000;
    info.repeat[1] = 2250;
    info.repeat[2] = 560;
    info.minimumRepeat = 1;
    info.toggleMask[0] = 'A';
    info.carrierFrequency = 38000;
    info.dutyCycle = 33;
    return info;
}

class PhidgetsIr : public PhidgetsBench
{
protected:
    PhidgetsIr()
    {
        ir = Add<Ir>();
        address = Source(ir, CInstPhidgets::kInAddress, kCtString);
        code = Source(ir, Ir::kInCode, kCtString);
    }
    void ConnectIr() { PlugAndConnect(ir, address, kIrSerial, 77, "IR"); }
    // Setting the code sends nothing. The text is read when the send input is triggered.
    void Send(const std::string& text)
    {
        code->stringValue = text;
        Trigger(ir, Ir::kInSend);
    }

    Ir* ir = nullptr;
    RecordingInst* address = nullptr;
    RecordingInst* code = nullptr;
};

TEST_F(PhidgetsIr, ReceivedCodesShowAsTextWithTheirRepeatCount)
{
    ConnectIr();
    RecordingInst* watcher = Watch(ir);
    // The second part says whether the code is a repeat. Repeats count up from the first
    // reception, giving 0, 1, 2, and a code that is not a repeat starts again at 0. Bytes show as
    // two lower-case hex digits each, so 0x05 is "05".
    const std::pair<std::vector<unsigned char>, int> receptions[] = {
        {{0x12, 0xAB, 0x05}, 0},
        {{0x12, 0xAB, 0x05}, 1},
        {{0x12, 0xAB, 0x05}, 1},
        {{0x01}, 0},
    };
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& [data, repeat] : receptions)
    {
        fake.FireIrCode(kIrSerial, data, repeat);
        Deliver();
        seen.emplace_back(ir->R2L_GetString(0, Ir::kOutCode),
                          ir->R2L_GetInt(0, Ir::kOutRepeatCount));
    }
    EXPECT_THAT(seen, ElementsAre(std::pair<std::string, int>{"12ab05", 0},
                                  std::pair<std::string, int>{"12ab05", 1},
                                  std::pair<std::string, int>{"12ab05", 2},
                                  std::pair<std::string, int>{"01", 0}));
    // Four receptions with two outputs each. A received code leaves the learned text empty.
    EXPECT_EQ(TriggeredInputs(watcher).size(), 8u);
    EXPECT_EQ(ir->R2L_GetString(0, Ir::kOutLearned), "");
}

TEST_F(PhidgetsIr, ALearnedCodeGoesBackThroughTheSendInputUnchanged)
{
    ConnectIr();
    IrCodeInfo info = LearnedInfo();
    fake.FireIrLearn(kIrSerial, {0x12, 0xAB, 0x05}, &info);
    Deliver();
    std::string learned = ir->R2L_GetString(0, Ir::kOutLearned);
    EXPECT_EQ(learned, "12ab05,24,1,3,4500,560,9000,4500,560,1690,560,560,9000,2250,560,|,1,A,"
                       "38000,33");
    // A learned code also shows as the received one, without its timing.
    EXPECT_EQ(ir->R2L_GetString(0, Ir::kOutCode), "12ab05");

    // The same text with a line break after each comma, which sending has to ignore. The step of 3
    // passes the comma and the two characters just inserted, so no comma is found twice.
    std::string overLines = learned;
    for (size_t at = 0; (at = overLines.find(',', at)) != std::string::npos; at += 3)
        overLines.insert(at + 1, "\r\n");
    for (const std::string& text : {learned, overLines})
    {
        Send(text);
        EXPECT_THAT(fake.TakeLog(), ElementsAre("CPhidgetIR_Transmit(12ab05)"));
        std::vector<unsigned char> sent;
        IrCodeInfo sentInfo;
        ASSERT_TRUE(fake.SentIrCode(sent, &sentInfo));
        EXPECT_THAT(sent, ElementsAre(0x12, 0xAB, 0x05));
        // Compares every byte, including the repeat times and mask characters that the text leaves
        // out, so reading the text back must restore those as well.
        EXPECT_EQ(std::memcmp(&sentInfo, &info, sizeof info), 0);
    }
}

TEST_F(PhidgetsIr, TextsThatLackWhatSendingNeedsSendNothing)
{
    ConnectIr();
    // In turn: a code without its timing, no text at all, and a full list that lacks the bar after
    // its repeat times.
    for (const char* text :
         {"12ab05", "", "12ab05,24,1,3,4500,560,9000,4500,560,1690,560,560,9000,1,A,38000,33"})
        Send(text);
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

TEST_F(PhidgetsIr, NothingIsSentWhileNotConnected)
{
    IrCodeInfo info = LearnedInfo();
    // A complete text that would be sent if a device were there, so the missing connection is the
    // only reason for the empty log.
    Send("12ab05," + FormatIrCodeInfo(info));
    EXPECT_THAT(fake.TakeLog(), IsEmpty());
}

} // namespace
