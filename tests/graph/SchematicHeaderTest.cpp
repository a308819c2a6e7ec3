/*
 * Pins down the binary form of the schematic header by writing a filled-in header, comparing it
 * with a hand-written byte list, and reading it back. SampleHeader supplies the values and Store
 * turns a header into bytes; other cases patch or cut those bytes before ReadSchematicHeader sees
 * them. The failure cases separate a bad magic, which has its own exception with a code, from a
 * stream that ends later. The remaining cases cover the colour conversion and the integer code
 * taken from the unique id.
 */
#include "graph/SchematicHeader.h"

#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::Archive;
using platform::ArchiveException;
using platform::MemFile;

namespace
{

// Neighbouring fields mostly differ, so a swapped pair shows up in the byte list. Multi-byte
// values such as 0x01020304 have distinct bytes to expose their order, and m_isSynth is 7 to show
// that the byte is kept as it is and not reduced to 0 or 1.
CSchematicHeader SampleHeader()
{
    CSchematicHeader header;
    header.m_formatVersion = 170;
    header.m_reserved1 = true;
    header.m_exportFlag = true;
    header.m_moduleCount = 3;
    header.m_backgroundColour = 0xFF112233;
    header.m_zoom = 1.0f;
    header.m_codeBufferSize = -1;
    header.m_scriptTimeout = 2;
    header.m_triggerLimitMode = 1;
    header.m_waveTableCache = true;
    header.m_panelWidth = 2.0f;
    header.m_panelHeight = 0.5f;
    header.m_uniqueId = std::string("Ab");
    header.m_isSynth = 7;
    header.m_effectName = std::string("E");
    header.m_vendor = std::string("V");
    header.m_text4 = std::string("u");
    header.m_vendorVersion = 0x01020304;
    header.m_classId.data1 = 0x112233AA;
    header.m_classId.data2 = 0x4455;
    header.m_classId.data4[7] = 0xBB;
    header.m_programCount = 5;
    header.m_parameterCount = 0x0102;
    return header;
}

std::vector<uint8_t> Store(const CSchematicHeader& header)
{
    MemFile file;
    Archive ar(file, Archive::kStore);
    WriteSchematicHeader(ar, header);
    return file.GetBytes();
}

} // namespace

TEST(SchematicHeader, WritesFieldsInStreamOrder)
{
    // Numbers are little-endian, and each text is a length byte followed by its characters, so an
    // empty text is a single 0.
    std::vector<uint8_t> expected = {
        'V',  'q',  'P',  'g',                   // magic
        170,  0,                                 // format version
        1,    1,    0,                           // VST 3 flag, compiled-code flag, reserved
        3,    0,    0,    0,                     // module count
        0x11, 0x22, 0x33, 0,                     // background colour: red, green, blue, 0
        0,    0,    0x80, 0x3F,                  // zoom 1.0
        0xFF, 0xFF, 0xFF, 0xFF,                  // code buffer size -1
        2,    0,    0,    0,                     // script time-out
        1,    0,    0,    0,                     // trigger-limit mode
        1,    0,                                 // wave-table cache, export option
        0,    0,    0,    0x40,                  // panel width 2.0
        0,    0,    0,    0x3F,                  // panel height 0.5
        2,    'A',  'b',                         // unique id
        7,                                       // instrument flag as stored
        1,    'E',  1,    'V',  0,    1,    'u', // effect name, vendor, third and fourth texts
        4,    3,    2,    1,                     // vendor version
        0xAA, 0x33, 0x22, 0x11, 0x55, 0x44, 0,   0, 0, 0, 0, 0, 0, 0, 0, 0xBB, // class id
        5,    0,                                                               // programs
        2,    1,                                                               // parameters
    };
    EXPECT_EQ(Store(SampleHeader()), expected);
}

TEST(SchematicHeader, RoundTripsByteForByte)
{
    std::vector<uint8_t> bytes = Store(SampleHeader());
    MemFile file(bytes);
    Archive in(file, Archive::kLoad);
    CSchematicHeader header;
    ReadSchematicHeader(in, header);
    EXPECT_EQ(file.Remaining(), 0u);
    EXPECT_EQ(header.m_isSynth, 7);
    EXPECT_EQ(header.m_uniqueId, "Ab");
    EXPECT_EQ(header.m_programCount, 5);
    EXPECT_EQ(header.m_parameterCount, 0x0102);
    EXPECT_EQ(header.m_codeBufferSize, -1);
    EXPECT_EQ(header.m_backgroundColour, 0xFF112233u);
    // Writing the header again covers the fields that are not compared one by one above.
    EXPECT_EQ(Store(header), bytes);
}

TEST(SchematicHeader, StartsWithDefaults)
{
    CSchematicHeader header;
    EXPECT_EQ(header.m_formatVersion, 0);
    EXPECT_EQ(header.m_backgroundColour, 0xFFFFFFFFu);
    EXPECT_EQ(header.m_programCount, 0);
    EXPECT_TRUE(header.m_effectName.empty());
    EXPECT_EQ(header.m_classId, platform::Guid());
}

TEST(SchematicHeader, StoredColourComesBackOpaqueWithRedFromTheLowByte)
{
    struct Case
    {
        uint32_t stored;
        uint32_t held;
    };
    // The stored bytes run red, green, blue, unused. On a little-endian machine 0x000000FF puts FF
    // first, which is red, and it is held as alpha FF, red FF: 0xFFFF0000.
    const Case cases[] = {
        {0x000000FF, 0xFFFF0000}, // pure red
        {0x00FF0000, 0xFF0000FF}, // pure blue
        {0xAB00FF00, 0xFF00FF00}, // the stored top byte is dropped
        {0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = Store(CSchematicHeader());
        // The colour starts at byte 13: 4 for the magic, 2 for the version, 3 flags and 4 for the
        // module count. All of these have a fixed size, so the offset holds for any header; a new
        // field before the colour would move it here and in the alpha test.
        std::memcpy(bytes.data() + 13, &c.stored, 4);
        MemFile file(bytes);
        Archive in(file, Archive::kLoad);
        CSchematicHeader header;
        ReadSchematicHeader(in, header);
        EXPECT_EQ(header.m_backgroundColour, c.held) << std::hex << c.stored;
    }
}

TEST(SchematicHeader, BadOrShortMagicThrowsTheCode42AndReadsNoFurther)
{
    // Covers an empty stream, one too short for the magic, one wrong character and wrong letter
    // case. A short magic must raise the same exception as a wrong one.
    const std::vector<uint8_t> cases[] = {
        {},
        {'V', 'q', 'P'},
        {'V', 'q', 'P', 'x', 170, 0},
        {'v', 'q', 'p', 'g', 170, 0},
        {'V', 'Q', 'T', 'R', 170, 0},
    };
    for (const auto& bytes : cases)
    {
        MemFile file(bytes);
        Archive in(file, Archive::kLoad);
        CSchematicHeader header;
        try
        {
            ReadSchematicHeader(in, header);
            ADD_FAILURE() << "no exception for " << bytes.size() << " bytes";
        }
        catch (const BadMagicException& error)
        {
            EXPECT_EQ(error.GetCode(), 42);
        }
        // At most the four magic bytes may be consumed, and the version must stay 0 although 170
        // follows in three of the cases.
        EXPECT_LE(file.GetPosition(), 4u);
        EXPECT_EQ(header.m_formatVersion, 0);
    }
}

TEST(SchematicHeader, StreamEndingInsideTheHeaderRaisesEndOfFile)
{
    std::vector<uint8_t> bytes = Store(SampleHeader());
    // Cuts off the high byte of the parameter count, the last field, so the magic and everything
    // before that count still read normally.
    bytes.resize(bytes.size() - 1);
    MemFile file(bytes);
    Archive in(file, Archive::kLoad);
    CSchematicHeader header;
    try
    {
        ReadSchematicHeader(in, header);
        FAIL() << "no exception";
    }
    catch (const ArchiveException& error)
    {
        EXPECT_EQ(error.GetKind(), ArchiveException::kEndOfFile);
    }
}

TEST(SchematicHeader, ColourIsStoredWithoutItsAlpha)
{
    CSchematicHeader header;
    header.m_backgroundColour = 0x80102030; // alpha 128, red 16, green 32, blue 48
    // Bytes 13 to 16 hold the colour. The alpha 0x80 is replaced by 0 in the stream and comes back
    // as 0xFF, so a translucent colour does not survive a round trip.
    std::vector<uint8_t> bytes = Store(header);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 17),
              (std::vector<uint8_t>{16, 32, 48, 0}));
    MemFile file(bytes);
    Archive in(file, Archive::kLoad);
    CSchematicHeader read;
    ReadSchematicHeader(in, read);
    EXPECT_EQ(read.m_backgroundColour, 0xFF102030u);
}

TEST(SchematicHeader, UniqueIdCodeFromTheFirstFourCharacters)
{
    struct Case
    {
        const char* text;
        bool has;
        int32_t code;
    };
    // The first character goes into the top byte: "Abcd" is 0x41, 0x42, 0x43, 0x44, and anything
    // after the fourth character is ignored. A first byte of 0x80 or more gives a negative code.
    // The escape in the third text ends at E9 because x is not a hex digit.
    const Case cases[] = {
        {"Abcd", true, 0x41626364},
        {"Abcdef", true, 0x41626364},
        {"\xE9xyz", true, static_cast<int32_t>(0xE978797Au)},
        {"Abc", false, 7},
        {"", false, 7},
    };
    for (const Case& c : cases)
    {
        CSchematicHeader header;
        header.m_uniqueId = c.text;
        // A value that no four-character case yields, so it shows that a text that is too short
        // leaves the caller's variable untouched.
        int32_t code = 7;
        EXPECT_EQ(header.GetUniqueIdCode(code), c.has) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}
