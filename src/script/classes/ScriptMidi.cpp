/*
 * Each script object owns one native CMidiMessage. Setters don't edit its bytes: they read the
 * current parts through small helpers that give fixed values for empty and system messages, then
 * assign a rebuilt message. Text comes in as hexadecimal bytes or as a status word with numbers,
 * and Marshal stores the hexadecimal form. Native code makes script objects through the maker
 * registered at definition time and reads them back through GetScriptMidi, which answers null
 * where the script methods would raise.
 */
#include "script/classes/ScriptMidi.h"

#include "engine/MidiMessage.h"
#include "platform/Format.h"
#include "script/RubyInternal.h"
#include "script/ScriptClasses.h"
#include "script/ScriptConversion.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace
{

// Adds the m_length message bytes to the fixed object size, so a long SysEx block reports more
// memory than a three-byte message.
size_t MessageSize(const void* data)
{
    return sizeof(CMidiMessage) + static_cast<const CMidiMessage*>(data)->m_length;
}

// The address of this object is the type's identity: MessageOf and GetScriptMidi both compare
// against it, so there must be only one.
const rb_data_type_t kMidiType =
    MakeScriptDataType("Midi", DeleteScriptData<CMidiMessage>, MessageSize);

struct StatusWord
{
    // Written in lower case, because StatusOfWord lowers its input before comparing; an entry with
    // a capital could not match.
    std::string_view word;
    // The low four bits stay 0, which means channel 1 until initialize's four-argument form puts
    // in another channel.
    uint8_t status;
};

constexpr StatusWord kStatusWords[] = {
    {"noteon", 0x90},
    {"on", 0x90},
    {"noteoff", 0x80},
    {"off", 0x80},
    {"cc", 0xB0},
    {"control", 0xB0},
    {"controlchange", 0xB0},
    {"pb", 0xE0},
    {"bend", 0xE0},
    {"pitch", 0xE0},
    {"pitchbend", 0xE0},
    {"at", 0xD0},
    {"cp", 0xD0},
    {"after", 0xD0},
    {"touch", 0xD0},
    {"aftertouch", 0xD0},
    {"channelpressure", 0xD0},
    {"pat", 0xA0},
    {"pp", 0xA0},
    {"pafter", 0xA0},
    {"ptouch", 0xA0},
    {"paftertouch", 0xA0},
    {"polypressure", 0xA0},
    {"pc", 0xC0},
    {"program", 0xC0},
    {"programchange", 0xC0},
};

// Raises a TypeError for an object of another type. The reference is to the object's own message,
// so it shows the new content after a Replace on the same object.
CMidiMessage& MessageOf(VALUE self)
{
    return *static_cast<CMidiMessage*>(rb_check_typeddata(self, &kMidiType));
}

// An empty message gives 0, which is below 0xF0, so the setters treat it as a channel message.
uint8_t StatusByte(const CMidiMessage& message)
{
    return message.IsEmpty() ? 0 : message.m_bytes[0];
}

bool IsSystem(const CMidiMessage& message)
{
    return StatusByte(message) >= 0xF0;
}

bool IsSysExMessage(const CMidiMessage& message)
{
    uint8_t status = StatusByte(message);
    return status == 0xF0 || status == 0xF7;
}

// Channel 1 to 16 gives the bits 0 to 15; 0 and below give 0; any other n gives (n - 1) & 15.
int ChannelBits(long channel)
{
    // Channel 10 gives 9, and 17 wraps round to 0, the bits of channel 1.
    return channel < 1 ? 0 : static_cast<int>((channel - 1) & 15);
}

// The channel of initialize's long form: 0 gives 0, any other n (negative ones too) gives
// (n - 1) & 15, so -1 is channel 15.
int ChannelBitsOfAnyNumber(long channel)
{
    // Unsigned arithmetic keeps the subtraction defined for the smallest long too. For -1 the low
    // four bits after subtracting are 14, hence channel 15.
    return channel == 0 ? 0 : static_cast<int>((static_cast<unsigned long>(channel) - 1) & 15);
}

// Removes the channel from a channel message, so 0x93 gives 0x90. A system status has no channel
// in its low bits and is returned whole, such as 0xF8.
int StatusValue(const CMidiMessage& message)
{
    uint8_t status = StatusByte(message);
    return status >= 0xF0 ? status : status & 0xF0;
}

// Counts channels from 1: status 0x93 gives 4. An empty message gives 1 and a system message 0,
// which marks that it has no channel.
int ChannelValue(const CMidiMessage& message)
{
    if (message.IsEmpty())
        return 1;
    return IsSystem(message) ? 0 : (StatusByte(message) & 0x0F) + 1;
}

int DataValue(const CMidiMessage& message, uint32_t index)
{
    // The length test matters for two-byte messages: a program change has no byte 2 and reads as
    // 0. System messages give 0 even where they carry data.
    if (message.IsEmpty() || IsSystem(message) || message.m_length <= index)
        return 0;
    return message.m_bytes[index];
}

// The status byte of a word (any letter case); 0 for a word that is none.
uint8_t StatusOfWord(std::string word)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII text.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const StatusWord& entry : kStatusWords)
        if (entry.word == word)
            return entry.status;
    return 0;
}

// An Integer gives its low 8 bits; any other value is looked up as a word.
uint8_t StatusOfArgument(VALUE argument)
{
    if (RB_INTEGER_TYPE_P(argument))
        return static_cast<uint8_t>(NUM2LL(argument) & 0xFF);
    return StatusOfWord(ScriptToString(FromValue(argument)));
}

// Discards the whole old message, including any SysEx bytes. The arguments are plain ints worked
// out before the assignment, so callers may compute them from the message being replaced.
void Replace(VALUE self, int status, int data1, int data2)
{
    MessageOf(self) = CMidiMessage::FromShortMessage(status, data1, data2);
}

// Gives the object a native message before initialize runs, so the other methods have something to
// read even if a subclass's initialize doesn't call super.
VALUE MidiAllocate(VALUE klass)
{
    return TypedData_Wrap_Struct(klass, &kMidiType, new CMidiMessage());
}

VALUE MidiWrap(const CMidiMessage& message)
{
    VALUE object = MidiAllocate(ScriptClassHandle(ScriptClass::Midi));
    MessageOf(object) = message;
    return object;
}

// The pointer is cast unchecked: it must point to a CMidiMessage. The script object gets a copy,
// so later changes on either side stay apart.
ScriptValue MakeMidi(const void* native)
{
    return FromValue(MidiWrap(*static_cast<const CMidiMessage*>(native)));
}


// Accepts hexadecimal text, (status), (status, data1), (status, data1, data2) or (status, channel,
// data1, data2). A single String is taken as hexadecimal, so a status word needs a number after
// it. Any other argument count leaves the allocated message as it is.
VALUE MidiInitialize(int argc, VALUE* argv, VALUE self)
{
    if (argc == 1 && RB_TYPE_P(argv[0], T_STRING))
    {
        MessageOf(self) = CMidiMessage::FromHexString(ScriptToString(FromValue(argv[0])));
        return self;
    }
    if (argc < 1 || argc > 4)
        return self;
    // Numbers first: the interpreter's conversion may raise before anything changes.
    long numbers[3] = {0, 0, 0};
    for (int i = 1; i < argc; ++i)
        numbers[i - 1] = NUM2LONG(argv[i]);
    int status = StatusOfArgument(argv[0]);
    if (argc == 4)
    {
        // The channel argument overrides channel bits in the status: 0x95 with channel 3 gives
        // 0x92. System statuses use all their bits and stay unchanged.
        if (status < 0xF0)
            status = (status & 0xF0) | ChannelBitsOfAnyNumber(numbers[0]);
        Replace(self, status, static_cast<int>(numbers[1] & 0xFF),
                static_cast<int>(numbers[2] & 0xFF));
        return self;
    }
    int data1 = static_cast<int>(numbers[0] & 0xFF);
    // A note-on without a velocity gets 127, since velocity 0 means note-off by MIDI convention:
    // "noteon" with 60 gives the bytes 90 3C 7F.
    int data2 = argc == 3 ? static_cast<int>(numbers[1] & 0xFF) : (status == 0x90 ? 127 : 0);
    Replace(self, status, data1, data2);
    return self;
}

// Runs for dup and clone; without it the copy would keep the default message from MidiAllocate.
VALUE MidiInitializeCopy(VALUE self, VALUE other)
{
    if (self != other)
        MessageOf(self) = MessageOf(other);
    return self;
}

VALUE MidiStatus(VALUE self)
{
    return INT2NUM(StatusValue(MessageOf(self)));
}

VALUE MidiChannel(VALUE self)
{
    return INT2NUM(ChannelValue(MessageOf(self)));
}

VALUE MidiData1(VALUE self)
{
    return INT2NUM(DataValue(MessageOf(self), 1));
}

VALUE MidiData2(VALUE self)
{
    return INT2NUM(DataValue(MessageOf(self), 2));
}

VALUE MidiSysex(VALUE self)
{
    const CMidiMessage& message = MessageOf(self);
    return ToValue(ToScriptString(IsSysExMessage(message) ? message.ToHexString() : ""));
}

VALUE MidiBytes(VALUE self)
{
    const CMidiMessage& message = MessageOf(self);
    return UINT2NUM(IsSysExMessage(message) ? message.m_length : 0);
}

// Returns [hexadecimal text, length] for byte blocks and [status, channel, data1, data2]
// otherwise. The bytes 91 3C 64 give [144, 2, 60, 100].
VALUE MidiToArray(VALUE self)
{
    const CMidiMessage& message = MessageOf(self);
    // 0xFF alone is the system reset message, but with more bytes it is a meta event as in MIDI
    // files, which four numbers could not hold.
    if (IsSysExMessage(message) || (StatusByte(message) == 0xFF && message.m_length >= 2))
        return rb_ary_new_from_args(2, ToValue(ToScriptString(message.ToHexString())),
                                    UINT2NUM(message.m_length));
    return rb_ary_new_from_args(4, INT2NUM(StatusValue(message)),
                                INT2NUM(IsSystem(message) ? 0 : ChannelValue(message)),
                                INT2NUM(DataValue(message, 1)), INT2NUM(DataValue(message, 2)));
}

// Keeps as much of the old message as fits the new status. Between channel statuses, channel and
// data survive: 93 3C 64 set to 0xB0 becomes B3 3C 64. From a system message there is nothing to
// keep, so the result is channel 1 with zero data. The SysEx statuses 0xF0 and 0xF7 are ignored,
// as they need a block of bytes.
VALUE MidiSetStatus(VALUE self, VALUE value)
{
    int status = ScriptToInt(FromValue(value)) & 0xFF;
    const CMidiMessage& message = MessageOf(self);
    if (status == 0xF0 || status == 0xF7)
        return self;
    if (status >= 0xF0)
        Replace(self, status, 0, 0);
    else if (IsSystem(message))
        Replace(self, status & 0xF0, 0, 0);
    else
        Replace(self, (status & 0xF0) | (StatusByte(message) & 0x0F), DataValue(message, 1),
                DataValue(message, 2));
    return self;
}

// Leaves system messages unchanged, since their low status bits are not a channel. On a channel
// message both data bytes are carried over.
VALUE MidiSetChannel(VALUE self, VALUE value)
{
    int channel = ScriptToInt(FromValue(value));
    const CMidiMessage& message = MessageOf(self);
    if (!IsSystem(message))
        Replace(self, (StatusByte(message) & 0xF0) | ChannelBits(channel), DataValue(message, 1),
                DataValue(message, 2));
    return value;
}

// The index is 1 or 2; the other data byte is carried over. Just the low 8 bits of the value
// count, so 300 stores 44. System messages stay unchanged.
VALUE SetDataByte(VALUE self, VALUE value, uint32_t index)
{
    int data = ScriptToInt(FromValue(value)) & 0xFF;
    const CMidiMessage& message = MessageOf(self);
    if (!IsSystem(message))
        Replace(self, StatusByte(message), index == 1 ? data : DataValue(message, 1),
                index == 2 ? data : DataValue(message, 2));
    return value;
}

VALUE MidiSetData1(VALUE self, VALUE value)
{
    return SetDataByte(self, value, 1);
}

VALUE MidiSetData2(VALUE self, VALUE value)
{
    return SetDataByte(self, value, 2);
}

VALUE MidiSetSysex(VALUE self, VALUE text)
{
    MessageOf(self) = CMidiMessage::FromHexString(ScriptToString(FromValue(text)));
    return text;
}

// Marshal passes a depth limit, which a flat text has no use for. MidiLoad reads this text back.
VALUE MidiDump(VALUE self, VALUE)
{
    return ToValue(ToScriptString(MessageOf(self).ToHexString()));
}

// "s:c:d1:d2:" (four numbers, each followed by a colon) is a channel message; any other text
// is hexadecimal bytes, the form _dump writes.
CMidiMessage MessageOfText(const std::string& text)
{
    if (text.find(':') != std::string::npos)
    {
        // Cuts one field per colon: "144:2:60:100:" gives 144, 2, 60 and 100, which make the bytes
        // 91 3C 64. Text left after the fourth colon keeps rest non-empty, and the whole text is
        // then read as hexadecimal.
        std::string rest = text;
        long fields[4] = {};
        for (long& field : fields)
        {
            size_t colon = rest.find(':');
            if (colon == std::string::npos)
                continue;
            field = platform::ToInt(rest.substr(0, colon));
            rest.erase(0, colon + 1);
        }
        if (rest.empty())
        {
            int status = static_cast<int>(fields[0]);
            if (status < 0xF0)
                status = (status & 0xF0) | ChannelBits(fields[1]);
            return CMidiMessage::FromShortMessage(status, static_cast<int>(fields[2] & 0xFF),
                                                  static_cast<int>(fields[3] & 0xFF));
        }
    }
    return CMidiMessage::FromHexString(text);
}

// Allocates from the class it is called on, so a subclass instance comes back from Marshal as that
// subclass. Initialize is not run.
VALUE MidiLoad(VALUE klass, VALUE text)
{
    VALUE object = MidiAllocate(klass);
    MessageOf(object) = MessageOfText(ScriptToString(FromValue(text)));
    return object;
}

} // namespace

void DefineScriptMidiClass()
{
    VALUE klass = rb_define_class("Midi", rb_cObject);
    rb_define_alloc_func(klass, MidiAllocate);
    rb_define_method(klass, "initialize", MidiInitialize, -1);
    rb_define_method(klass, "initialize_copy", MidiInitializeCopy, 1);
    rb_define_method(klass, "status", MidiStatus, 0);
    rb_define_method(klass, "channel", MidiChannel, 0);
    rb_define_method(klass, "data1", MidiData1, 0);
    rb_define_method(klass, "data2", MidiData2, 0);
    rb_define_method(klass, "sysex", MidiSysex, 0);
    rb_define_method(klass, "bytes", MidiBytes, 0);
    rb_define_method(klass, "to_array", MidiToArray, 0);
    rb_define_method(klass, "status=", MidiSetStatus, 1);
    rb_define_method(klass, "channel=", MidiSetChannel, 1);
    rb_define_method(klass, "data1=", MidiSetData1, 1);
    rb_define_method(klass, "data2=", MidiSetData2, 1);
    rb_define_method(klass, "sysex=", MidiSetSysex, 1);
    rb_define_method(klass, "_dump", MidiDump, 1);
    rb_define_singleton_method(klass, "_load", MidiLoad, 1);
    SetScriptObjectMaker(ScriptClass::Midi, MakeMidi);
}

const CMidiMessage* GetScriptMidi(ScriptValue value)
{
    VALUE object = ToValue(value);
    // Immediate values such as nil and small integers have no object header, so they must be ruled
    // out before the type fields are read. rb_check_typeddata would raise here instead of giving
    // null.
    if (RB_SPECIAL_CONST_P(object) || !RB_TYPE_P(object, T_DATA) || !RTYPEDDATA_P(object) ||
        RTYPEDDATA_TYPE(object) != &kMidiType)
        return nullptr;
    return static_cast<const CMidiMessage*>(DATA_PTR(object));
}
