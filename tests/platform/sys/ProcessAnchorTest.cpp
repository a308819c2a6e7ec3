/*
 * Checks how copies of the same code in one process find each other through a ProcessAnchor. A
 * runtime is published under its build id, and a later one with an equal id gets the first one's
 * address back instead of its own. The anchor also records which runtime owns the script
 * interpreter, and one with an unknown layout number is neither read nor changed.
 */
#include "platform/sys/ProcessAnchor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

platform::SharedRuntime MakeRuntime(const char* buildId)
{
    // The id is stored as bytes with a size and no closing zero, so "build-a" gives 7 and "" gives
    // 0, which stands for an unknown build. The text has to fit into buildId.
    platform::SharedRuntime runtime;
    runtime.buildIdSize = uint32_t(std::strlen(buildId));
    std::memcpy(runtime.buildId, buildId, runtime.buildIdSize);
    return runtime;
}

} // namespace

TEST(ProcessAnchor, TheFirstRuntimeOfABuildServesEveryLaterCopyOfIt)
{
    platform::ProcessAnchor anchor{};
    platform::SharedRuntime first = MakeRuntime("build-a");
    platform::SharedRuntime sameBuild = MakeRuntime("build-a");
    platform::SharedRuntime otherBuild = MakeRuntime("build-b");
    platform::SharedRuntime noBuildId = MakeRuntime("");
    platform::SharedRuntime noBuildIdEither = MakeRuntime("");

    // Looking up does not publish: the runtime is found only after FindOrPublishRuntime has added
    // it.
    EXPECT_EQ(platform::FindRuntime(anchor, first), nullptr);
    EXPECT_EQ(&platform::FindOrPublishRuntime(anchor, first), &first);
    // The anchor began zeroed, and publishing the first runtime gave it its layout number.
    EXPECT_EQ(anchor.layout, platform::kAnchorLayout);
    EXPECT_EQ(platform::FindRuntime(anchor, sameBuild), &first);
    EXPECT_EQ(&platform::FindOrPublishRuntime(anchor, sameBuild), &first);
    EXPECT_EQ(&platform::FindOrPublishRuntime(anchor, otherBuild), &otherBuild);
    // The first runtime must still be found after one of another build was added.
    EXPECT_EQ(platform::FindRuntime(anchor, first), &first);
    // A copy that cannot tell its build shares with none.
    EXPECT_EQ(&platform::FindOrPublishRuntime(anchor, noBuildId), &noBuildId);
    // The two empty ids are equal, yet they must not match.
    EXPECT_EQ(&platform::FindOrPublishRuntime(anchor, noBuildIdEither), &noBuildIdEither);
}

TEST(ProcessAnchor, TheScriptInterpreterBelongsToTheFirstRuntimeThatClaimsIt)
{
    platform::ProcessAnchor anchor{};
    platform::SharedRuntime first = MakeRuntime("build-a");
    platform::SharedRuntime other = MakeRuntime("build-b");
    EXPECT_TRUE(platform::ClaimScriptInterpreter(anchor, first));
    EXPECT_FALSE(platform::ClaimScriptInterpreter(anchor, other));
    // The owner may claim again and is told yes, so a repeated claim does no harm.
    EXPECT_TRUE(platform::ClaimScriptInterpreter(anchor, first));
    EXPECT_EQ(anchor.interpreterOwner, &first);
}

TEST(ProcessAnchor, AnAnchorOfAnUnknownLayoutIsLeftAlone)
{
    platform::ProcessAnchor anchor{};
    anchor.layout = platform::kAnchorLayout + 1;
    platform::SharedRuntime own = MakeRuntime("build-a");
    EXPECT_EQ(&platform::FindOrPublishRuntime(anchor, own), &own);
    // The caller gets its own runtime back, but it was not entered in the anchor.
    EXPECT_EQ(anchor.runtimes, nullptr);
    EXPECT_FALSE(platform::ClaimScriptInterpreter(anchor, own));
}
