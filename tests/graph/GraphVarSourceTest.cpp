// Code variables bound to inputs of the component graph read the values their links carry
// through the reader the library installs itself.

#include "graph/GraphVarSource.h"
#include "GraphFixture.h"
#include "asm/VarArray.h"
#include "asm/VarMemRef.h"
#include "graph/MemBlock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace
{

// A source with one output that answers the requests for a memory block and for a list of blocks.
class MemSource : public RecordingInst
{
public:
    MemSource(CInstCustom* parent, int type) : RecordingInst(parent, 0, 1, type) {}
    CMemBlock* R2L_GetMem(int32_t, int) override { return mem; }
    MemArray* R2L_GetMemArray(int32_t, int) override { return memArray ? &*memArray : nullptr; }

    // Belongs to the test, which must keep the block alive while a variable may read it.
    CMemBlock* mem = nullptr;
    // Left empty, the request is answered with null, which differs from a list without entries.
    std::optional<MemArray> memArray;
};

// The buffer that a variable writes its value into, read back by byte position.
struct alignas(16) Block
{
    uint8_t bytes[256];
    // Copies the bytes, so the position needs no alignment for T. The caller keeps position plus
    // the size of T within 256.
    template <typename T> T At(size_t position) const
    {
        T value;
        std::memcpy(&value, bytes + position, sizeof value);
        return value;
    }
};

struct VarSourceSchematic : TestSchematic
{
    // The source's output 0 linked to input 0 of a component that holds the variable's input.
    template <typename Source> Source* Feed(Source* source, int type)
    {
        // The sink's input gets the type passed in, and sink then names the component of the
        // latest call.
        sink = Add(1, 0, type);
        Link(source, 0, sink, 0);
        return source;
    }
    MemSource* AddMemSource(int type)
    {
        auto* source = new MemSource(root, type);
        root->m_content->AddComponent(source);
        return Feed(source, type);
    }
    RecordingInst* sink = nullptr;
};

} // namespace

TEST(GraphVarSource, TheGraphsReaderIsInstalledAndRestored)
{
    IVarSourceReader* production = GetVarSourceReader();
    EXPECT_NE(dynamic_cast<GraphVarSourceReader*>(production), nullptr);
    GraphVarSourceReader other;
    EXPECT_EQ(SetVarSourceReader(&other), production);
    EXPECT_EQ(GetVarSourceReader(), &other);
    // Null brings the library's own reader back and returns the one replaced. The local reader
    // must not stay installed after the test.
    EXPECT_EQ(SetVarSourceReader(nullptr), &other);
    EXPECT_EQ(GetVarSourceReader(), production);
}

TEST(GraphVarSource, MemReferenceTakesTheLinkedBlock)
{
    VarSourceSchematic schematic;
    auto* source = schematic.AddMemSource(kCtMem);
    float samples[6] = {1, 2, 3, 4, 5, 6};
    CMemBlock block(samples, sizeof samples, CMemBlock::kLayoutTwoValues);
    source->mem = &block;

    CVarMemRef var(nullptr, "m");
    var.SetConnector(schematic.sink->m_inputs[0]);
    Block data{};
    var.WriteValue(1, data.bytes);
    EXPECT_EQ(data.At<const void*>(0), samples);
    // Six floats of 4 bytes make 24 bytes; the next check reads the number of floats, 6.
    EXPECT_EQ(data.At<int64_t>(8), 24);
    EXPECT_EQ(data.At<int64_t>(16), 6);
    EXPECT_EQ(data.At<int64_t>(24), 2);
    EXPECT_EQ(data.At<float>(32), 2.0f); // three frames of two values

    source->mem = nullptr;
    // The buffer still holds the old address, so null must really be written over it.
    var.WriteValue(2, data.bytes);
    EXPECT_EQ(data.At<const void*>(0), nullptr);
}

TEST(GraphVarSource, MemArrayReferenceListsTheLinkedBlocks)
{
    VarSourceSchematic schematic;
    auto* source = schematic.AddMemSource(kCtMemArray);
    float samples[4] = {};
    CMemBlock block(samples, sizeof samples, CMemBlock::kLayoutOneValue);
    // The null entry keeps its place: the count is 2, and the second address reads 0.
    source->memArray = CInst::MemArray{&block, nullptr};

    CVarMemArrayRef var(nullptr, "list");
    var.SetConnector(schematic.sink->m_inputs[0]);
    Block data{};
    var.WriteValue(1, data.bytes);
    EXPECT_EQ(data.At<int32_t>(0), 2);
    // The data holds pointers to two parallel lists, addresses and sizes, with one entry for each
    // block.
    const auto* addresses = data.At<const uint64_t*>(40);
    const auto* sizes = data.At<const int32_t*>(48);
    ASSERT_NE(addresses, nullptr);
    EXPECT_EQ(addresses[0], std::bit_cast<uint64_t>(static_cast<void*>(samples)));
    // Four floats of 4 bytes.
    EXPECT_EQ(sizes[0], 16);
    EXPECT_EQ(addresses[1], 0u);
}

TEST(GraphVarSource, ArraysTakeTheLinkedValues)
{
    struct Case
    {
        int type;
        bool intElements;
    };
    for (Case c : {Case{kCtFloatArray, false}, Case{kCtIntArray, true}})
    {
        VarSourceSchematic schematic;
        auto* source = schematic.Feed(schematic.Add(0, 1, c.type), c.type);
        // Both arrays are filled with different values, so the result shows which one was read: 7
        // for the int type, 1.5 for the float type.
        source->floatArray = {1.5f, -2.5f};
        source->intArray = {7, -8};

        // Three elements against two source values, to see what the last one gets.
        CVarFloatArray var(nullptr, "a", 3);
        var.m_init = kArrayInitSource;
        var.SetConnector(schematic.sink->m_inputs[0]);
        Block data{};
        var.WriteValue(1, data.bytes);
        EXPECT_EQ(data.At<float>(0), c.intElements ? 7.0f : 1.5f) << c.type;
        // Elements lie 16 bytes apart, and 16 + 12 is the fourth float of the second one. The
        // value therefore fills the whole element and not just its first float.
        EXPECT_EQ(data.At<float>(16 + 12), c.intElements ? -8.0f : -2.5f) << c.type;
        // Byte 32 starts the third element, for which the source has no value.
        EXPECT_EQ(data.At<float>(32), 0.0f) << c.type;
    }
}
