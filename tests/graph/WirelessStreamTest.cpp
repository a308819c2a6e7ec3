/*
 * Checks how a wireless in that gathers several wireless outs reserves stream memory, emits stage
 * code and merges bus elements. The fixture feeds each out from its own counting source, then the
 * tests call the in directly with a pass id and compare the running counter, the offsets and the
 * emitted bytes. The sources reserve and emit nothing themselves, so whatever is added comes from
 * elsewhere in the chain. Calls repeated with the same pass id must change nothing.
 */
#include "WirelessFixture.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// An upstream stream source that names the elements of its bus.
class BusSource : public RecordingInst
{
public:
    BusSource(CInstCustom* parent, int type, std::vector<std::string> elements)
        : RecordingInst(parent, 0, 1, type), m_elements(std::move(elements))
    {
    }
    void R2L_BusGetNames(int32_t, std::vector<std::string>& names, int) override
    {
        // Appends rather than assigns, so names already gathered from another source survive;
        // duplicates are kept here.
        names.insert(names.end(), m_elements.begin(), m_elements.end());
    }
    // Only counts the call and leaves the counter as it was, so a test can attribute every
    // reserved byte to the in.
    void R2L_AllocateOffsets(int32_t, int32_t&, int) override { ++allocations; }
    void R2L_Compile(int32_t, int32_t, unsigned char*, int32_t&, int) override { ++compiles; }

    int allocations = 0;
    int compiles = 0;

private:
    std::vector<std::string> m_elements;
};

class WirelessStreamTest : public ::testing::Test
{
protected:
    // Call once per test: sources and outs are appended to, and the tests take index 0 as the
    // first source. A source without an entry in elements gets an empty name list.
    CInstWirelessIn* InWithOuts(int type, int count,
                                const std::vector<std::vector<std::string>>& elements = {})
    {
        for (int i = 0; i < count; ++i)
        {
            auto* source = new BusSource(
                s.root, type,
                i < static_cast<int>(elements.size()) ? elements[i] : std::vector<std::string>{});
            s.root->m_content->AddComponent(source);
            CInstWirelessOut* out = s.AddOut(s.root, "s", type);
            s.Link(source, 0, out, 0);
            sources.push_back(source);
            outs.push_back(out);
        }
        // The in must exist before the outs update their links, since they share its label "s" and
        // type and are to be joined to it.
        CInstWirelessIn* in = s.AddIn(s.Sub(s.root), "s", type);
        for (CInstWirelessOut* out : outs)
            out->UpdateLinks();
        return in;
    }
    WirelessSchematic s;
    // Parallel to outs: sources[i] feeds input 0 of outs[i].
    std::vector<BusSource*> sources;
    OutList outs;
};

TEST_F(WirelessStreamTest, InWithTwoOutsReservesItsOwnSlot)
{
    CInstWirelessIn* in = InWithOuts(kCtMono, 2);
    int32_t counter = 100;
    in->R2L_AllocateOffsets(7, counter, 0);
    // One slot of four 4-byte floats: 100 + 16 = 116, with the slot starting at the old counter
    // value.
    EXPECT_EQ(counter, 116);
    EXPECT_EQ(in->R2L_GetOffset(7, 0), 100);
    EXPECT_EQ(sources[0]->allocations, 1);
    EXPECT_EQ(sources[1]->allocations, 1);
    // The same pass reserves nothing more.
    in->R2L_AllocateOffsets(7, counter, 0);
    EXPECT_EQ(counter, 116);
    EXPECT_EQ(sources[0]->allocations, 1);
}

TEST_F(WirelessStreamTest, DoubleStreamInReservesRoomForFourDoubles)
{
    CInstWirelessIn* in = InWithOuts(kCtMonoDouble, 2);
    int32_t counter = 0;
    in->R2L_AllocateOffsets(7, counter, 0);
    // Four doubles of 8 bytes each take 32 bytes, twice the mono slot.
    EXPECT_EQ(counter, 32);
    EXPECT_EQ(in->R2L_GetOffset(7, 0), 0);
}

TEST_F(WirelessStreamTest, InWithOneOutReservesNothing)
{
    CInstWirelessIn* in = InWithOuts(kCtMono, 1);
    int32_t counter = 100;
    in->R2L_AllocateOffsets(7, counter, 0);
    EXPECT_EQ(counter, 100);
    EXPECT_EQ(sources[0]->allocations, 1);
    // With nothing to merge, the in answers the offset of the single out's input instead of a slot
    // of its own.
    EXPECT_EQ(in->R2L_GetOffset(7, 0), outs[0]->GetInput(0)->GetOffset(7));
    EXPECT_EQ(in->m_valueCache, nullptr);
}

TEST_F(WirelessStreamTest, CompiledCodeLoadsTheFirstStreamMergesTheSecondAndStores)
{
    CInstWirelessIn* in = InWithOuts(kCtMono, 2);
    // The in's slot starts here, which is why both expected store pieces below name offset 64.
    int32_t counter = 64;
    in->R2L_AllocateOffsets(7, counter, 0);
    std::vector<unsigned char> buffer(4096);
    for (int32_t stage = 0; stage < 4; ++stage)
    {
        int32_t position = 0;
        in->R2L_Compile(7, stage, buffer.data(), position, 0);
        int32_t offset0 = outs[0]->GetInput(0)->GetOffset(7);
        int32_t offset1 = outs[1]->GetInput(0)->GetOffset(7);
        std::vector<std::unique_ptr<CCompiledCode>> pieces;
        pieces.push_back(GetConversionLoadCode(kCtMono, kCtMono, offset0, -1));
        pieces.push_back(GetConversionStoreCode(kCtMono, 64));
        pieces.push_back(GetConversionMergeCode(kCtMono, kCtMono, offset1, -1));
        pieces.push_back(GetConversionStoreCode(kCtMono, 64));
        std::vector<unsigned char> expected(4096);
        int32_t expectedSize = 0;
        // CopyStage returns the bytes it wrote, which places the next piece directly behind the
        // last.
        for (const auto& piece : pieces)
            expectedSize += static_cast<int32_t>(piece->CopyStage(&expected[expectedSize], stage));
        // Stops on a length mismatch, so the comparison below covers two ranges of equal length.
        ASSERT_EQ(position, expectedSize) << stage;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + position, expected.begin()))
            << stage;
        // Each stage runs once per pass id.
        int32_t again = 0;
        in->R2L_Compile(7, stage, buffer.data(), again, 0);
        EXPECT_EQ(again, 0) << stage;
    }
    // Four stages, one call each; had the repeated calls reached the sources, this would be 8.
    EXPECT_EQ(sources[0]->compiles, 4);
    EXPECT_EQ(sources[1]->compiles, 4);
}

TEST_F(WirelessStreamTest, ValueInTakesNoPartInStreamCode)
{
    CInstWirelessIn* in = InWithOuts(kCtFloat, 2);
    int32_t counter = 0;
    in->R2L_AllocateOffsets(7, counter, 0);
    EXPECT_EQ(counter, 0);
    // A float in reserves nothing, answers offset 0 and does not pass the call on to its sources.
    EXPECT_EQ(in->R2L_GetOffset(7, 0), 0);
    EXPECT_EQ(sources[0]->allocations, 0);
}

TEST_F(WirelessStreamTest, InitDataBindsTheSoundProcessFirst)
{
    CInstWirelessIn* in = InWithOuts(kCtFloat, 2);
    // Serves only as an identity to compare: no object lives at this address, so nothing on this
    // path may dereference it.
    auto* process = reinterpret_cast<CMonoSoundProcess*>(0x40);
    in->R2L_InitData(3, process, 0);
    EXPECT_TRUE(in->IsOutputBoundTo(process, 0));
}

TEST_F(WirelessStreamTest, BusInWithTwoOutsReservesScratchThenEachElementOnce)
{
    CInstWirelessIn* in = InWithOuts(kCtBus, 2, {{"a", "b"}, {"b", "c"}});
    int32_t counter = 0;
    in->R2L_BusAllocateOffsets("", 9, counter, 0);
    // Scratch takes bytes 0 to 31, then a, b and c take 32 each: 4 * 32 = 128. Both sources name
    // "b", yet it gets a single slot at 64.
    EXPECT_EQ(counter, 128);
    ASSERT_NE(in->m_busCache, nullptr);
    EXPECT_EQ(in->m_busCache->scratchOffset, 0);
    EXPECT_EQ(in->R2L_BusGetOffset("a", 9, 0), 32);
    EXPECT_EQ(in->R2L_BusGetOffset("b", 9, 0), 64);
    EXPECT_EQ(in->R2L_BusGetOffset("c", 9, 0), 96);
    in->R2L_BusAllocateOffsets("", 9, counter, 0);
    EXPECT_EQ(counter, 128) << "once per pass id";
}

} // namespace
