// Every text that the library of named code can be asked for assembles for the processor the
// code runs on. Stream components register their texts where they are defined; this test
// finds them all through the registry, so a new text is checked as soon as it is registered.

#include "asm/AsmCompiler.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

const bool kRegisteredForTest =
    RegisterNamedCodeSource("CInstRegisteredForTest", "stage 0; movaps xmm0,xmm1;");

TEST(NamedCodeSources, EveryRegisteredTextAssemblesForTheNativeTarget)
{
    const std::vector<NamedCodeSource> sources = GetNamedCodeSources();
    ASSERT_FALSE(sources.empty());
    for (const NamedCodeSource& source : sources)
    {
        std::unique_ptr<CCompiledCode> code(
            CAsmCompiler::AssembleCode(source.source.c_str(), kTargetX64));
        EXPECT_FALSE(code->m_hasError)
            << "the text of \"" << source.name << "\" does not assemble for target 2:\n"
            << source.source;
    }
}

TEST(NamedCodeSources, ListRegisteredTextsAndEveryLibraryEntry)
{
    ASSERT_TRUE(kRegisteredForTest);
    const std::vector<NamedCodeSource> sources = GetNamedCodeSources();
    auto has = [&sources](const std::string& name)
    {
        return std::any_of(sources.begin(), sources.end(),
                           [&name](const NamedCodeSource& source) { return source.name == name; });
    };
    EXPECT_TRUE(has("CInstRegisteredForTest"));
    EXPECT_TRUE(has(kVoiceCounterRestoreCode));
    for (int number = -1; number <= 40; ++number)
    {
        const std::string text = GetLibraryCodeText(number);
        if (!text.empty())
        {
            EXPECT_TRUE(has(text)) << number;
        }
    }
}

TEST(NamedCodeSources, LaterRegistrationReplacesTheText)
{
    RegisterNamedCodeSource("CInstReplacedForTest", "ret;");
    RegisterNamedCodeSource("CInstReplacedForTest", "cdq;");
    const std::vector<NamedCodeSource> sources = GetNamedCodeSources();
    const auto count = std::count_if(sources.begin(), sources.end(),
                                     [](const NamedCodeSource& source)
                                     { return source.name == "CInstReplacedForTest"; });
    EXPECT_EQ(count, 1);
    for (const NamedCodeSource& source : sources)
    {
        if (source.name == "CInstReplacedForTest")
        {
            EXPECT_EQ(source.source, "cdq;");
        }
    }
}

} // namespace
