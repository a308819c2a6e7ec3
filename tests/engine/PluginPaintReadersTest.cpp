// A plug-in whose host MIDI reaches a note reader through a channel filter, in the block: each
// note makes a component replace its value (a fixed-size array of points, a sample-and-hold of
// points, a select of points read by the block too, the files a search finds, a picture loaded
// from a file) while the editor is open and the test thread paints the front panel, whose view
// draws that value. A paint reads only what the owner published whole, or a copy of its own:
// before, each of these read the live value that the block frees and the host died in the
// paint within seconds.

#include "PluginDispatch.h"
#include "SchematicBuilder.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/ScopedUserFolders.h"
#include "engine/Synth.h"
#include "engine/Vst2App.h"
#include "engine/Vst2Entry.h"
#include "engine/Vst2Plugin.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "platform/sys/GuiThread.h"
#include "platform/vst/VstAbi.h"
#include "primitives/flow/InstAllArrayReshape.h"
#include "primitives/flow/InstAllSelect.h"
#include "primitives/flow/InstAllTSwitch.h"
#include "primitives/gui/InstAllEdit.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstDrawBitmap.h"
#include "primitives/gui/InstDrawText.h"
#include "primitives/gui/InstViewPlots.h"
#include "primitives/system/InstFindFiles.h"
#include "streams/InstMidiVst.h"
#include "streams/memory/InstMemArraySetAt.h"
#include "streams/memory/InstMemCreate.h"
#include "streams/midi/InstMidiFilters.h"
#include "streams/midi/InstMidiReaders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace platform::vst;

namespace
{

constexpr int kReadersChannel = 3;
constexpr int kReadersOutputPin = 9;
// Inputs of the views: the view chain, the area, the colour or paint, the value.
constexpr int kReadersViewArea = 1;
constexpr int kReadersViewPaint = 2;
constexpr int kReadersPlotValues = 3;
constexpr int kReadersTextValue = 3;
constexpr int kReadersBitmapValue = 2;
// Paints and notes each case runs to; the old code met a freed value well before.
constexpr int kReadersPaints = 120;
// Values large enough that a paint spends a while drawing each: points, files, a picture.
constexpr int kReadersPoints = 2000;
constexpr int kReadersFiles = 200;
constexpr int kReadersPictureSide = 400;
constexpr int kReadersNotes = 120;
constexpr int kReadersWaveSlots = 1000;
// Blocks rendered after the paints stop, at most, until the last note has run.
constexpr int kMostBlocksForTheLastNote = 100;

CInst* AddTextEdit(SchematicBuilder& schematic, float y, const std::string& text)
{
    auto* edit = static_cast<CInstAllEdit*>(schematic.Add(CInstAllEdit::kStringTypeId, 2.0f, y));
    edit->SetDisplayText(text);
    return edit;
}

// What each case adds: the component whose value a note replaces, fired by the note reader's
// outputs (0 the note, 1 the count of held notes, both firing on every note), and the view of
// the panel that paints it, linked to the panel's view output.
struct ReadersScene
{
    SchematicBuilder& schematic;
    CInst* note;
    CConnectorOut* panel;
    const std::string& folder;

    // A view of the panel in the area 0, 0, 10, 10, with a paint when given one.
    CInst* View(int16_t typeId, float y, const char* paint)
    {
        CInst* view = schematic.Add(typeId, 40.0f, y);
        schematic.Link(panel, view->GetInput(0));
        Text(view, kReadersViewArea, y, "0,0,10,10");
        if (paint != nullptr)
            Text(view, kReadersViewPaint, y + 2, paint);
        return view;
    }

    // A dot plot of points, on the panel.
    CInst* PointPlot(float y) { return View(CInstViewDrawDots::kTypeId, y, "red"); }

    // A text edit holding the text, linked to the input.
    void Text(CInst* component, int input, float y, const std::string& text)
    {
        schematic.Link(AddTextEdit(schematic, y, text)->GetOutput(0), component->GetInput(input));
    }

    // An array of points made anew at each note.
    CInst* NoteSizedPoints(CInst* reader)
    {
        CInst* fixed = schematic.Add(CInstAllArrayFixedSize::kTypeId, 20.0f, 30.0f);
        // The reader settles the element type first: points.
        schematic.Link(fixed->GetOutput(0), reader->GetInput(kReadersPlotValues));
        Text(fixed, 1, 30, std::to_string(kReadersPoints));
        schematic.Link(note->GetOutput(0), fixed->GetInput(3));
        return fixed;
    }
};

struct PaintReaderCase
{
    const char* name;
    void (*build)(ReadersScene& scene);
};

const PaintReaderCase kPaintReaderCases[] = {
    {"FixedSizeArrayPlot", [](ReadersScene& scene) { scene.NoteSizedPoints(scene.PointPlot(10)); }},
    {"SampleAndHoldOfPoints",
     [](ReadersScene& scene)
     {
         CInst* hold = scene.schematic.Add(CInstAllTSwitch::kTypeId, 30.0f, 10.0f);
         CInst* fixed = scene.NoteSizedPoints(scene.PointPlot(20));
         scene.schematic.Link(fixed->GetOutput(0), hold->GetInput(0));
         scene.schematic.Link(scene.note->GetOutput(1), hold->GetInput(1));
         scene.schematic.Link(hold->GetOutput(0),
                              scene.PointPlot(10)->GetInput(kReadersPlotValues));
     }},
    {"SelectOfPoints",
     [](ReadersScene& scene)
     {
         CInst* select = scene.schematic.Add(CInstAllSelect::kTypeId, 30.0f, 10.0f);
         CInst* fixed = scene.NoteSizedPoints(scene.PointPlot(20));
         scene.schematic.Link(fixed->GetOutput(0), select->GetInput(0));
         scene.schematic.Link(fixed->GetOutput(0), select->GetInput(1));
         scene.schematic.Link(select->GetOutput(0),
                              scene.PointPlot(10)->GetInput(kReadersPlotValues));
         // The block asks the select too, at each note, and so refreshes its value.
         CInst* hold = scene.schematic.Add(CInstAllTSwitch::kTypeId, 30.0f, 20.0f);
         scene.schematic.Link(select->GetOutput(0), hold->GetInput(0));
         scene.schematic.Link(scene.note->GetOutput(1), hold->GetInput(1));
     }},
    {"FindFilesShownByDrawText",
     [](ReadersScene& scene)
     {
         CInst* text = scene.View(CInstDrawText::kTypeId, 10, "red");
         CInst* find = scene.schematic.Add(CInstFindFiles::kTypeId, 30.0f, 10.0f);
         scene.schematic.Link(find->GetOutput(0), text->GetInput(kReadersTextValue));
         scene.Text(find, 0, 14, scene.folder + "/*.txt");
         scene.schematic.Link(scene.note->GetOutput(0), find->GetInput(1));
     }},
    {"WaveArrayShownByDrawText",
     [](ReadersScene& scene)
     {
         // At each note a new wave is made and set into the slot of the note, replacing and
         // freeing the one set there before, while Draw Text shows the array's text.
         CInst* text = scene.View(CInstDrawText::kTypeId, 10, "red");
         CInst* waves = scene.schematic.Add(CInstMemArraySetAt::kTypeId, 30.0f, 10.0f);
         CInst* make = scene.schematic.Add(CInstMemCreate::kTypeId, 30.0f, 20.0f);
         scene.schematic.Link(waves->GetOutput(0), text->GetInput(kReadersTextValue));
         scene.Text(make, 0, 24, "4096");
         scene.schematic.Link(scene.note->GetOutput(0), make->GetInput(1));
         scene.schematic.Link(make->GetOutput(0), waves->GetInput(4));
         scene.Text(waves, 0, 14, std::to_string(kReadersWaveSlots));
         scene.schematic.Link(scene.note->GetOutput(1), waves->GetInput(1));
         scene.schematic.Link(scene.note->GetOutput(0), waves->GetInput(3));
         scene.schematic.Link(scene.note->GetOutput(0), waves->GetInput(5));
     }},
    {"BitmapLoadedAtEachNoteDrawnByDrawBitmap",
     [](ReadersScene& scene)
     {
         CInst* draw = scene.View(CInstDrawBitmap::kTypeId, 10, nullptr);
         CInst* bitmap = scene.schematic.Add(CInstBitmapFile::kTypeId, 30.0f, 10.0f);
         scene.schematic.Link(bitmap->GetOutput(0), draw->GetInput(kReadersBitmapValue));
         scene.Text(bitmap, 0, 14, scene.folder + "/picture.png");
         scene.schematic.Link(scene.note->GetOutput(0), bitmap->GetInput(1));
     }},
};

// Files the search finds and the picture the bitmap loads.
void FillReadersFolder(const std::string& folder)
{
    for (int file = 0; file < kReadersFiles; ++file)
        std::ofstream(folder + "/file-with-a-long-name-" + std::to_string(file) + ".txt") << file;
    platform::Bitmap picture(kReadersPictureSide, kReadersPictureSide);
    const std::vector<uint8_t> png = platform::EncodePng(picture);
    std::ofstream(folder + "/picture.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

std::vector<uint8_t> BuildReadersSchematic(const PaintReaderCase& readerCase,
                                           const std::string& folder)
{
    SchematicBuilder schematic("Paint readers");
    // A host output, so that every block renders and runs its MIDI.
    schematic.Add(kReadersOutputPin, 80.0f, 2.0f, "Left");
    auto* gui = static_cast<CInstModuleGui*>(schematic.Add(kTypeIdModuleGuiPanel, 10, 2));
    gui->SetPanelArea(false, {0.0f, 0.0f, 20.0f, 20.0f});

    auto* hostIn = schematic.Add<CInstMidiVstInput>(2, 40);
    auto* filter = schematic.Add<CInstMidiChannelFilter>(8, 40);
    auto* note = schematic.Add<CInstMidiNote>(14, 40);
    schematic.Link(hostIn->GetOutput(0), filter->GetInput(0));
    schematic.Link(AddTextEdit(schematic, 44, std::to_string(kReadersChannel))->GetOutput(0),
                   filter->GetInput(1));
    schematic.Link(filter->GetOutput(0), note->GetInput(0));

    ReadersScene scene{schematic, note, gui->GetOutput(0), folder};
    readerCase.build(scene);

    schematic.header.m_isSynth = 1;
    schematic.header.m_uniqueId = "VmPr";
    schematic.header.m_effectName = "Paint Readers";
    return schematic.Save();
}

class PaintReaders : public ::testing::TestWithParam<PaintReaderCase>
{
protected:
    void SetUp() override
    {
        FillReadersFolder(m_folder.Path());
        CVst2App::Get().StartFromSchematic(BuildReadersSchematic(GetParam(), m_folder.Path()),
                                           "/plugins/PaintReaders.so");
        m_effect = CreateVst2Effect(&VersionOnlyHost);
        ASSERT_NE(m_effect, nullptr);
        Dispatch(m_effect, effOpen);
        m_effect->dispatcher(m_effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Dispatch(m_effect, effSetBlockSize, 0, 64);
        Dispatch(m_effect, effMainsChanged, 0, 1);
        ASSERT_EQ(Dispatch(m_effect, effEditOpen, 0, 0, reinterpret_cast<void*>(intptr_t(0x5151))),
                  1);
        m_plugin = static_cast<CVst2Plugin*>(m_effect->object);
    }
    void TearDown() override
    {
        if (m_effect != nullptr)
        {
            Dispatch(m_effect, effEditClose);
            Dispatch(m_effect, effClose);
        }
        CVst2App::Get().Reset();
        ResetVst2EntryState();
        platform::ResetProcessState();
    }

    // The host hands the plug-in the release of the note before and a note on the filter's
    // channel, and renders a block.
    void PlayNote(int32_t note)
    {
        VstMidiEvent events[2] = {};
        for (VstMidiEvent& event : events)
        {
            event.type = kVstMidiType;
            event.byteSize = int32_t(sizeof(event));
            event.midiData[2] = 100;
        }
        events[0].midiData[0] = char(0x80 | (kReadersChannel - 1));
        events[0].midiData[1] = char(m_lastNote);
        events[1].midiData[0] = char(0x90 | (kReadersChannel - 1));
        events[1].midiData[1] = char(note);
        m_lastNote = note;
        VstEvents list{};
        list.numEvents = 2;
        list.events[0] = reinterpret_cast<VstEvent*>(&events[0]);
        list.events[1] = reinterpret_cast<VstEvent*>(&events[1]);
        Dispatch(m_effect, effProcessEvents, 0, 0, &list);
        RenderBlock();
    }

    void RenderBlock()
    {
        float left[64] = {}, right[64] = {};
        float* outputs[] = {left, right};
        m_effect->processReplacing(m_effect, nullptr, outputs, 64);
    }

    TempFolder m_folder;
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_gui{m_clock};
    ScopedUserFolders m_folders;
    AEffect* m_effect = nullptr;
    CVst2Plugin* m_plugin = nullptr;
    int32_t m_lastNote = 0;
};

} // namespace

TEST_P(PaintReaders, ThePanelPaintsWhileEveryNoteReplacesTheValueItDraws)
{
    CSchematicWnd* window = m_plugin->GetSchematicWnd();
    ASSERT_NE(window, nullptr);
    CInstModuleGui* panel = nullptr;
    for (CInst* component : m_plugin->GetRootModule()->m_content->m_components)
        if (component->GetTypeId() == kTypeIdModuleGuiPanel)
            panel = static_cast<CInstModuleGui*>(component);
    ASSERT_NE(panel, nullptr);
    std::atomic<int> paints{0};
    std::atomic<bool> done{false};
    int notes = 0;
    std::thread host(
        [&]
        {
            // Notes until the panel has painted often enough.
            for (; notes < kReadersNotes || paints.load() < kReadersPaints; ++notes)
                PlayNote(1 + notes % 120);
            done = true;
        });
    // Each paint renders the panel's views again, as the GUI thread's redraw of a changed
    // panel does.
    while (!done.load())
    {
        panel->ClearPreviewCache();
        window->RedrawAll(false);
        ++paints;
    }
    host.join();
    EXPECT_GE(paints.load(), kReadersPaints);
    EXPECT_GE(notes, kReadersNotes);
    // The notes ran in the blocks: the reader holds the last one.
    CInstMidiNote* reader = nullptr;
    for (CInst* component : m_plugin->GetRootModule()->m_content->m_components)
        if (component->GetTypeId() == CInstMidiNote::kTypeId)
            reader = static_cast<CInstMidiNote*>(component);
    ASSERT_NE(reader, nullptr);
    // A block that met a paint holding the audio mutex rendered silence and left its notes to
    // the next: blocks without notes follow until the last note has run.
    const int32_t last = 1 + (notes - 1) % 120;
    for (int block = 0; block < kMostBlocksForTheLastNote && reader->m_note != last; ++block)
        RenderBlock();
    EXPECT_EQ(reader->m_note, last);
}

INSTANTIATE_TEST_SUITE_P(Readers, PaintReaders, ::testing::ValuesIn(kPaintReaderCases),
                         [](const ::testing::TestParamInfo<PaintReaderCase>& info)
                         { return std::string(info.param.name); });
