/*
 * Checks a code object that holds four slots of machine code, the variables and symbol names that
 * this code refers to, and the processes that use it. The emission tests write bytes and
 * references into the selected slot, bind names to offsets or addresses, and read the patched
 * fields back through small helpers. The stream tests save an object to a memory file, or write an
 * older stream by hand, then load it and compare bytes, references and dropped counts. The last
 * tests link code objects with mono processes and poly process lists and check that either side
 * can go away first.
 */
#include "asm/CompiledCode.h"

#include "asm/VarArray.h"
#include "asm/VarScalar.h"
#include "asm/WaveTables.h"
#include "platform/Archive.h"
#include "streams/MonoSoundProcess.h"
#include "streams/PolyProcessList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace
{

// The field is copied out rather than read through a cast pointer because offset need not be a
// multiple of 4; one test reads at offset 5. No bound is checked, so offset + 4 must lie within
// the stage.
uint32_t Dword(const CCompiledCode& code, int slot, int offset)
{
    uint32_t value;
    std::memcpy(&value, code.GetStageCode(slot) + offset, 4);
    return value;
}

// Same rules as Dword with 8 bytes: tests read at offsets 4 and 12, which are not multiples of 8.
uint64_t Qword(const CCompiledCode& code, int slot, int offset)
{
    uint64_t value;
    std::memcpy(&value, code.GetStageCode(slot) + offset, 8);
    return value;
}

// Returns a copy, so the result stays valid when the code object is loaded again or destroyed.
std::vector<uint8_t> StageBytes(const CCompiledCode& code, int slot)
{
    const uint8_t* data = code.GetStageCode(slot);
    return std::vector<uint8_t>(data, data + code.GetStageSize(slot));
}

// Widens the pointer to 64 bits. Tests that look at 4-byte fields cut the result to its low 32
// bits themselves.
uint64_t Address(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

std::vector<uint8_t> Saved(const CCompiledCode& code)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    code.Save(archive);
    return file.GetBytes();
}

// The check at the end catches a loader that reads too few items for the given version. An
// exception from Load passes through to the caller before that check runs.
void LoadFrom(CCompiledCode& code, std::vector<uint8_t> bytes, int version)
{
    platform::MemFile file(std::move(bytes));
    platform::Archive archive(file, platform::Archive::kLoad);
    code.Load(archive, version);
    EXPECT_EQ(archive.Remaining(), 0u);
}

// Writes the items of an older stream by hand.
class StreamWriter
{
public:
    StreamWriter() : m_archive(m_file, platform::Archive::kStore) {}
    // The argument's type decides how many bytes are written, so callers spell out uint8_t,
    // int16_t or int32_t. A bare 1 would go out as an int and shift all items after it.
    template <typename T> StreamWriter& operator<<(T value)
    {
        m_archive << value;
        return *this;
    }
    // Writes one slot as the loader expects it: a 4-byte length, then the bytes. An empty slot is
    // therefore four zero bytes.
    StreamWriter& Code(std::vector<uint8_t> bytes)
    {
        m_archive << static_cast<uint32_t>(bytes.size());
        m_archive.Write(bytes.data(), bytes.size());
        return *this;
    }
    std::vector<uint8_t> Take() { return m_file.Detach(); }

private:
    // Must stay declared before m_archive: members are built in declaration order, and the archive
    // is constructed on this file.
    platform::MemFile m_file;
    platform::Archive m_archive;
};

} // namespace

TEST(CompiledCode, NewObjectIsEmpty)
{
    CCompiledCode code;
    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(code.GetStageSize(slot), 0u);
        // A valid slot gives a pointer even when it is empty. Null is reserved for slots out of
        // range, as the next test shows.
        EXPECT_NE(code.GetStageCode(slot), nullptr);
    }
    // Slot 1 is selected from the start, which is why tests that never call SelectStage find their
    // bytes there.
    EXPECT_EQ(code.GetStage(), 1);
    EXPECT_EQ(code.m_target, 1);
    EXPECT_FALSE(code.m_hasError);
    EXPECT_TRUE(code.m_vars.empty());
    EXPECT_TRUE(code.GetSymbolRefs().empty());
    EXPECT_FALSE(code.HasDroppedReferences());
}

TEST(CompiledCode, StageSlotsAndNumbers)
{
    CCompiledCode code;
    struct Case
    {
        int requested;
        int selected;
    } cases[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 3}, {9, 3}};
    // SelectStage clamps to 0..3: -5 selects slot 0 and 9 selects slot 3.
    for (const Case& c : cases)
    {
        code.SelectStage(c.requested);
        EXPECT_EQ(code.GetStage(), c.selected) << c.requested;
    }
    // Stage numbers and slots differ in the middle: number 1 lives in slot 2 and number 2 in slot
    // 1, while 0 and 3 map to themselves.
    EXPECT_EQ(StageNumberToSlot(0), 0);
    EXPECT_EQ(StageNumberToSlot(1), 2);
    EXPECT_EQ(StageNumberToSlot(2), 1);
    EXPECT_EQ(StageNumberToSlot(3), 3);

    code.SelectStage(3);
    code.EmitByte(0x90);
    uint8_t target[8] = {};
    EXPECT_EQ(code.CopyStage(target, 3), 1u);
    EXPECT_EQ(target[0], 0x90);
    // Reading does not clamp as SelectStage does. A slot outside 0..3 copies nothing and gives a
    // null pointer and size 0, so the caller sees the mistake instead of another slot's code.
    for (int slot : {4, -1, 100})
    {
        EXPECT_EQ(code.CopyStage(target, slot), 0u);
        EXPECT_EQ(code.GetStageCode(slot), nullptr);
        EXPECT_EQ(code.GetStageSize(slot), 0u);
    }
}

TEST(CompiledCode, EmissionIsLittleEndian)
{
    CCompiledCode code;
    code.EmitByte(0xC3);
    code.EmitDword(0x11223344);
    code.EmitQword(0x8877665544332211ull);
    // The low byte comes first, and fields follow each other without padding: 1 + 4 + 8 = 13
    // bytes, with the dword starting at offset 1.
    EXPECT_EQ(StageBytes(code, 1), (std::vector<uint8_t>{0xC3, 0x44, 0x33, 0x22, 0x11, 0x11, 0x22,
                                                         0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(code.GetStageSize(0), 0u);
}

TEST(CompiledCode, WaveTableReferencesHoldTheirAddressAtOnce)
{
    CCompiledCode code;
    // "sine" has a wave table, so its fields are filled with address plus addend during emission.
    // "p_table" has none, so its fields hold just the addend until BindSymbol supplies an address.
    code.EmitReference("sine", 12);
    code.EmitReference("p_table", 12);
    code.EmitReference64("sine", -8);
    code.EmitReference64("p_table", -8);
    const uint64_t sine = Address(GetWaveTable("sine"));
    // A 32-bit field holds only the low half of the address; the sum wraps within 32 bits.
    EXPECT_EQ(Dword(code, 1, 0), static_cast<uint32_t>(sine) + 12);
    EXPECT_EQ(Dword(code, 1, 4), 12u);
    EXPECT_EQ(Qword(code, 1, 8), sine - 8);
    EXPECT_EQ(Qword(code, 1, 16), static_cast<uint64_t>(-8));

    // References are listed in the order of emission, wave tables included. The fields start at 0,
    // 4, 8 and 16, so index 3 is the 64-bit "p_table" at offset 16.
    const std::vector<SymbolRef>& refs = code.GetSymbolRefs();
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(refs[1].name, "p_table");
    EXPECT_FALSE(refs[1].is64);
    EXPECT_EQ(refs[1].offset, 4);
    EXPECT_EQ(refs[1].stage, 1);
    EXPECT_TRUE(refs[3].is64);
    EXPECT_EQ(refs[3].offset, 16);
    EXPECT_EQ(refs[3].addend, -8);
}

TEST(CompiledCode, BindSymbolPatchesThirtyTwoAndSixtyFourBitFields)
{
    CCompiledCode code;
    code.SelectStage(2);
    code.EmitReference("p_table", 8);
    code.EmitReference64("p_table", -16);
    code.EmitReference64("p_count", 4);
    code.EmitReference("P_TABLE", 0);

    // The 32-bit field takes the low half plus its addend, 0x55667788 + 8 = 0x55667790. The 64-bit
    // field takes the full sum, ...7788 - 0x10 = ...7778.
    const uint64_t address = 0x1122334455667788ull;
    code.BindSymbol("p_table", address);
    EXPECT_EQ(Dword(code, 2, 0), 0x55667790u);
    EXPECT_EQ(Qword(code, 2, 4), 0x1122334455667778ull);
    EXPECT_EQ(Qword(code, 2, 12), 4u); // other names keep their bytes
    // Names are matched with case, so "P_TABLE" at offset 20 is not touched by binding "p_table".
    EXPECT_EQ(Dword(code, 2, 20), 0u);

    // Binding again starts from the recorded addend, not from the bytes already in the field:
    // 0x100 + 8 = 0x108 and 0x100 - 0x10 = 0xF0. Adding to the old bytes would pile up the
    // addresses.
    code.BindSymbol("p_table", 0x100);
    EXPECT_EQ(Dword(code, 2, 0), 0x108u);
    EXPECT_EQ(Qword(code, 2, 4), 0xF0u);
    code.BindSymbol("p_count", 0x7FFFFFFFFFF0ull);
    EXPECT_EQ(Qword(code, 2, 12), 0x7FFFFFFFFFF4ull);
    // No reference has this name; the call only has to return normally.
    code.BindSymbol("nothing", 1);
}

TEST(CompiledCode, ConstantNamesBecomeOneVariable)
{
    CCompiledCode code;
    code.EmitConstReference("_PI", 0);
    code.EmitByte(0x90);
    code.EmitConstReference("_PI", 8);
    // The first use of the name creates the variable and the second adds a reference to it, so two
    // uses share one set of lanes.
    ASSERT_EQ(code.m_vars.size(), 1u);
    CVar* pi = code.FindVar("_PI");
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->GetType(), kVarFloat);
    EXPECT_EQ(static_cast<CVarFloat*>(pi)->m_lanes[3], 3.14159274f);
    ASSERT_EQ(pi->GetReferenceCount(), 2);
    EXPECT_EQ(Dword(code, 1, 0), 0u);

    code.BindVar("_PI", 64);
    EXPECT_EQ(pi->GetOffset(), 64);
    EXPECT_EQ(Dword(code, 1, 0), 64u);
    // The second field starts at 5, after a 4-byte field and one plain byte, and receives 64 + 8 =
    // 72.
    EXPECT_EQ(Dword(code, 1, 5), 72u);
    // Binding a name without a variable changes no field.
    code.BindVar("missing", 16);
    EXPECT_EQ(Dword(code, 1, 0), 64u);
}

TEST(CompiledCode, ConstantReferenceKinds)
{
    CCompiledCode code;
    code.m_vars.push_back(new CVarInt(&code, "count", 1, 2, 3, 4));
    code.EmitConstReference("count", 4);
    // This name stands for a fixed offset rather than a variable: the field receives 4240 + 4 =
    // 4244 at once and FindVar finds nothing. 4240 is also where SetVarInProcessesWritesEveryBlock
    // reads the poly flag.
    code.EmitConstReference("_IS_POLY_PROCESS", 4);
    code.EmitConstReference("_DPI", 0);
    code.EmitConstReference("unknownName", 0);
    EXPECT_EQ(Dword(code, 1, 4), 4244u);
    // The three are "count", which was there before and is reused, and the newly made "_DPI" and
    // "unknownName".
    ASSERT_EQ(code.m_vars.size(), 3u);
    EXPECT_EQ(code.FindVar("count")->GetReference(0)->addend, 4);
    EXPECT_EQ(code.FindVar("_IS_POLY_PROCESS"), nullptr);
    auto* dpi = dynamic_cast<CVarDouble*>(code.FindVar("_DPI"));
    ASSERT_NE(dpi, nullptr);
    EXPECT_EQ(dpi->m_lanes[0], 3.141592653589793);
    // An unknown name is not refused; it becomes a float variable with four zero lanes. Its
    // reference is listed as slot.offset, here 1.12, because three 4-byte fields come before it.
    auto* unknown = dynamic_cast<CVarFloat*>(code.FindVar("unknownName"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->DumpText(),
              "unknownName={0.000000,0.000000,0.000000,0.000000}\r\n  1.12,\r\n");
}

TEST(CompiledCode, DumpText)
{
    CCompiledCode code;
    code.m_inputs.push_back({"in", 39});
    code.m_outputs.push_back({"out", 6});
    // Stage number 1 is slot 2. The dump heads the code with the stage number but lists references
    // by slot, so the same field appears under "stage1" and as "2.0".
    code.SelectStage(StageNumberToSlot(1));
    code.EmitConstReference("_PI", 0);
    // Together with the 4-byte field this makes 12 bytes. A dump row holds ten, so the last two
    // open a second row whose label 010 is decimal.
    for (uint8_t b = 4; b < 12; ++b)
        code.EmitByte(b);
    code.SelectStage(0);
    code.EmitByte(0xAB);
    EXPECT_EQ(code.DumpText(), "----- inputs -----\r\n"
                               "type=39 name=in\r\n"
                               "----- outputs -----\r\n"
                               "type=6 name=out\r\n"
                               "----- vars -----\r\n"
                               "_PI={3.141593,3.141593,3.141593,3.141593}\r\n"
                               "  2.0,\r\n"
                               "\r\n----- stage0 -----\r\nsize=1\r\n000--AB "
                               "\r\n----- stage1 -----\r\nsize=12"
                               "\r\n000--00 00 00 00 04 05 06 07 08 09 "
                               "\r\n010--0A 0B "
                               "\r\n----- stage2 -----\r\nsize=0"
                               "\r\n----- stage3 -----\r\nsize=0");
}

// Pins the exact bytes of a current stream. A round trip alone would not notice a change of order
// or width made in both Save and Load.
TEST(CompiledCode, StoredLayout)
{
    CCompiledCode code;
    code.m_target = 2;
    code.m_inputs.push_back({"a", 39});
    code.EmitByte(0xC3);
    // "t" has no wave table, so the field holds its addend: -1 gives eight 0xFF bytes, starting at
    // offset 1 after the 0xC3. Slot 1 is thus 9 bytes long.
    code.EmitReference64("t", -1);
    // clang-format off
    std::vector<uint8_t> expected = {
        2,                                      // target
        1, 39, 1, 'a',                          // one input: type, name
        0,                                      // no outputs
        0, 0,                                   // no variables
        0, 0, 0, 0,                             // slot 0: empty
        9, 0, 0, 0,                             // slot 1: 9 bytes
        0xC3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0, 0, 0, 0, 0, 0, 0, 0,                 // slots 2 and 3: empty
        1, 0, 0, 0,                             // one reference:
        1, 't', 1, 1,                           // name, 64-bit, slot 1
        1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,     // offset 1, addend -1
    };
    // clang-format on
    EXPECT_EQ(Saved(code), expected);
}

TEST(CompiledCode, SaveThenLoadGivesTheSameObject)
{
    CCompiledCode code;
    code.m_target = 2;
    code.m_inputs.push_back({"in", 39});
    code.m_inputs.push_back({"mem", 35});
    code.m_outputs.push_back({"out", 6});
    auto* array = new CVarFloatArray(&code, "buffer", 16);
    // Uses an initialisation by lanes with one lane set, so that the comparison covers the array's
    // own settings and not only its name and size.
    array->m_init = kArrayInitLanes;
    array->m_initLanes[1] = 0.5f;
    code.m_vars.push_back(array);
    code.SelectStage(0);
    code.EmitConstReference("buffer", 0);
    code.SelectStage(2);
    code.EmitConstReference("_DONE", 16);
    code.EmitReference64("p_dataMems", 8);
    code.SelectStage(3);
    code.EmitReference("triangle", 4);
    code.EmitReference("sine", -4);
    // Binding before saving puts the sums into the stored code bytes: 12608 + 0 in slot 0 and
    // 12864 + 16 = 12880 in slot 2. The variable's offset is stored as well, as the check of 12608
    // after loading shows.
    code.BindVar("buffer", 12608);
    code.BindVar("_DONE", 12864);

    std::vector<uint8_t> stored = Saved(code);
    CCompiledCode loaded;
    LoadFrom(loaded, stored, kCurrentFormatVersion);
    EXPECT_EQ(loaded.m_target, 2);
    EXPECT_EQ(loaded.DumpText(), code.DumpText());
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(StageBytes(loaded, slot), StageBytes(code, slot)) << slot;
    ASSERT_EQ(loaded.GetSymbolRefs().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const SymbolRef& a = loaded.GetSymbolRefs()[i];
        const SymbolRef& b = code.GetSymbolRefs()[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.is64, b.is64);
        EXPECT_EQ(a.stage, b.stage);
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.addend, b.addend);
    }
    EXPECT_EQ(loaded.m_inputs[1].name, "mem");
    EXPECT_EQ(loaded.m_inputs[1].type, 35);
    EXPECT_EQ(loaded.FindVar("buffer")->GetOffset(), 12608);
    // A loaded variable must name the new object as its owner, not the one that was saved.
    EXPECT_EQ(loaded.FindVar("buffer")->GetCode(), &loaded);
    // Saving the loaded object must give the same bytes again. This can hold for the wave table
    // fields because both objects live in one process and so see the same table addresses.
    EXPECT_EQ(Saved(loaded), stored);
    // The triangle reference points at this process's table.
    EXPECT_EQ(Dword(loaded, 3, 0), static_cast<uint32_t>(Address(GetWaveTable("triangle"))) + 4);
    EXPECT_FALSE(loaded.HasDroppedReferences());
}

TEST(CompiledCode, LoadsVersion153WithoutTarget)
{
    StreamWriter writer;
    // Type 26 of this version is turned into 5 while loading, for inputs and outputs alike.
    writer << uint8_t(1) << uint8_t(26) << std::string("poly") << uint8_t(1) << uint8_t(26)
           << std::string("out") << int16_t(0);
    writer.Code({}).Code({0x90, 0x90}).Code({}).Code({});
    writer << uint32_t(0);
    CCompiledCode code;
    // Set to a value other than the expected one, so the test proves that Load puts 1 in place
    // when the stream has no target, instead of leaving the old value.
    code.m_target = 2;
    LoadFrom(code, writer.Take(), 153);
    EXPECT_EQ(code.m_target, 1);
    ASSERT_EQ(code.m_inputs.size(), 1u);
    EXPECT_EQ(code.m_inputs[0].type, 5);
    EXPECT_EQ(code.m_inputs[0].name, "poly");
    EXPECT_EQ(code.m_outputs[0].type, 5);
    EXPECT_EQ(code.GetStageSize(1), 2u);
}

TEST(CompiledCode, LoadsVersion141WaveTableNumbers)
{
    StreamWriter writer;
    writer << uint8_t(0) << uint8_t(0) << int16_t(0);
    writer.Code({}).Code({0, 0, 0, 0, 0, 0, 0, 0}).Code({}).Code({});
    writer << uint32_t(2);
    // Each item is a table number, the slot, the offset and the addend. Unlike the current layout
    // it has neither a name nor a 64-bit flag.
    writer << uint8_t(1) << uint8_t(1) << int32_t(0) << int32_t(4); // sine
    writer << uint8_t(7) << uint8_t(1) << int32_t(4) << int32_t(4); // no such table
    CCompiledCode code;
    LoadFrom(code, writer.Take(), 141);
    ASSERT_EQ(code.GetSymbolRefs().size(), 2u);
    EXPECT_EQ(code.GetSymbolRefs()[0].name, "sine");
    EXPECT_EQ(code.GetSymbolRefs()[1].name, "");
    EXPECT_EQ(Dword(code, 1, 0), static_cast<uint32_t>(Address(GetWaveTable("sine"))) + 4);
    // The reference with number 7 is kept and counted, but its field stays at the stored 0; the
    // addend 4 is not written.
    EXPECT_EQ(Dword(code, 1, 4), 0u);
}

TEST(CompiledCode, LoadsVersion100References)
{
    StreamWriter writer;
    writer << uint8_t(0) << uint8_t(0) << int16_t(1);
    // A float variable of that time: one lane value, addends in units of 4.
    writer << uint8_t(1) << std::string("g") << 0.5f << int32_t(0) << int16_t(1) << int32_t(4)
           << uint8_t(1) << uint8_t(1);
    // Slots 0 to 3 in order. Each slot that a reference points into must be long enough for it:
    // slot 1 needs 8 bytes for the variable's field at offset 4, slots 0 and 2 need 4 bytes each.
    writer.Code({1, 2, 3, 4}).Code({0, 0, 0, 0, 0, 0, 0, 0}).Code({0, 0, 0, 0}).Code({});
    // Code 51 is "sine" in slot 2; code 152 would name slot 4 and is dropped.
    writer << uint8_t(2) << uint8_t(51) << int16_t(0) << uint8_t(152) << int16_t(0);
    // The group of slot 0: "sine" at offset 0.
    writer << uint8_t(1) << uint8_t(1) << int16_t(0);
    CCompiledCode code;
    LoadFrom(code, writer.Take(), 100);
    ASSERT_EQ(code.GetSymbolRefs().size(), 2u);
    // The references of the general group come first and those of the slot-0 group after them. The
    // dropped code 152 leaves no gap in the list.
    EXPECT_EQ(code.GetSymbolRefs()[0].stage, 2);
    EXPECT_EQ(code.GetSymbolRefs()[1].stage, 0);
    EXPECT_EQ(code.GetDroppedReferenceCount(), 1);
    const uint32_t sine = static_cast<uint32_t>(Address(GetWaveTable("sine")));
    // References of this version carry no addend, so the field equals the low half of the table
    // address. The bytes 1, 2, 3, 4 stored in slot 0 are likewise overwritten, not added to.
    EXPECT_EQ(Dword(code, 2, 0), sine);
    EXPECT_EQ(Dword(code, 0, 0), sine);
    ASSERT_EQ(code.m_vars.size(), 1u);
    EXPECT_EQ(code.m_vars[0]->DumpText(), "g={0.500000,0.500000,0.500000,0.500000}\r\n  1.4,\r\n");
    // The stored addend 1 counts units of 4 and becomes 4 bytes. The 1.4 in the dump is something
    // else: slot 1, offset 4.
    EXPECT_EQ(code.m_vars[0]->GetReference(0)->addend, 4);
}

TEST(CompiledCode, LoadsVersionsAroundSlotZero)
{
    // From version 37 on slot 0 is stored; before, the stream starts with slot 1. Before
    // version 92 there is no group of slot-0 references.
    StreamWriter with;
    with << uint8_t(0) << uint8_t(0) << int16_t(0);
    with.Code({0xAA}).Code({0xBB}).Code({}).Code({});
    with << uint8_t(0);
    CCompiledCode code;
    LoadFrom(code, with.Take(), 37);
    EXPECT_EQ(StageBytes(code, 0), std::vector<uint8_t>{0xAA});
    EXPECT_EQ(StageBytes(code, 1), std::vector<uint8_t>{0xBB});

    StreamWriter without;
    // A negative variable count is read as no variables.
    without << uint8_t(0) << uint8_t(0) << int16_t(-1);
    // These three blocks go to slots 1, 2 and 3. Reading them as slots 0 to 2 would put 0xBB into
    // slot 0.
    without.Code({0xBB}).Code({0xCC}).Code({});
    without << uint8_t(0);
    // Loads into the object that already holds version 37 code, so the empty slot 0 below also
    // proves that Load clears a slot the stream does not mention.
    LoadFrom(code, without.Take(), 36);
    EXPECT_EQ(code.GetStageSize(0), 0u);
    EXPECT_EQ(StageBytes(code, 1), std::vector<uint8_t>{0xBB});
    EXPECT_EQ(StageBytes(code, 2), std::vector<uint8_t>{0xCC});
}

TEST(CompiledCode, ReferencesOutsideTheCodeAreDropped)
{
    StreamWriter writer;
    writer << uint8_t(2) << uint8_t(0) << uint8_t(0) << int16_t(1);
    // The variable has four lanes of 1.0 and two references into the 8-byte slot 1: offset 0 fits,
    // while offset 6 would end at 6 + 4 = 10 and is dropped.
    writer << uint8_t(1) << std::string("v") << 1.0f << 1.0f << 1.0f << 1.0f << int32_t(0)
           << int16_t(2) << int32_t(0) << uint8_t(1) << int32_t(0) << int32_t(6) << uint8_t(1)
           << int32_t(0);
    writer.Code({}).Code({1, 2, 3, 4, 5, 6, 7, 8}).Code({}).Code({});
    writer << uint32_t(4);
    // Ends exactly at the stage's end, 4 + 4 = 8, so this is the highest offset at which a 32-bit
    // field fits.
    writer << std::string("a") << uint8_t(0) << uint8_t(1) << int32_t(4) << int32_t(0); // fits
    writer << std::string("b") << uint8_t(1) << uint8_t(1) << int32_t(4)
           << int32_t(0); // 8 bytes at 4
    writer << std::string("c") << uint8_t(0) << uint8_t(7) << int32_t(0) << int32_t(0); // slot 7
    writer << std::string("d") << uint8_t(0) << uint8_t(1) << int32_t(-4) << int32_t(0);
    CCompiledCode code;
    LoadFrom(code, writer.Take(), 170);
    ASSERT_EQ(code.GetSymbolRefs().size(), 1u);
    EXPECT_EQ(code.GetSymbolRefs()[0].name, "a");
    EXPECT_EQ(code.FindVar("v")->GetReferenceCount(), 1);
    // One reference of "v" plus the symbols "b", "c" and "d". Both kinds are added up in one
    // counter.
    EXPECT_EQ(code.GetDroppedReferenceCount(), 4);
    EXPECT_TRUE(code.HasDroppedReferences());
    code.BindVar("v", 0x40);
    // Binding writes 0x40 to bytes 0 to 3 only. Bytes 6 and 7 would have changed too if the
    // reference at offset 6 had been kept.
    EXPECT_EQ(StageBytes(code, 1), (std::vector<uint8_t>{0x40, 0, 0, 0, 5, 6, 7, 8}));
}

TEST(CompiledCode, UnknownVariableTypeFailsToLoad)
{
    for (uint8_t type : {0, 9, 255})
    {
        StreamWriter writer;
        // The stream ends after the variable's name, since the type byte alone must stop the load.
        writer << uint8_t(2) << uint8_t(1) << uint8_t(39) << std::string("in") << uint8_t(0)
               << int16_t(1) << type << std::string("x");
        CCompiledCode code;
        platform::MemFile file(writer.Take());
        platform::Archive archive(file, platform::Archive::kLoad);
        try
        {
            code.Load(archive, 170);
            // FAIL returns from the test, so the remaining types are not tried once one of them
            // loads.
            FAIL() << "type " << int(type) << " loaded";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Missing Loader for VarType");
        }
        // What was read before the failure stays.
        ASSERT_EQ(code.m_inputs.size(), 1u);
        EXPECT_EQ(code.m_inputs[0].name, "in");
    }
}

TEST(CompiledCode, DamagedStreamsFail)
{
    CCompiledCode code;
    code.EmitDword(1);
    std::vector<uint8_t> stored = Saved(code);
    // The stream ends with the 4-byte count of symbol references, so the cut goes through that
    // count while all the code before it is still complete.
    stored.resize(stored.size() - 2);
    CCompiledCode loaded;
    platform::MemFile shortFile(stored);
    platform::Archive shortArchive(shortFile, platform::Archive::kLoad);
    EXPECT_THROW(loaded.Load(shortArchive, 170), platform::ArchiveException);

    StreamWriter huge;
    // Slot 0 is empty and slot 1 claims 0x7FFFFFFF bytes, of which none follow. The expected
    // result is an archive exception with a fixed message, not a failed allocation.
    huge << uint8_t(1) << uint8_t(0) << uint8_t(0) << int16_t(0) << uint32_t(0)
         << uint32_t(0x7FFFFFFF);
    platform::MemFile hugeFile(huge.Take());
    platform::Archive hugeArchive(hugeFile, platform::Archive::kLoad);
    try
    {
        // The object whose first load failed is used again, so a failed load must leave it in a
        // state that can be loaded into.
        loaded.Load(hugeArchive, 170);
        FAIL() << "no exception";
    }
    catch (const platform::ArchiveException& error)
    {
        EXPECT_STREQ(error.what(), "File corrupted!");
    }
}

TEST(CompiledCode, CloneHasItsOwnVariablesAndNoUsers)
{
    CCompiledCode code;
    code.m_target = 2;
    code.m_inputs.push_back({"in", 39});
    code.EmitConstReference("_ONE", 0);
    code.EmitReference64("p_codeMem", 0);
    code.BindVar("_ONE", 32);
    CMonoSoundProcess process(nullptr, 64);
    // Gives the original a user, so that the empty list of the copy shows that users are not
    // cloned.
    code.AddMonoProcess(&process);

    std::unique_ptr<CCompiledCode> copy(code.Clone());
    EXPECT_TRUE(copy->GetMonoProcesses().empty());
    EXPECT_EQ(copy->DumpText(), code.DumpText());
    EXPECT_EQ(copy->m_target, 2);
    ASSERT_EQ(copy->m_vars.size(), 1u);
    EXPECT_NE(copy->m_vars[0], code.m_vars[0]);
    // The copied variable must belong to the copy; one that still named the original would tie the
    // two objects together.
    EXPECT_EQ(copy->m_vars[0]->GetCode(), copy.get());
    EXPECT_EQ(copy->m_vars[0]->GetOffset(), 32);

    copy->BindVar("_ONE", 48);
    copy->BindSymbol("p_codeMem", 0x1234);
    // Binding in the copy must not reach the original: 48 appears here while the original keeps 32
    // and its symbol field keeps 0.
    EXPECT_EQ(Dword(*copy, 1, 0), 48u);
    EXPECT_EQ(Dword(code, 1, 0), 32u);
    EXPECT_EQ(Qword(code, 1, 4), 0u);
}

TEST(CompiledCode, UsersOnBothSides)
{
    // Held by pointer so that reset() at the end can destroy the code object while the process is
    // still alive.
    auto code = std::make_unique<CCompiledCode>();
    CMonoSoundProcess process(nullptr, 4352);
    // Adding a mono process also enters the code object on the process's side. The second call
    // returns false and leaves a single entry.
    EXPECT_TRUE(code->AddMonoProcess(&process));
    EXPECT_FALSE(code->AddMonoProcess(&process));
    EXPECT_EQ(process.GetCodeObjects().count(code.get()), 1u);

    CPolyProcessList list(nullptr);
    EXPECT_TRUE(code->AddPolyProcessList(&list));
    EXPECT_FALSE(code->AddPolyProcessList(&list));
    // For a poly list this test fills the two sides with two calls, one on the code object and one
    // on the list.
    list.AddCode(code.get());

    // Clears the links in both directions, so neither the process nor the list keeps a pointer to
    // the code object.
    code->ForgetUsers();
    EXPECT_TRUE(code->GetMonoProcesses().empty());
    EXPECT_TRUE(code->GetPolyProcessLists().empty());
    EXPECT_TRUE(process.GetCodeObjects().empty());
    EXPECT_TRUE(list.GetCodeObjects().empty());

    // A process or a list that goes away leaves the code object.
    {
        CMonoSoundProcess shortLived(nullptr, 64);
        code->AddMonoProcess(&shortLived);
    }
    EXPECT_TRUE(code->GetMonoProcesses().empty());
    {
        CPolyProcessList shortList(nullptr);
        code->AddPolyProcessList(&shortList);
        shortList.AddCode(code.get());
    }
    EXPECT_TRUE(code->GetPolyProcessLists().empty());

    // And a code object that goes away leaves its processes.
    code->AddMonoProcess(&process);
    // Without the cleanup on destruction, process would hold a pointer to a deleted object.
    code.reset();
    EXPECT_TRUE(process.GetCodeObjects().empty());
}

TEST(CompiledCode, SetVarInProcessesWritesEveryBlock)
{
    CCompiledCode code;
    auto* gain = new CVarFloat(&code, "gain", 0.25f, 0.5f, 0.75f, 1.0f);
    code.m_vars.push_back(gain);
    code.EmitConstReference("gain", 0);
    // Four float lanes take 16 bytes, so the variable fills 4336 to 4351, the very end of the
    // 4352-byte blocks created below.
    code.BindVar("gain", 4336);

    CMonoSoundProcess first(nullptr, 4352);
    CMonoSoundProcess second(nullptr, 4352);
    code.AddMonoProcess(&first);
    code.AddMonoProcess(&second);
    CPolyProcessList list(nullptr);
    // The template is allocated before voices are added, because each voice's block is read up to
    // byte 4352 further down.
    ASSERT_TRUE(list.GetTemplate().Allocate(4352));
    CPolySoundProcess* voices[2] = {list.AddProcess(nullptr), list.AddProcess(nullptr)};
    ASSERT_NE(voices[1], nullptr);
    EXPECT_EQ(voices[1]->GetIndex(), 1);
    code.AddPolyProcessList(&list);
    list.AddCode(&code);

    // There is no such variable, so this call must pass without writing to a block.
    code.SetVarInProcesses("nothing", 1);
    code.SetVarInProcesses("gain", 1);
    std::vector<uint8_t*> blocks = {first.GetData().GetBytes(), second.GetData().GetBytes(),
                                    voices[0]->GetData().GetBytes(),
                                    voices[1]->GetData().GetBytes()};
    for (uint8_t* block : blocks)
    {
        float lanes[4];
        std::memcpy(lanes, block + 4336, 16);
        EXPECT_EQ(lanes[0], 0.25f);
        EXPECT_EQ(lanes[3], 1.0f);
    }
    // Poly blocks keep their poly flag; the mono block its channel ids.
    uint32_t flag;
    // Reads fields outside the variable's 16 bytes, to show that the write left the rest of the
    // block as it was set up.
    std::memcpy(&flag, voices[0]->GetData().GetBytes() + 4240, 4);
    EXPECT_EQ(flag, 0xFFFFFFFFu);
    std::memcpy(&flag, first.GetData().GetBytes() + 4192, 4);
    EXPECT_EQ(flag, 0xFFFFFFFFu);
}
