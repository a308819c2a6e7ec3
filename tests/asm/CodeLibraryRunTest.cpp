// The library's conversion code, framed by its prologue and epilogue, runs natively on a data
// block and converts, merges and stores stream values of every kind: booleans become 1.0 and
// 0.0, -0.0 is false and NaN true, floats and doubles convert both ways.

#include "asm/CodeGuard.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "registry/ConnectorTypes.h"

#include "platform/sys/ExecutableMemory.h"
#include "platform/sys/FaultGuard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{

constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr std::uint32_t kTrue = 0xFFFFFFFFu;

// Offsets in the data block: the value merged into, the converted value, scratch memory and
// the stored result; each 32 bytes, on 16-byte rows.
constexpr int kFirstOffset = 0;
constexpr int kValueOffset = 64;
constexpr int kScratchOffset = 128;
constexpr int kResultOffset = 192;

const int kTypeOfKind[] = {kCtMono, kCtMonoDouble, kCtMonoBoolean};

// Four lanes of a stream value, whatever its kind, as doubles; booleans as 1 and 0 masks.
struct Lanes
{
    double lane[4];
};

struct alignas(16) DataBlock
{
    unsigned char bytes[256] = {};

    void Put(int offset, int kind, const Lanes& lanes)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (kind == kStreamDouble)
                std::memcpy(bytes + offset + 8 * i, &lanes.lane[i], 8);
            else if (kind == kStreamFloat)
            {
                const auto value = static_cast<float>(lanes.lane[i]);
                std::memcpy(bytes + offset + 4 * i, &value, 4);
            }
            else
            {
                const std::uint32_t mask = lanes.lane[i] != 0 ? kTrue : 0;
                std::memcpy(bytes + offset + 4 * i, &mask, 4);
            }
        }
    }
    float Float(int offset, int lane) const
    {
        float value;
        std::memcpy(&value, bytes + offset + 4 * lane, 4);
        return value;
    }
    double Double(int offset, int lane) const
    {
        double value;
        std::memcpy(&value, bytes + offset + 8 * lane, 8);
        return value;
    }
    std::uint32_t Mask(int offset, int lane) const
    {
        std::uint32_t value;
        std::memcpy(&value, bytes + offset + 4 * lane, 4);
        return value;
    }
};

class ConversionRun : public testing::Test
{
protected:
    void SetUp() override { ClearGeneratedCodeFault(); }
    void TearDown() override { ClearGeneratedCodeFault(); }

    void Append(std::vector<std::uint8_t>& buffer, const CCompiledCode& code)
    {
        const std::size_t at = buffer.size();
        buffer.resize(at + code.GetStageSize(1));
        EXPECT_EQ(code.CopyStage(buffer.data() + at, 1), code.GetStageSize(1));
    }

    // Loads the source value, merges a second one when asked, stores the result: the code a
    // combining input builds for its links.
    void Run(int sourceKind, int targetKind, bool merge)
    {
        const int sourceType = kTypeOfKind[sourceKind];
        const int targetType = kTypeOfKind[targetKind];
        std::vector<std::uint8_t> buffer;
        Append(buffer, *GetLibraryCode(kLibraryPrologue, false));
        if (merge)
        {
            Append(buffer, *GetConversionLoadCode(targetType, targetType, kFirstOffset, -1));
            Append(buffer,
                   *GetConversionMergeCode(sourceType, targetType, kValueOffset, kScratchOffset));
        }
        else
            Append(buffer,
                   *GetConversionLoadCode(sourceType, targetType, kValueOffset, kScratchOffset));
        Append(buffer, *GetConversionStoreCode(targetType, kResultOffset));
        Append(buffer, *GetLibraryCode(kLibraryEpilogue, false));

        platform::ExecutableMemory memory;
        memory.Resize(buffer.size());
        std::memcpy(memory.Data(), buffer.data(), buffer.size());
        memory.MakeExecutable();
        platform::ScopedCodeFpuControl fpuControl;
        CallGeneratedCode(memory.Data(), static_cast<std::int32_t>(memory.Size()), &m_block, 0);
        ASSERT_EQ(GetGeneratedCodeFault()->faultAddress.load(), nullptr);
    }

    // The result, lane by lane, against expected values: NaN matches NaN, zeros match their
    // sign, booleans are the exact masks.
    void ExpectResult(int kind, const Lanes& expected, const char* what)
    {
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << what << ", lane " << i);
            const double want = expected.lane[i];
            if (kind == kStreamBoolean)
            {
                EXPECT_EQ(m_block.Mask(kResultOffset, i), want != 0 ? kTrue : 0u);
                continue;
            }
            const double got = kind == kStreamDouble ? m_block.Double(kResultOffset, i)
                                                     : m_block.Float(kResultOffset, i);
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << got;
            else
            {
                EXPECT_EQ(got, want);
                EXPECT_EQ(std::signbit(got), std::signbit(want));
            }
        }
    }

    DataBlock m_block;
};

// Source values of each kind; a boolean lane is true when not 0.
const Lanes kSources[] = {
    {{0.0, -0.0, kNan, 2.5}},  // float
    {{0.0, -0.0, kNan, -1.5}}, // double
    {{1, 0, 1, 0}},            // boolean
};

struct LoadCase
{
    int source;
    int target;
    Lanes expected;
};

const LoadCase kLoadCases[] = {
    {kStreamFloat, kStreamFloat, {{0.0, -0.0, kNan, 2.5}}},
    {kStreamFloat, kStreamDouble, {{0.0, -0.0, kNan, 2.5}}},
    {kStreamFloat, kStreamBoolean, {{0, 0, 1, 1}}},
    {kStreamDouble, kStreamFloat, {{0.0, -0.0, kNan, -1.5}}},
    {kStreamDouble, kStreamDouble, {{0.0, -0.0, kNan, -1.5}}},
    {kStreamDouble, kStreamBoolean, {{0, 0, 1, 1}}},
    {kStreamBoolean, kStreamFloat, {{1.0, 0.0, 1.0, 0.0}}},
    {kStreamBoolean, kStreamDouble, {{1.0, 0.0, 1.0, 0.0}}},
    {kStreamBoolean, kStreamBoolean, {{1, 0, 1, 0}}},
};

TEST_F(ConversionRun, LoadConvertsEveryKindIntoEveryKind)
{
    for (const LoadCase& testCase : kLoadCases)
    {
        m_block = DataBlock();
        m_block.Put(kValueOffset, testCase.source, kSources[testCase.source]);
        Run(testCase.source, testCase.target, false);
        ExpectResult(testCase.target, testCase.expected,
                     testing::PrintToString(testCase.source * 10 + testCase.target).c_str());
    }
}

TEST_F(ConversionRun, BooleanLoadReadsOnlyItsSixteenBytes)
{
    m_block.Put(kValueOffset, kStreamBoolean, {{0, 1, 0, 1}});
    // Whatever follows the boolean value does not leak into the result.
    std::memset(m_block.bytes + kValueOffset + 16, 0xFF, 16);
    Run(kStreamBoolean, kStreamDouble, false);
    ExpectResult(kStreamDouble, {{0.0, 1.0, 0.0, 1.0}}, "boolean to double");
}

// The value already loaded, per target kind.
const Lanes kFirstValues[] = {
    {{1.0, 1.0, 1.0, 1.0}},
    {{10.0, 10.0, 10.0, 10.0}},
    {{0, 1, 0, 0}},
};

const LoadCase kMergeCases[] = {
    {kStreamFloat, kStreamFloat, {{1.0, 1.0, kNan, 3.5}}},
    {kStreamFloat, kStreamDouble, {{10.0, 10.0, kNan, 12.5}}},
    {kStreamFloat, kStreamBoolean, {{0, 1, 1, 1}}},
    {kStreamDouble, kStreamFloat, {{1.0, 1.0, kNan, -0.5}}},
    {kStreamDouble, kStreamDouble, {{10.0, 10.0, kNan, 8.5}}},
    {kStreamDouble, kStreamBoolean, {{0, 1, 1, 1}}},
    {kStreamBoolean, kStreamFloat, {{2.0, 1.0, 2.0, 1.0}}},
    {kStreamBoolean, kStreamDouble, {{11.0, 10.0, 11.0, 10.0}}},
    {kStreamBoolean, kStreamBoolean, {{1, 1, 1, 0}}},
};

TEST_F(ConversionRun, MergeAddsOrOrsTheConvertedValue)
{
    for (const LoadCase& testCase : kMergeCases)
    {
        m_block = DataBlock();
        m_block.Put(kFirstOffset, testCase.target, kFirstValues[testCase.target]);
        m_block.Put(kValueOffset, testCase.source, kSources[testCase.source]);
        Run(testCase.source, testCase.target, true);
        ExpectResult(testCase.target, testCase.expected,
                     testing::PrintToString(testCase.source * 10 + testCase.target).c_str());
    }
}

TEST_F(ConversionRun, FloatsConvertBothWaysThroughDoubles)
{
    // A double rounds to the nearest float; a float widens exactly.
    m_block.Put(kValueOffset, kStreamDouble, {{0.1, 1e300, -1e-300, 3.0}});
    Run(kStreamDouble, kStreamFloat, false);
    EXPECT_EQ(m_block.Float(kResultOffset, 0), 0.1f);
    EXPECT_EQ(m_block.Float(kResultOffset, 1), std::numeric_limits<float>::infinity());
    EXPECT_EQ(m_block.Float(kResultOffset, 2), -0.0f);
    EXPECT_TRUE(std::signbit(m_block.Float(kResultOffset, 2)));
    EXPECT_EQ(m_block.Float(kResultOffset, 3), 3.0f);

    m_block = DataBlock();
    m_block.Put(kValueOffset, kStreamFloat, {{0.1f, -2.0, 1e30f, 0.0}});
    Run(kStreamFloat, kStreamDouble, false);
    EXPECT_EQ(m_block.Double(kResultOffset, 0), static_cast<double>(0.1f));
    EXPECT_EQ(m_block.Double(kResultOffset, 1), -2.0);
    EXPECT_EQ(m_block.Double(kResultOffset, 2), static_cast<double>(1e30f));
    EXPECT_EQ(m_block.Double(kResultOffset, 3), 0.0);
}

} // namespace
