/*
 * Gathers envelopes, variables and value outputs in a collector and checks what it then writes
 * into a data block. Collecting keeps the order of arrival and drops repeats; writing copies each
 * variable's initial value to one lane or all four of its row, and each output's recorded value to
 * all four lanes of its poly row. The collector works on plain pointers, so the tests keep the
 * code objects, variables and outputs alive beside it. Offsets are set by hand here, which lets a
 * row be placed partly or wholly outside the block.
 */
#include "streams/SoundInitCollector.h"

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "dsp/InstStreamEnvelope.h"
#include "graph/ConnectorOut.h"
#include "graph/GraphFixture.h"
#include "streams/SoundDataBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{

constexpr const char* kTwoVariables = "float a=1.5;float b=2.5;movaps xmm0,a;movaps b,xmm0;";

std::unique_ptr<CCompiledCode> Assemble(const char* text)
{
    return std::unique_ptr<CCompiledCode>(CAsmCompiler::AssembleCode(text, kTargetX64));
}

// Reads one 4-byte lane of a 16-byte row: offset 32 and lane 2 give bytes 40 to 43. The copy
// avoids reading the byte buffer through a float pointer.
float CollectedFloatAt(const CSoundDataBlock& block, int32_t offset, int lane)
{
    float value;
    std::memcpy(&value, block.GetBytes() + offset + 4 * lane, sizeof(value));
    return value;
}

// The two float variables a (1.5) and b (2.5) of one code object in a collector, and an empty
// 64-byte poly block.
struct CollectedVariables
{
    // The member initialisers below run before this body, so the code is already assembled and the
    // block exists. If assembly failed, a and b stay null and the collector ignores them; each
    // test therefore asserts both before using them.
    CollectedVariables()
    {
        block.Allocate(64);
        if (code)
        {
            a = code->FindVar("a");
            b = code->FindVar("b");
        }
        collector.AddVar(a);
        collector.AddVar(b);
    }
    // Declared ahead of the collector so that it is destroyed after it: the code object owns the
    // variables the collector points to.
    std::unique_ptr<CCompiledCode> code = Assemble(kTwoVariables);
    CVar* a = nullptr;
    CVar* b = nullptr;
    CSoundInitCollector collector;
    // Poly, but at 64 bytes too short for the 0xFF marks, so it starts as all zeroes.
    CSoundDataBlock block{true};
};

// Envelopes outside any engine: no code, only their identity counts here.
struct TwoEnvelopes
{
    CInstStreamEnvelope first{481, nullptr, {0, 0}};
    CInstStreamEnvelope second{481, nullptr, {0, 0}};
};

} // namespace

TEST(SoundInitCollector, ResetEmptiesEverythingAndForgetsOwnerPassAndFlags)
{
    TestSchematic schematic;
    TwoEnvelopes envelopes;
    CVar var(nullptr, "x", kVarFloat);
    CConnectorOut output(nullptr, 0, 0, 0);
    CSoundInitCollector collector;
    // Each setting is moved away from its reset value and each list gets an entry, so a member
    // that Reset leaves out shows up below. Collecting must be on before the envelope is added, or
    // it would be refused.
    collector.SetOwner(schematic.root);
    collector.SetPassId(12);
    collector.SetCollectEnvelopes(true);
    collector.SetFirstPass(true);
    ASSERT_TRUE(collector.AddEnvelope(&envelopes.first));
    collector.AddVar(&var);
    collector.AddValueOutput(&output);

    collector.Reset();

    EXPECT_EQ(collector.GetOwner(), nullptr);
    EXPECT_EQ(collector.GetPassId(), -1);
    EXPECT_FALSE(collector.GetCollectEnvelopes());
    EXPECT_FALSE(collector.IsFirstPass());
    EXPECT_TRUE(collector.GetEnvelopes().empty());
    EXPECT_TRUE(collector.GetVars().empty());
    EXPECT_TRUE(collector.GetValueOutputs().empty());
}

TEST(SoundInitCollector, EnvelopesAreTakenOnceAndOnlyWhileCollecting)
{
    TwoEnvelopes envelopes;
    CSoundInitCollector collector;
    EXPECT_FALSE(collector.AddEnvelope(&envelopes.first));
    EXPECT_TRUE(collector.GetEnvelopes().empty());
    collector.SetCollectEnvelopes(true);
    EXPECT_TRUE(collector.AddEnvelope(&envelopes.first));
    EXPECT_TRUE(collector.AddEnvelope(&envelopes.second));
    // A repeat also returns true: the result tells that envelopes are being collected, not that
    // the list grew.
    EXPECT_TRUE(collector.AddEnvelope(&envelopes.first));
    EXPECT_EQ(collector.GetEnvelopes(),
              (std::vector<CInstStreamEnvelope*>{&envelopes.first, &envelopes.second}));
}

TEST(SoundInitCollector, VariablesAreTakenOnceWhetherOrNotEnvelopesAreCollected)
{
    CVar first(nullptr, "x", kVarFloat);
    CVar second(nullptr, "y", kVarFloat);
    CSoundInitCollector collector;
    collector.AddVar(&first);
    collector.AddVar(&second);
    collector.AddVar(&first);
    collector.AddVar(nullptr);
    EXPECT_EQ(collector.GetVars(), (std::vector<CVar*>{&first, &second}));
}

TEST(SoundInitCollector, CodeObjectsAreTheOwnersOfTheVariables)
{
    std::unique_ptr<CCompiledCode> one = Assemble(kTwoVariables);
    std::unique_ptr<CCompiledCode> two = Assemble(kTwoVariables);
    ASSERT_TRUE(one && two);
    // A variable without a code object must add nothing to the set, not even a null entry.
    CVar orphan(nullptr, "z", kVarFloat);
    CSoundInitCollector collector;
    // Several variables of one code object must still give a single owner.
    for (CVar* var : one->m_vars)
        collector.AddVar(var);
    collector.AddVar(two->m_vars.front());
    collector.AddVar(&orphan);
    EXPECT_EQ(collector.CollectCodeObjects(), (std::set<CCompiledCode*>{one.get(), two.get()}));
}

TEST(SoundInitCollector, InitLaneWritesOneLaneAndInitAllLanesAllFour)
{
    CollectedVariables c;
    ASSERT_TRUE(c.a && c.b);
    // One 16-byte row for each variable, side by side, so a write that strays from a's row lands
    // in b's and is seen.
    c.a->SetOffset(32);
    c.b->SetOffset(48);

    c.collector.InitLane(1, c.block, 2);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(CollectedFloatAt(c.block, 32, lane), lane == 2 ? 1.5f : 0.0f) << lane;
        EXPECT_EQ(CollectedFloatAt(c.block, 48, lane), lane == 2 ? 2.5f : 0.0f) << lane;
    }
    c.collector.InitAllLanes(2, c.block);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(CollectedFloatAt(c.block, 32, lane), 1.5f) << lane;
        EXPECT_EQ(CollectedFloatAt(c.block, 48, lane), 2.5f) << lane;
    }
}

TEST(SoundInitCollector, NothingIsWrittenOutsideTheBlockOrTheFourLanes)
{
    CollectedVariables c;
    ASSERT_TRUE(c.a && c.b);
    // At 56 the row starts inside the block but would end at 72. Lane 0 alone, bytes 56 to 59,
    // would fit, yet nothing may be written: the whole row has to lie inside.
    for (int32_t offset : {-16, 56, 64, 1 << 30})
    {
        c.a->SetOffset(offset);
        c.b->SetOffset(offset);
        c.collector.InitLane(1, c.block, 0);
        c.collector.InitAllLanes(1, c.block);
    }
    // Both rows now fit, so the lane number alone must stop the writes. Lane 4 of a would be byte
    // 16, still inside the block but in b's row.
    c.a->SetOffset(0);
    c.b->SetOffset(16);
    for (int lane : {-1, 4, 100})
        c.collector.InitLane(1, c.block, lane);
    EXPECT_EQ(std::vector<uint8_t>(c.block.GetBytes(), c.block.GetBytes() + 64),
              std::vector<uint8_t>(64, 0));
}

TEST(SoundInitCollector, ValueOutputsWriteTheirValueIntoTheirPolyRow)
{
    struct Case
    {
        bool record;
        int32_t polyOffset;
        bool written;
    };
    // Offset 0 lies inside the block and is still not written, so 0 counts as having no poly row.
    // 48 is the last row that fits, as 48 + 16 = 64.
    const Case cases[] = {
        {true, 16, true},   {true, 48, true},       {true, 0, false},   {true, 56, false},
        {true, -16, false}, {true, 1 << 30, false}, {false, 16, false},
    };
    for (const Case& c : cases)
    {
        CConnectorOut output(nullptr, 0, 0, 0);
        if (c.record)
        {
            output.m_valueRecord = std::make_unique<CConnectorOut::ValueRecord>();
            output.m_valueRecord->value = 0.75f;
            // Differs from the poly offsets in the table, so a value written to this offset by
            // mistake fails the comparison of the whole block.
            output.m_valueRecord->offset = 32;
            output.m_valueRecord->polyOffset = c.polyOffset;
        }
        CSoundInitCollector collector;
        collector.AddValueOutput(&output);
        CSoundDataBlock block(true);
        ASSERT_TRUE(block.Allocate(64));

        collector.WriteValues(block);

        std::vector<uint8_t> expected(64, 0);
        if (c.written)
            for (int lane = 0; lane < 4; ++lane)
                std::memcpy(expected.data() + c.polyOffset + 4 * lane, &output.m_valueRecord->value,
                            sizeof(float));
        EXPECT_EQ(std::vector<uint8_t>(block.GetBytes(), block.GetBytes() + 64), expected)
            << c.polyOffset;
    }
}
