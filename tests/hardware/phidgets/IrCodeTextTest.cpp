// The infrared transceiver's code texts on their own: codes as digit pairs, learned codes and
// their way back into a record for sending.
#include "hardware/phidgets/IrCodeText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

IrCodeInfo SampleInfo(int repeatTimings)
{
    IrCodeInfo info;
    for (size_t i = 0; i < info.numbers.size(); ++i)
        info.numbers[i] = int32_t(i * 10 + 1);
    for (int i = 0; i < repeatTimings; ++i)
        info.repeat[i] = 500 + i;
    info.minimumRepeat = 2;
    std::memcpy(info.toggleMask.data(), "\x01\x02", 2);
    info.carrierFrequency = 38000;
    info.dutyCycle = 33;
    return info;
}

bool SameRecord(const IrCodeInfo& a, const IrCodeInfo& b)
{
    return std::memcmp(&a, &b, sizeof(IrCodeInfo)) == 0;
}

TEST(IrCodeText, CodesAreLowerCaseDigitPairs)
{
    const uint8_t code[] = {0x12, 0xAB, 0x05};
    EXPECT_EQ(FormatIrCode(code, 3), "12ab05");
    EXPECT_EQ(FormatIrCode(code, 0), "");
}

TEST(IrCodeText, TheRecordIsWrittenFieldByField)
{
    EXPECT_EQ(FormatIrCodeInfo(SampleInfo(2)),
              "1,11,21,31,41,51,61,71,81,91,101,500,501,|,2,\x01\x02,38000,33");
    IrCodeInfo noMask = SampleInfo(0);
    noMask.toggleMask = {};
    EXPECT_EQ(FormatIrCodeInfo(noMask), "1,11,21,31,41,51,61,71,81,91,101,|,2,,38000,33");
    // Every timing set: no end mark.
    std::string full = FormatIrCodeInfo(SampleInfo(26));
    EXPECT_EQ(full.find('|'), std::string::npos);
    EXPECT_NE(full.find(",525,2,"), std::string::npos);
}

TEST(IrCodeText, ALearnedTextComesBackUnchanged)
{
    for (int timings : {0, 1, 2, 25, 26})
    {
        SCOPED_TRACE(timings);
        IrCodeInfo info = SampleInfo(timings);
        std::string text = "12ab05," + FormatIrCodeInfo(info);
        auto sent = ParseIrLearnedText(text);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->data, (std::vector<uint8_t>{0x12, 0xAB, 0x05}));
        EXPECT_TRUE(SameRecord(sent->info, info));

        // Split over lines after the commas, or with line breaks in place of them.
        std::string afterCommas = text;
        std::string inPlace = text;
        for (size_t at = 0; (at = afterCommas.find(',', at)) != std::string::npos; at += 3)
            afterCommas.insert(at + 1, "\r\n");
        for (char& c : inPlace)
            if (c == ',')
                c = '\n';
        for (const std::string& lines : {afterCommas, inPlace, "  " + text + "\r\n"})
        {
            auto again = ParseIrLearnedText(lines);
            ASSERT_TRUE(again) << lines;
            EXPECT_EQ(again->data, sent->data);
            EXPECT_TRUE(SameRecord(again->info, info));
        }
    }
}

TEST(IrCodeText, TextsThatLackWhatSendingNeedsGiveNothing)
{
    std::string info = FormatIrCodeInfo(SampleInfo(2));
    const std::string refused[] = {
        "12ab05",
        "",
        // Fewer than 26 timings and no end mark.
        "12ab05,1,11,21,31,41,51,61,71,81,91,101,500,501,2,x,38000,33",
        // Parts missing after the pattern.
        "12ab05,1,11,21,31,41,51,61,71,81,91,101,500,|,2,x,38000",
        // Fewer than sixteen parts.
        "12ab05,1,2,3",
        // Three bytes of code for a bit count of 25.
        "12ab05,25,11,21,31,41,51,61,71,81,91,101,|,2,x,38000,33",
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(ParseIrLearnedText(text)) << text;
    EXPECT_TRUE(ParseIrLearnedText("12ab05,24,11,21,31,41,51,61,71,81,91,101,|,2,x,38000,33"));
}

TEST(IrCodeText, HexDigitsAreReadInPairs)
{
    std::string info = "," + FormatIrCodeInfo(SampleInfo(1));
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"ff0", {0xff}},        // an odd last digit is dropped
        {"1g2h", {0x01, 0x02}}, // a character that is no digit ends its number
        {"g1", {0x00}},
        {"ABcd", {0xab, 0xcd}},
    };
    for (const auto& [code, bytes] : cases)
    {
        auto sent = ParseIrLearnedText(code + info);
        ASSERT_TRUE(sent) << code;
        EXPECT_EQ(sent->data, bytes) << code;
    }
}

TEST(IrCodeText, AToggleMaskKeepsItsFirstSixteenCharacters)
{
    std::string text = "01,1,11,21,31,41,51,61,71,81,91,101,|,2,abcdefghijklmnopqrs,38000,33";
    auto sent = ParseIrLearnedText(text);
    ASSERT_TRUE(sent);
    EXPECT_EQ(std::string(sent->info.toggleMask.begin(), sent->info.toggleMask.end()),
              "abcdefghijklmnop");
}

} // namespace
