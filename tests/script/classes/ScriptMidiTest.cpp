/*
 * Checks the script class Midi by what its objects answer after being built, changed, loaded or
 * marshalled. A message is given as a status name or number, an optional channel and data bytes,
 * or as hexadecimal SysEx text. Input that makes no message, such as an unknown name, gives the
 * empty message [0, 1, 0, 0] without bytes, while nil for a number raises TypeError.
 */
#include "script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{

// Each code makes a Midi; the expected text is its to_array and its bytes in hexadecimal.
TEST(ScriptMidi, BuildsAndChangesMessagesAsTheTableSays)
{
    // to_array shows the status without its channel, the channel counted from 1, and two data
    // bytes; the bytes carry the channel less 1 in the low half of the status. So 'noteon', 2, 60,
    // 100 gives 91 3C 64. A named note on without a velocity gets 127, but the number 0x91 brings
    // its own channel 2 and gets 0. Data keeps its low seven bits: 300 becomes 44.
    const ScriptCase cases[] = {
        {"Midi.new('noteon', 60)", "[144, 1, 60, 127] 903C7F"},
        {"Midi.new(0x91, 60)", "[144, 2, 60, 0] 913C00"},
        {"Midi.new('noteon', 2, 60, 100)", "[144, 2, 60, 100] 913C64"},
        {"Midi.new('NoteOff', 60, 5)", "[128, 1, 60, 5] 803C05"},
        {"Midi.new('cc', 7, 100)", "[176, 1, 7, 100] B00764"},
        {"Midi.new('bogus', 60)", "[0, 1, 0, 0] "},
        {"Midi.new", "[0, 1, 0, 0] "},
        {"Midi.new(1, 2, 3, 4, 5)", "[0, 1, 0, 0] "},
        // Program change and channel pressure keep two bytes.
        {"Midi.new('pc', 0, 5, 0)", "[192, 1, 5, 0] C005"},
        {"Midi.new('on', 17, 60, 1)", "[144, 1, 60, 1] 903C01"},
        // Any channel but 0 gives (n - 1) & 15, below 1 too.
        {"Midi.new('on', 0, 60, 1)", "[144, 1, 60, 1] 903C01"},
        {"Midi.new('on', -1, 60, 1)", "[144, 15, 60, 1] 9E3C01"},
        {"Midi.new('on', -16, 60, 1)", "[144, 16, 60, 1] 9F3C01"},
        {"Midi.new(0x300 + 0x90, 300, 2)", "[144, 1, 44, 2] 902C02"},
        {"Midi.new('F07E7F0901')", "[\"F07E7F0901F7\", 6] F07E7F0901F7"},
        {"m = Midi.new('noteon', 60); m.status = 0xF8; m", "[248, 0, 0, 0] F8"},
        {"m = Midi.new('noteon', 60); m.status = 0xF0; m", "[144, 1, 60, 127] 903C7F"},
        {"m = Midi.new('noteon', 60); m.status = 0x85; m", "[128, 1, 60, 127] 803C7F"},
        {"m = Midi.new('noteon', 60); m.status = 0x10; m", "[0, 1, 0, 0] "},
        {"m = Midi.new('noteon', 60); m.channel = 17; m", "[144, 1, 60, 127] 903C7F"},
        {"m = Midi.new('noteon', 60); m.channel = 3; m.data1 = 0x140; m.data2 = 9; m",
         "[144, 3, 64, 9] 924009"},
        {"m = Midi.new; m.data1 = 5; m.channel = 2; m", "[0, 1, 0, 0] "},
        {"m = Midi.new; m.sysex = '0102'; m", "[\"F00102F7\", 4] F00102F7"},
        {"Midi._load('144:2:60:127:')", "[144, 2, 60, 127] 913C7F"},
        {"Midi._load('248:0:0:0:')", "[248, 0, 0, 0] F8"},
        {"Midi._load(Midi.new('cc', 3, 7, 1)._dump(0))", "[176, 3, 7, 1] B20701"},
        {"Marshal.load(Marshal.dump(Midi.new('pb', 0, 64)))", "[224, 1, 0, 64] E00040"},
        {"Midi.new('noteon', 60).dup", "[144, 1, 60, 127] 903C7F"},
    };
    // The parentheses give m the value of the last statement, so a row may hold several. An empty
    // message leaves the blank at the end of its expected text.
    for (const ScriptCase& c : cases)
        EXPECT_EQ(EvaluateScript("m = (" + std::string(c.code) +
                                 "); m.to_array.inspect + ' ' + m._dump(0)"),
                  c.expected)
            << c.code;
}

TEST(ScriptMidi, GettersOfSysExAndEmptyMessages)
{
    // The missing end byte F7 is added, so five bytes given become six.
    EXPECT_EQ(EvaluateScript(
                  "m = Midi.new('F07E7F0901'); [m.sysex, m.bytes, m.status, m.channel].inspect"),
              "[\"F07E7F0901F7\", 6, 240, 0]");
    EXPECT_EQ(EvaluateScript("m = Midi.new('noteon', 60); [m.sysex, m.bytes].inspect"),
              "[\"\", 0]");
    EXPECT_EQ(EvaluateScript("m = Midi.new('junk', 60); [m.status, m.channel].inspect"), "[0, 1]");
    // Text without the last colon is hexadecimal text.
    EXPECT_EQ(EvaluateScript("Midi._load('144:2:60:127').status"), "240");
}

TEST(ScriptMidi, StatusSetterAnswersTheObject)
{
    // Called through send because a plain Ruby assignment has the assigned value as its result,
    // whatever the method returns.
    for (const char* status : {"0x85", "0xF0", "0xF8", "0x10"})
        EXPECT_EQ(EvaluateScript(std::string("m = Midi.new('noteon', 60); m.send(:status=, ") +
                                 status + ").equal?(m)"),
                  "True")
            << status;
}

TEST(ScriptMidi, WrongNumbersRaiseBeforeAnythingChanges)
{
    EXPECT_EQ(EvaluateScript("begin; Midi.new('noteon', nil); rescue TypeError; 'type'; end"),
              "type");
    // initialize_copy is private in Ruby, so send is needed to hand it something that is not a
    // Midi.
    EXPECT_EQ(EvaluateScript("begin; Midi.new.send(:initialize_copy, 5); rescue TypeError; 'type'; "
                             "end"),
              "type");
}

TEST(ScriptMidi, MarshalTextIgnoresTheLocale)
{
    // Marshal data is binary, so its hexadecimal digits are compared.
    std::string plain = EvaluateScript("Marshal.dump(Midi.new('cc', 1, 2)).unpack1('H*')");
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Given a locale name, setlocale answers the locale now set and not the one before, or null if
    // it cannot be set. That is why "C" is put back by name below.
    ASSERT_NE(previous, nullptr);
    std::string comma = EvaluateScript("Marshal.dump(Midi.new('cc', 1, 2)).unpack1('H*')");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(comma, plain);
}

} // namespace
