/*
 * Saves modules straight into memory as VST 2, VST 3 or program streams and checks the bytes,
 * without templates, containers or dialogs. Save fills the settings of the chosen kind with
 * telling values and returns the stream; ReadHeader reads the front of a plug-in stream back,
 * while Tail and Holds look at its end and its inside. Program streams begin with a different
 * record, so their test reads the fields one by one. Saving also changes shared state, the target
 * architecture and the image pool, and the last tests check what is left of it afterwards.
 */
#include "ExportFixture.h"
#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "dsp/InstStreamCode.h"
#include "engine/CodeBuffer.h"
#include "engine/FileVersion.h"
#include "engine/ImagePool.h"
#include "engine/InstPresetManager.h"
#include "engine/InstVSTDelayCompensation.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/SchematicHeader.h"
#include "platform/ProcessState.h"
#include "platform/sys/GuiPass.h"
#include "primitives/gui/InstBackgroundColor.h"
#include "primitives/gui/InstBitmapFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

using exporttest::ExportTest;

namespace
{

enum class StreamKind
{
    kVst2,
    kVst3,
    kProgram,
};

// The values differ between the kinds so that a field taken from the wrong settings shows up:
// export type 1 against 19, version 12 against 3, wave table files on against off. The tests
// repeat these values as literals, so a change here has to be made there too.
std::vector<uint8_t> Save(CInstCustom& module, StreamKind kind, bool is64Bit)
{
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::kStore);
    switch (kind)
    {
    case StreamKind::kVst2:
    {
        CExportVstSettings settings(is64Bit);
        settings.m_pluginId = "VmS2";
        settings.m_pluginName = "Two";
        settings.m_vendorName = "Vendor";
        settings.m_exportType = 1;
        settings.m_pluginVersion = 12;
        settings.m_createWaveTableFiles = true;
        module.SaveVst2Stream(ar, settings, is64Bit);
        break;
    }
    case StreamKind::kVst3:
    {
        CExportVst3Settings settings(is64Bit);
        settings.m_pluginName = "Three";
        settings.m_vendorName = "Vendor";
        settings.m_email = "mail@example.com";
        settings.m_url = "https://example.com";
        settings.m_exportType = 19;
        settings.m_pluginVersion = 3;
        settings.m_hostEditorResizing = true;
        settings.m_createWaveTableFiles = false;
        settings.m_classId.data1 = 0x12345678;
        module.SaveVst3Stream(ar, settings, is64Bit);
        break;
    }
    case StreamKind::kProgram:
    {
        CExportExeSettings settings(is64Bit);
        settings.m_name = "Program";
        // The six switches from here alternate between on and off, so that their packed form,
        // checked as 1 | 4 | 16, reveals a swapped or shifted bit.
        settings.m_showDevicesMenu = true;
        settings.m_showRightClickMenu = false;
        settings.m_startDefaultAudio = true;
        settings.m_escQuits = false;
        settings.m_startFullScreen = true;
        settings.m_showLoadingScreen = false;
        settings.m_createWaveTableFiles = false;
        module.SaveExecutableStream(ar, settings, is64Bit);
        break;
    }
    }
    return file.Detach();
}

CInstCustom* AddModule(CInstCustom& parent)
{
    auto* module = new CInstCustom(kModuleTypeCode, &parent, {2.0f, 2.0f}, nullptr);
    parent.m_content->AddComponent(module);
    return module;
}

// For plug-in streams only: a program stream starts with its name and sizes instead of this
// header.
CSchematicHeader ReadHeader(const std::vector<uint8_t>& bytes)
{
    platform::MemFile file(bytes);
    platform::Archive ar(file, platform::Archive::kLoad);
    CSchematicHeader header;
    ReadSchematicHeader(ar, header);
    return header;
}

// The last count 32-bit values of the stream (before skip trailing bytes).
std::vector<int32_t> Tail(const std::vector<uint8_t>& bytes, size_t count, size_t skip = 0)
{
    std::vector<int32_t> values(count);
    // The stream must hold at least skip + count * 4 bytes, as nothing checks it here. With count
    // 1 and skip 3, the four bytes before the last three are read. Copying avoids reading an
    // int32_t from an unaligned place.
    std::memcpy(values.data(), bytes.data() + bytes.size() - skip - count * 4, count * 4);
    return values;
}

// The bytes that a code object stores.
std::vector<uint8_t> Stored(const CCompiledCode& code)
{
    platform::MemFile file;
    platform::Archive ar(file, platform::Archive::kStore);
    code.Save(ar);
    return file.Detach();
}

bool Holds(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part)
{
    // An empty part counts as found in any stream that is not empty, so a match means something
    // only if the part has bytes.
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

} // namespace

TEST_F(ExportTest, PluginHeadersCarryTheirKindsFields)
{
    CInstModuleGui* panel =
        static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 2.0f, 20.0f));
    // Gives the panel a size other than zero, so that the width and height in the header can be
    // told from those of a module without a panel.
    panel->SetViewRect({0.0f, 0.0f, 30.0f, 20.0f}, false);
    const float zoom = schematic.Root()->GetParent()->m_zoom;
    for (bool is64Bit : {false, true})
    {
        const CSchematicHeader two =
            ReadHeader(Save(*schematic.Root(), StreamKind::kVst2, is64Bit));
        EXPECT_EQ(two.m_formatVersion, GetCurrentFileVersion());
        EXPECT_FALSE(two.m_reserved1);
        // The flag tells the architecture: false in the 32-bit stream, true in the 64-bit one.
        EXPECT_EQ(two.m_exportFlag, is64Bit);
        EXPECT_EQ(two.m_uniqueId, "VmS2");
        // Despite its name the field carries the export type from the settings, 1 here and 19 for
        // VST 3.
        EXPECT_EQ(two.m_isSynth, 1);
        EXPECT_EQ(two.m_effectName, "Two");
        EXPECT_EQ(two.m_vendor, "Vendor");
        EXPECT_EQ(two.m_text3, "");
        EXPECT_EQ(two.m_vendorVersion, 12u);
        // VST 2 identifies a plug-in by the short text id and leaves the class id zero; VST 3 does
        // the reverse, with an empty text id.
        EXPECT_EQ(two.m_classId, platform::Guid{});
        EXPECT_TRUE(two.m_waveTableCache);
        EXPECT_FALSE(two.m_exportOption);
        EXPECT_EQ(two.m_codeBufferSize, GetCodeBufferSize());
        EXPECT_EQ(two.m_zoom, zoom);
        // The header stores the size as shown on screen, the view size multiplied by the zoom of
        // the root's parent.
        EXPECT_EQ(two.m_panelWidth, panel->GetViewRect().Width * zoom);
        EXPECT_EQ(two.m_panelHeight, panel->GetViewRect().Height * zoom);
        EXPECT_GT(two.m_panelWidth, 0.0f);
        // No background colour component: opaque white.
        EXPECT_EQ(two.m_backgroundColour, 0xFFFFFFFFu);
        EXPECT_EQ(two.m_programCount, 0);

        const CSchematicHeader three =
            ReadHeader(Save(*schematic.Root(), StreamKind::kVst3, is64Bit));
        EXPECT_TRUE(three.m_reserved1);
        EXPECT_EQ(three.m_uniqueId, "");
        EXPECT_EQ(three.m_isSynth, 19);
        EXPECT_EQ(three.m_text3, "mail@example.com");
        EXPECT_EQ(three.m_text4, "https://example.com");
        EXPECT_EQ(three.m_classId.data1, 0x12345678u);
        EXPECT_FALSE(three.m_waveTableCache);
        // Comes from the host editor resizing setting, which only the VST 3 settings are given
        // here.
        EXPECT_TRUE(three.m_exportOption);
    }
}

TEST_F(ExportTest, PluginStreamsEndWithThePresetAndDelayPaths)
{
    // Without either, both paths are empty.
    EXPECT_EQ(Tail(Save(*schematic.Root(), StreamKind::kVst2, true), 2),
              (std::vector<int32_t>{0, 0}));

    CInstCustom* inner = AddModule(*schematic.Root());
    CInst* manager = schematic.Add(CInstPresetManager::kTypeId, 2.0f, 8.0f);
    // Two are added so that the search has a choice; only the first may end up in the path.
    inner->m_content->AddComponent(new CInstVSTDelayCompensation(inner, {4.0f, 0.0f}));
    inner->m_content->AddComponent(new CInstVSTDelayCompensation(inner, {0.0f, 0.0f}));
    // A path is stored as its length followed by the component indices from the exported module
    // down. The end therefore reads 1 and the manager's index, then 2, the sub-module's index and
    // 0 for the first component inside it. An absent component leaves just a length of 0.
    const CSchematicHeader header = ReadHeader(Save(*schematic.Root(), StreamKind::kVst2, true));
    EXPECT_EQ(header.m_programCount, 1);
    EXPECT_EQ(header.m_parameterCount, 0);
    EXPECT_EQ(header.m_moduleCount, 1u);
    // The first delay compensation depth first: inside the sub-module, its first component.
    EXPECT_EQ(Tail(Save(*schematic.Root(), StreamKind::kVst3, false), 5),
              (std::vector<int32_t>{1, manager->GetIndex(), 2, inner->GetIndex(), 0}));
}

TEST_F(ExportTest, TheBackgroundColourGoesIntoBothKindsOfStream)
{
    // Without a colour component the program stream ends in the white default as well, so its last
    // byte is 255.
    EXPECT_EQ(Save(*schematic.Root(), StreamKind::kProgram, true).back(), 255);
    // The colour component is placed in a sub-module to show that the search does not stop at the
    // top level.
    CInstCustom* inner = AddModule(*schematic.Root());
    auto* colour = new CInstBackgroundColor(inner, {0.0f, 0.0f});
    colour->m_colour = platform::Color(0xFF102030u);
    inner->m_content->AddComponent(colour);
    EXPECT_EQ(ReadHeader(Save(*schematic.Root(), StreamKind::kVst2, true)).m_backgroundColour,
              0xFF102030u);
    // The program stream keeps only red, green and blue: 0xFF102030 ends it as 0x10, 0x20, 0x30,
    // while the plug-in header stores the whole value with its alpha.
    const std::vector<uint8_t> program = Save(*schematic.Root(), StreamKind::kProgram, false);
    EXPECT_EQ(std::vector<uint8_t>(program.end() - 3, program.end()),
              (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    // Before the colour: an empty preset path.
    EXPECT_EQ(Tail(program, 1, 3), std::vector<int32_t>{0});
}

TEST_F(ExportTest, TheProgramStreamLeadsWithItsOwnRecord)
{
    GetPreferences().m_rubyTimeout = 1234;
    const std::vector<uint8_t> bytes = Save(*schematic.Root(), StreamKind::kProgram, true);
    platform::MemFile file(bytes);
    platform::Archive ar(file, platform::Archive::kLoad);
    std::string name;
    // Width, height and module count start at -1 because 0 is expected, so a value that was not
    // read cannot pass.
    float width = -1, height = -1, zoom = 0, rate = 0;
    int32_t options = 0, modules = -1, codeBuffer = 0, timeout = 0, triggerMode = 0;
    uint8_t noCache = 0;
    // The order and the types here are the format itself: one field too many or of another size
    // would shift everything after it.
    ar >> name >> width >> height >> options >> zoom >> rate >> modules >> noCache >> codeBuffer >>
        timeout >> triggerMode;
    EXPECT_EQ(name, "Program");
    // No front panel: no size.
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
    // One bit for each switch, in the order Save sets them: devices menu 1, default audio 4, full
    // screen 16. The bits between, 2 and 8, belong to switches that are off.
    EXPECT_EQ(options, 1 | 4 | 16);
    EXPECT_EQ(zoom, schematic.Root()->GetParent()->m_zoom);
    EXPECT_EQ(rate, 8.0f);
    EXPECT_EQ(modules, 0);
    // Stored the other way round from the setting: Save turns wave table files off, so this is 1.
    EXPECT_EQ(noCache, 1);
    EXPECT_EQ(codeBuffer, GetCodeBufferSize());
    EXPECT_EQ(timeout, 1234);
    EXPECT_EQ(triggerMode, schematic.Synth().m_settings->GetTriggerMode());
}

TEST_F(ExportTest, CodeComponentsStoreTheirCodeForTheFilesArchitecture)
{
    CInstStreamCode* code =
        schematic.AddCode(2.0f, 2.0f, "", "streamin in; streamout out; out = in * 0.5;");
    ASSERT_NE(code->GetCode(), nullptr);
    // Assembles the component's own assembly text for the other architecture, giving the bytes a
    // 32-bit file should contain. The result belongs to the caller, hence the unique_ptr.
    const std::unique_ptr<CCompiledCode> x86(
        CAsmCompiler::AssembleCode(code->GetAssemblyText().c_str(), kTargetX86));
    const std::vector<uint8_t> for32 = Stored(*x86);
    const std::vector<uint8_t> for64 = Stored(*code->GetCode());
    // If both forms were equal, the checks below could not tell which one was stored.
    ASSERT_NE(for32, for64);
    for (StreamKind kind : {StreamKind::kVst2, StreamKind::kVst3, StreamKind::kProgram})
    {
        // Looks both ways, for the right code and against the wrong one, since a stream that
        // carried both would pass the first check alone.
        const std::vector<uint8_t> file32 = Save(*schematic.Root(), kind, false);
        EXPECT_TRUE(Holds(file32, for32));
        EXPECT_FALSE(Holds(file32, for64));
        const std::vector<uint8_t> file64 = Save(*schematic.Root(), kind, true);
        EXPECT_TRUE(Holds(file64, for64));
        EXPECT_FALSE(Holds(file64, for32));
        // Afterwards code is stored for this processor again.
        EXPECT_EQ(platform::GetProcessState().saveTargetArchitecture.load(), kTargetX64);
    }
}

TEST_F(ExportTest, TheExportDropsThePicturesThatCompactingTookAside)
{
    CImagePool& pool = schematic.Synth().m_imagePool;
    auto* image = static_cast<CInstBitmapFile*>(schematic.Add(CInstBitmapFile::kTypeId, 2, 2));
    // The same component and pool serve all three kinds, so each round also relies on the previous
    // save having emptied the pool.
    for (StreamKind kind : {StreamKind::kVst2, StreamKind::kVst3, StreamKind::kProgram})
    {
        // A cleared picture stays pooled while the schematic is edited.
        platform::Bitmap picture(3, 2);
        picture.SetPixel(0, 0, 0xFF112233u);
        ASSERT_NE(image->TakePicture(picture), nullptr);
        {
            // Cleared as the GUI thread clears it.
            platform::GuiPassScope pass;
            // Input 3 clears the picture. The trigger needs a pass id of its own and has to run
            // within the GUI pass scope opened above.
            image->L2R_TriggerId(image->NewPassId(), 3);
        }
        // Makes sure there is something to drop: if clearing alone emptied the pool, the checks
        // after the save would prove nothing.
        ASSERT_EQ(pool.GetCount(), 1);
        // The bytes are not needed; the save is run for its effect on the pool.
        Save(*schematic.Root(), kind, true);
        EXPECT_EQ(pool.GetCount(), 0);
        // Compacting moves unused pictures to a secondary list, so an empty main list is not
        // enough to show that the picture is gone.
        EXPECT_EQ(pool.GetSecondaryCount(), 0);
    }
}
