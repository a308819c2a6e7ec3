// Module records nested deeper than a stream may hold (20 bytes a level before the content and
// 16 after it): the load fails as a damaged file, on a host thread's small stack, and streams
// that nest within the limit still load.
#include "support/NestedModules.h"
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
        EXPECT_EQ(LoadNested(NestedModuleRecord(modules), &depth), "") << modules;
        EXPECT_EQ(depth, modules);
    }
}

TEST(ModuleNesting, DeeperStreamsAreDamagedFiles)
{
    EXPECT_EQ(LoadNested(NestedModuleRecord(kMaxLoadNesting + 1)), "File corrupted!");
    // A few hundred kilobytes that would nest 10,000 modules fail on a host thread's stack.
    const Bytes deep = NestedModuleRecord(10000);
    ASSERT_TRUE(FinishesOnSmallStack([&] { LoadNested(deep); }));
    EXPECT_EQ(LoadNested(deep), "File corrupted!");
}

TEST(ModuleNesting, TheLimitLoadsOnASmallStack)
{
    const Bytes deepest = NestedModuleRecord(kMaxLoadNesting);
    EXPECT_TRUE(FinishesOnSmallStack(
        [&]
        {
            if (LoadNested(deepest) != "")
                std::_Exit(1);
        }));
}

} // namespace
