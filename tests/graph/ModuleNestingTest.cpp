// Module records nested deeper than a stream may hold: the load fails as a damaged file, on a
// host thread's small stack, and streams that nest within the limit still load.
#include "support/SmallStack.h"

#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// A module record holding one module, and so on for the given number of modules; the last
// is empty. Each module is 20 bytes before its content and 16 after.
Bytes NestedModules(int modules)
{
    const Bytes head = {
        0x01, 0x00,                                     // type code 1
        0x00, 0x00, 0x00, 0x41,                         // zoom 8.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // view origin
        0x00,                                           // label ""
        0x00, 0x00, 0x00, 0x00,                         // position
    };
    const Bytes tail = {
        0x00, 0x00,                                     // no links
        0x06, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, // grid width and height
        0x00,                                           // flags
        0x00,                                           // GUI kind
        0x00, 0x00,                                     // no hook-ups
        0x00,                                           // flags 2
        0x00,                                           // update after load
    };
    Bytes bytes;
    bytes.reserve(static_cast<size_t>(modules) * (head.size() + 1 + tail.size()));
    for (int i = 0; i < modules; ++i)
    {
        bytes.insert(bytes.end(), head.begin(), head.end());
        bytes.push_back(i + 1 < modules ? 1 : 0); // slot count
    }
    for (int i = 0; i < modules; ++i)
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Loads the record; the error's text, or "" when it loaded, with the depth it loaded to.
std::string LoadNested(const Bytes& bytes, int* depth = nullptr)
{
    platform::MemFile file(bytes.data(), bytes.size());
    platform::Archive archive(file, platform::Archive::kLoad);
    try
    {
        std::unique_ptr<CInst> module(CreateInstFromArchive(archive, 170, nullptr));
        int levels = 0;
        for (auto* inner = static_cast<CInstCustom*>(module.get()); inner != nullptr;
             inner = inner->m_content->m_components.empty()
                         ? nullptr
                         : static_cast<CInstCustom*>(inner->m_content->m_components[0]))
            ++levels;
        if (depth != nullptr)
            *depth = levels;
        return file.Remaining() == 0 ? "" : "stream not read to its end";
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
}

TEST(ModuleNesting, StreamsWithinTheLimitLoad)
{
    for (int modules : {1, 20, kMaxLoadNesting})
    {
        int depth = 0;
        EXPECT_EQ(LoadNested(NestedModules(modules), &depth), "") << modules;
        EXPECT_EQ(depth, modules);
    }
}

TEST(ModuleNesting, DeeperStreamsAreDamagedFiles)
{
    EXPECT_EQ(LoadNested(NestedModules(kMaxLoadNesting + 1)), "File corrupted!");
    // A few hundred kilobytes that would nest 10,000 modules fail on a host thread's stack.
    const Bytes deep = NestedModules(10000);
    ASSERT_TRUE(FinishesOnSmallStack([&] { LoadNested(deep); }));
    EXPECT_EQ(LoadNested(deep), "File corrupted!");
}

TEST(ModuleNesting, TheLimitLoadsOnASmallStack)
{
    const Bytes deepest = NestedModules(kMaxLoadNesting);
    EXPECT_TRUE(FinishesOnSmallStack(
        [&]
        {
            if (LoadNested(deepest) != "")
                std::_Exit(1);
        }));
}

} // namespace
