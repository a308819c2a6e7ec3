/*
 * Exercises the registry that finds, loads, probes and frees SDK module libraries. The first
 * fixture uses only the registry's stored images and folder setting, while the second loads real
 * test libraries from a folder named by the build and counts the opcodes they receive. An image
 * stored under a module's file name is loaded from memory in place of the file on disk. The
 * registry is one shared object, so both fixtures reset it when a test ends, and the second also
 * puts the run mode back to 0.
 */
#include "hardware/SdkModuleRegistry.h"
#include "engine/Paths.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Vst2App.h"
#include "platform/ProcessState.h"
#include "registry/PrimitiveSymbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

class SdkModuleRegistryTest : public ::testing::Test
{
protected:
    void TearDown() override { CSdkModuleRegistry::GetInstance().Reset(); }
    CSdkModuleRegistry& registry = CSdkModuleRegistry::GetInstance();
};

} // namespace

TEST_F(SdkModuleRegistryTest, KeepsTheFirstImageOfaName)
{
    std::vector<uint8_t> first = {1, 2}, second = {3};
    EXPECT_TRUE(registry.AddContainerEntry("m.vq64", first));
    EXPECT_TRUE(first.empty()); // the registry owns the bytes now
    EXPECT_FALSE(registry.AddContainerEntry("m.vq64", second));
    EXPECT_EQ(second, (std::vector<uint8_t>{3})); // left with the caller
    ASSERT_NE(registry.FindContainerEntry("m.vq64"), nullptr);
    EXPECT_EQ(*registry.FindContainerEntry("m.vq64"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(registry.FindContainerEntry("other"), nullptr);
}

TEST_F(SdkModuleRegistryTest, RefusesAnEmptyName)
{
    std::vector<uint8_t> image = {1};
    EXPECT_FALSE(registry.AddContainerEntry("", image));
    // The refused image keeps its byte, just as with a duplicate name.
    EXPECT_EQ(image.size(), 1u);
}

TEST_F(SdkModuleRegistryTest, KeepsTheExtractionFolder)
{
    registry.SetExtractionFolder("/tmp/x");
    EXPECT_EQ(registry.GetExtractionFolder(), "/tmp/x");
    EXPECT_EQ(&registry, &CSdkModuleRegistry::GetInstance());
}

namespace
{

const std::string kModules = VELMORANT_SDK_MODULES;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadImage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The module library's own opcode counters, through a handle of the test's that keeps the
// library loaded while the registry frees its own.
class OpcodeCounters
{
public:
    // Takes the library's name without folder or extension. The ASSERT macros cannot be used in a
    // constructor, so a failed load is recorded and the test goes on.
    explicit OpcodeCounters(const std::string& module)
        : m_library(kModules + "/" + module + ".vq32", false)
    {
        EXPECT_TRUE(m_library.Load());
        m_calls = static_cast<int*>(m_library.GetProc("SdkOpcodeCalls"));
    }
    // Gives -1 when the library exports no counters, a value that matches none of the expected
    // counts.
    int operator[](int opcode) const { return m_calls != nullptr ? m_calls[opcode] : -1; }

private:
    CLoadableDll m_library;
    // Points into the library's own data, so it is valid only while m_library stays loaded.
    int* m_calls = nullptr;
};

class SdkModuleLoading : public ::testing::Test
{
protected:
    // With this folder set, a bare name such as SdkTest resolves to SdkTest.vq32 inside kModules.
    SdkModuleLoading() { registry.SetExtractionFolder(kModules); }
    ~SdkModuleLoading() override
    {
        registry.Reset();
        SetRunMode(0);
    }
    ScopedUserFolders folders;
    CSdkModuleRegistry& registry = CSdkModuleRegistry::GetInstance();
};

} // namespace

TEST_F(SdkModuleLoading, ProbingDescribesTheModule)
{
    CSdkModule* module = registry.GetModule("SdkTest");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->m_name, "SdkTest");
    EXPECT_TRUE(module->m_started);
    ASSERT_NE(module->m_descriptor, nullptr);
    EXPECT_EQ(module->m_descriptor->GetId(), kTypeIdSdkModuleHost);
    EXPECT_EQ(module->m_descriptor->GetName(), "SdkTest");
    EXPECT_NE(module->m_descriptor->GetFlags() & 0x10000u, 0u);
    ASSERT_EQ(module->m_descriptor->GetInputs().size(), 2u);
    ASSERT_EQ(module->m_descriptor->GetOutputs().size(), 1u);
    // One flag for each of the two inputs; the single true agrees with the stream input count of
    // 1.
    EXPECT_EQ(module->m_inputFlags, (std::vector<bool>{true, false}));
    EXPECT_EQ(module->m_streamInputCount, 1);
    EXPECT_EQ(module->m_streamOutputCount, 1);

    CSdkModule* empty = registry.GetModule("SdkEmpty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_descriptor->GetInputs().empty());
    EXPECT_TRUE(empty->m_descriptor->GetOutputs().empty());
    EXPECT_EQ(registry.GetModule(""), nullptr);
    EXPECT_EQ(registry.GetModule("NoSuchModule"), nullptr);
}

TEST_F(SdkModuleLoading, TwoRequestsLoadOnceAndFreeingStopsTheModule)
{
    OpcodeCounters counters("SdkTest");
    CSdkModule* first = registry.GetModule("SdkTest");
    // The second request answers with the same pointer and sends no opcodes, so probe, info and
    // connectors each stay at 1. After the free a new request has to start the module again, which
    // takes the probe count to 2.
    EXPECT_EQ(registry.GetModule("SdkTest"), first);
    EXPECT_EQ(counters[kVqSdkProbe], 1);
    EXPECT_EQ(counters[kVqSdkInfo], 1);
    EXPECT_EQ(counters[kVqSdkConnectors], 1);
    registry.FreeAllModules();
    EXPECT_EQ(counters[kVqSdkStop], 1);
    ASSERT_NE(registry.GetModule("SdkTest"), nullptr);
    EXPECT_EQ(counters[kVqSdkProbe], 2);
}

TEST_F(SdkModuleLoading, AModuleRefusingTheProbeIsNeverStopped)
{
    OpcodeCounters counters("SdkRefuse");
    EXPECT_EQ(registry.GetModule("SdkRefuse"), nullptr);
    // A refusal is not remembered: the second request probes again, giving 2. Info is not asked
    // for after a refusal, and a module that did not start gets no stop.
    EXPECT_EQ(registry.GetModule("SdkRefuse"), nullptr);
    EXPECT_EQ(counters[kVqSdkProbe], 2);
    EXPECT_EQ(counters[kVqSdkInfo], 0);
    EXPECT_EQ(counters[kVqSdkStop], 0);
}

TEST_F(SdkModuleLoading, AContainerImageWinsOverAFile)
{
    // The bytes of SdkEmpty are stored under the file name of SdkTest. The extraction folder holds
    // a real SdkTest.vq32 as well, so the descriptor's name tells which of the two was loaded.
    std::vector<uint8_t> image = ReadImage(kModules + "/SdkEmpty.vq32");
    ASSERT_TRUE(registry.AddContainerEntry("SdkTest.vq32", image));
    CSdkModule* module = registry.GetModule("SdkTest");
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->m_library->IsLoadedFromMemory());
    // The image's own name is the descriptor's; the module keeps the name asked for.
    EXPECT_EQ(module->m_descriptor->GetName(), "SdkEmpty");
    EXPECT_EQ(module->m_name, "SdkTest");
}

TEST_F(SdkModuleLoading, ThePluginSearchesOnlyThePathGivenAndTheExtractionFolder)
{
    CreateFolderPath(GetUserModulesFolder() + "/group");
    std::filesystem::copy_file(kModules + "/SdkTest.vq32",
                               GetUserModulesFolder() + "/group/Moved.vq32");
    // With no extraction folder set, the file can only come from the user's modules folder.
    registry.SetExtractionFolder({});
    // Editing: found in the user's modules folder, keyed relative to it.
    EXPECT_EQ(registry.FindModuleFile("group/Moved"),
              GetFullPath(GetUserModulesFolder()) + "/group/Moved.vq32");
    EXPECT_EQ(registry.GetModuleKey(GetUserModulesFolder() + "/group/Moved.vq32"), "group/Moved");
    // In run mode 2 the user's folder is no longer searched, so the same name finds nothing. A
    // full path without its extension still works, and a bare name works once the extraction
    // folder is set again.
    SetRunMode(2);
    EXPECT_EQ(registry.FindModuleFile("group/Moved"), "");
    EXPECT_EQ(registry.FindModuleFile(kModules + "/SdkTest"), kModules + "/SdkTest.vq32");
    registry.SetExtractionFolder(kModules);
    EXPECT_EQ(registry.FindModuleFile("SdkTest"), kModules + "/SdkTest.vq32");
    EXPECT_EQ(registry.GetModuleKey(kModules + "/SdkTest.vq32"), "SdkTest");
}

TEST_F(SdkModuleLoading, TheLastPluginInstanceFreesTheModules)
{
    OpcodeCounters counters("SdkTest");
    CVst2App& app = CVst2App::Get();
    // Two instances are alive before the module is loaded. Destroying the first leaves the module
    // running with a stop count of 0; destroying the second leaves no instance, and the module is
    // stopped once.
    app.OnInstanceCreated(nullptr);
    app.OnInstanceCreated(nullptr);
    ASSERT_NE(registry.GetModule("SdkTest"), nullptr);
    app.OnInstanceDestroyed(nullptr);
    EXPECT_EQ(counters[kVqSdkStop], 0);
    app.OnInstanceDestroyed(nullptr);
    EXPECT_EQ(counters[kVqSdkStop], 1);
}
