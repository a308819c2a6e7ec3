// Data dragged into the schematic window from other programs, through the window layer's drag
// session: files, text and pictures become components at the drop point, each its own undo
// step, and files over a component that takes them go to it.

#include "GestureFixture.h"

#include "editor/schematic/widgets/SchematicDropTarget.h"
#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "platform/ui/DropTarget.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstMultiLineEdit.h"
#include "registry/FactoryTable.h"
#include "support/TempFolder.h"

#include <algorithm>

namespace
{

using platform::DragData;
using platform::DragSession;
using platform::WindowPoint;

// A module that takes dragged files and records the drag events it gets.
class FileTakingModule : public CInstCustom
{
public:
    explicit FileTakingModule(CInstCustom* parent) : CInstCustom(1, parent, {0, 0}, nullptr) {}
    // The range test takes the drag kinds lying between kMouseDragEnter and kMouseDrop,
    // kMouseDragOver among them, and leaves other mouse events unhandled. The file list is
    // replaced on each recorded event, so a check after the drop also depends on the closing
    // kMouseDragOver still carrying the files.
    void OnMouse(CMouseEventInfo& event) override
    {
        if (event.m_kind >= kMouseDragEnter && event.m_kind <= kMouseDrop)
        {
            kinds.push_back(event.m_kind);
            files = event.m_files;
            event.m_handled = true;
        }
    }
    std::vector<int32_t> kinds;
    std::vector<std::string> files;
};

class SchematicDropTest : public GestureTest
{
protected:
    static platform::PointF At(CInst* item) { return {float(item->m_x), float(item->m_y)}; }

    // The text components of the root, in order.
    std::vector<CInstMultiLineEdit*> Texts() const
    {
        std::vector<CInstMultiLineEdit*> texts;
        // Looks only at the root's own components; a text component inside a module is not found.
        for (CInst* component : s.root->m_content->m_components)
            if (auto* text = dynamic_cast<CInstMultiLineEdit*>(component))
                texts.push_back(text);
        return texts;
    }
    static DragData Files(std::vector<std::string> files)
    {
        DragData data;
        data.files = std::move(files);
        // The flag is separate from the list, so filling in the names alone would not mark the
        // data as files.
        data.hasFiles = true;
        return data;
    }
    // The string keeps its full length, zero bytes included, so cutting the text is left to the
    // window.
    static DragData Text(std::string text)
    {
        DragData data;
        data.text = std::move(text);
        return data;
    }
    // Drags the data in, over a point and drops it there.
    bool DropAt(DragData data, WindowPoint point)
    {
        DragSession drag(std::move(data));
        // Enters 5 pixels to the left, so that the drop point is reached by a real move. A session
        // does not ask the window again for a point that has not changed.
        drag.Move({point.x - 5, point.y}, 0);
        drag.Move(point, 0);
        return drag.Drop(point, 0);
    }

    // Held by the base fixture so that it exists before the members of a derived fixture, whose
    // initialisers already build paths from it, and outlives them.
    TempFolder m_temp;
};

TEST_F(SchematicDropTest, EachAcceptedFileOfAListIsInsertedAtTheDropPointAsItsOwnStep)
{
    // A name longer than 260 bytes is taken whole.
    const std::string deep = m_temp / std::string(200, 'd');
    // The length is shared between a folder and a file, since common file systems limit one name
    // to 255 bytes. The two names and their separators give 200 + 1 + 100 + 4 = 305 characters
    // before the temporary folder is counted.
    std::filesystem::create_directories(deep);
    const std::string first = deep + "/" + std::string(100, 'n') + ".txt";
    // The upper-case extension checks that types are matched without regard to case.
    const std::string second = m_temp / "Second.TXT";
    ASSERT_GT(first.size(), 300u);
    WriteBytes(first, Bytes("first text"));
    WriteBytes(second, Bytes("second\r\ntext"));
    // This file exists but is of a type that is not taken, while missing.txt has a good extension
    // and no file. Neither may add a component or a step, and this one stands before an accepted
    // file, so skipping it must not end the list.
    WriteBytes(m_temp / "other.wav", Bytes("RIFF"));

    // The drop counts as done although two of the four entries insert nothing.
    EXPECT_TRUE(
        DropAt(Files({first, m_temp / "other.wav", second, m_temp / "missing.txt"}), {160, 96}));
    const std::vector<CInstMultiLineEdit*> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->GetText(), "first text");
    EXPECT_EQ(texts[1]->GetText(), "second\r\ntext");
    for (CInstMultiLineEdit* text : texts)
    {
        // At the drop point (zoom 8), 70 by 30 units.
        EXPECT_EQ(At(text), (platform::PointF{20, 12}));
        // The text area is smaller than the component: 70 - 4 = 66 across and 30 - 2 = 28 down.
        EXPECT_EQ(text->GetWidth(), 66);
        EXPECT_EQ(text->GetHeight(), 28);
    }
    EXPECT_EQ(Steps(), 2);
    // One undo takes back one file's component and leaves the other.
    list.Undo();
    EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(SchematicDropTest, DroppedTextEndsAtItsFirstZeroByteAndNoCharactersStillMakeAComponent)
{
    // The length is given because a plain literal would already end at the zero byte, and the
    // window would have nothing to cut: 6 + 1 + 5 = 12.
    EXPECT_TRUE(DropAt(Text(std::string("before\0after", 12)), {80, 40}));
    EXPECT_TRUE(DropAt(Text(""), {160, 40}));
    const std::vector<CInstMultiLineEdit*> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->GetText(), "before");
    EXPECT_EQ(texts[1]->GetText(), "");
    // Pixels over the zoom of 8: 160 / 8 = 20 and 40 / 8 = 5.
    EXPECT_EQ(At(texts[1]), (platform::PointF{20, 5}));
    EXPECT_EQ(Steps(), 2);
}

TEST_F(SchematicDropTest, OutsideTheEditorNothingIsInsertedAndTheDragIsRefused)
{
    // Both run modes other than 0 must refuse; the drops of the other tests insert in mode 0.
    for (int mode : {2, 1})
    {
        SetRunMode(mode);
        DragSession drag(Text("refused"));
        // The refusal shows twice, as no effect while moving and as false from the drop.
        EXPECT_EQ(drag.Move({100, 100}, 0), platform::kDropEffectNone);
        EXPECT_FALSE(drag.Drop({100, 100}, 0));
    }
    SetRunMode(0);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Steps(), 0);
}

TEST_F(SchematicDropTest, FilesOverAComponentThatTakesThemGoToItInAnyRunMode)
{
    auto* taker = new FileTakingModule(s.root);
    s.root->m_content->AddComponent(taker);
    taker->m_x = 10;
    taker->m_y = 10;
    // The rectangle at zoom 8 is in pixels, like the points of the drag, so 4 pixels in from its
    // corner is half a grid unit inside the component.
    const platform::RectF box = CInstHandle(taker).GetRect(8);
    const WindowPoint inside{int32_t(box.X) + 4, int32_t(box.Y) + 4};
    const std::string file = m_temp / "dropped.txt";
    WriteBytes(file, Bytes("text"));
    // A drop on the empty schematic is refused in this mode, so a copy effect can come only from
    // the component.
    SetRunMode(2);

    DragSession drag(Files({file}));
    EXPECT_EQ(drag.Move({2, 2}, 0), platform::kDropEffectNone);
    EXPECT_EQ(drag.Move(inside, 0), platform::kDropEffectCopy);
    // The mouse held still: the window is not asked again.
    EXPECT_EQ(drag.Move(inside, 0), platform::kDropEffectCopy);
    EXPECT_EQ(taker->kinds, (std::vector<int32_t>{kMouseDragEnter}));
    // The window holds the list while the files are over the component and clears it when the drag
    // ends.
    EXPECT_EQ(window.GetDraggedFiles(), std::vector<std::string>{file});
    // The drop asks once more, delivers the files and ends the drag.
    EXPECT_TRUE(drag.Drop(inside, 0));
    // The first enter is from the move and the second from the drop asking again. The
    // kMouseDragOver at the end is the event that tells the component the drag has left it, as the
    // second session shows.
    EXPECT_EQ(taker->kinds,
              (std::vector<int32_t>{kMouseDragEnter, kMouseDragEnter, kMouseDrop, kMouseDragOver}));
    EXPECT_EQ(taker->files, std::vector<std::string>{file});
    EXPECT_TRUE(window.GetDraggedFiles().empty());
    // The file is a .txt, which would become a text component elsewhere; here the component has
    // taken it.
    EXPECT_TRUE(Texts().empty());

    // Leaving it tells it so.
    DragSession again(Files({file}));
    again.Move(inside, 0);
    again.Move({2, 2}, 0);
    EXPECT_EQ(taker->kinds.back(), kMouseDragOver);
    EXPECT_EQ(Steps(), 0);
}

// A box that records the body size it is given.
class SizeRecordingBox : public BoxInst
{
public:
    explicit SizeRecordingBox(CInstCustom* parent) : BoxInst(parent, 0, 0) {}
    // The size is recorded but not handed on to BoxInst, so the body stays as it was and each case
    // starts from the same box.
    bool Resize(platform::PointF size) override
    {
        given = size;
        return true;
    }
    platform::PointF given;
};

TEST_F(SchematicDropTest, APictureSizesItsModuleToAnEighthWithinItsLimits)
{
    auto* box = new SizeRecordingBox(s.root);
    s.root->m_content->AddComponent(box);
    // The expected size is an eighth of the picture, scaled down in proportion to fit 64 by 43,
    // plus 6 by 2 units. 160 x 80 gives 20 x 10 and so 26 x 12. 1000 x 800 gives 125 x 100, which
    // the height limit scales by 0.43 to 53.75 x 43, and so 59.75 x 45.
    struct
    {
        int32_t width;
        int32_t height;
        platform::PointF size;
    } cases[] = {
        {160, 80, {26, 12}},
        {800, 200, {70, 18}},
        {200, 800, {16.75f, 45}},
        {1000, 800, {59.75f, 45}},
    };
    for (const auto& c : cases)
    {
        const platform::Bitmap picture(c.width, c.height, platform::kPixelFormat32bppPArgb);
        EXPECT_TRUE(window.SizeModuleToPicture(H(box), &picture));
        EXPECT_EQ(box->given, c.size) << c.width << " x " << c.height;
    }
    // Without a picture the call reports false.
    EXPECT_FALSE(window.SizeModuleToPicture(H(box), nullptr));
}

// Module files and pictures: a library of the test's own whose system group holds the
// "Bitmap" module, a module with a bitmap property component inside a sub-module.
class SchematicDropModulesTest : public SchematicDropTest
{
protected:
    // SetAppFolder returns the value that the destructor puts back, and the folder is switched
    // before the library modules are made and saved under it.
    SchematicDropModulesTest() : m_savedApp(SetAppFolder(m_temp / "app"))
    {
        // The bitmap component sits two levels down, in inner within source, so finding it in the
        // "Bitmap" module takes a search through sub-modules.
        auto* source = static_cast<CInstCustom*>(Add(m_libraryRoot, 1, 4, 4));
        auto* inner = static_cast<CInstCustom*>(Add(source, 1, 2, 2));
        Add(inner, CInstBitmapFile::kTypeId, 2, 2);
        CModule bitmap("Bitmap", source);
        EXPECT_TRUE(bitmap.Save(GetAppModulesFolder() + "/System/Bitmap.hom"));
        // Made from the sub-module alone, so this file has the bitmap component at its top level.
        // Its upper-case extension must be accepted too.
        CModule plain("Plain", inner);
        EXPECT_TRUE(plain.Save(m_temp / "Plain.HOM"));
        auto* entry = new CModule();
        entry->Load(GetAppModulesFolder() + "/System/Bitmap.hom");
        m_toolbox.AddItem(std::make_unique<CGOToolboxItem>(&m_toolbox, entry));
    }
    ~SchematicDropModulesTest() override
    {
        // The window belongs to a base fixture and outlives m_toolbox, so it must let go of the
        // toolbox first. The library root goes while its synth, a member, still exists.
        window.SetToolbox(nullptr);
        delete m_libraryRoot;
        SetAppFolder(m_savedApp);
    }

    static CInst* Add(CInstCustom* module, int typeId, float x, float y)
    {
        CInst* component = CreateInstById(typeId, module, {x, y});
        module->m_content->AddComponent(component);
        return component;
    }
    std::vector<CInstCustom*> Modules() const
    {
        std::vector<CInstCustom*> modules;
        for (CInst* component : s.root->m_content->m_components)
            if (component->IsCustom())
                modules.push_back(static_cast<CInstCustom*>(component));
        return modules;
    }
    static CInstBitmapFile* PictureOf(CInstCustom* module)
    {
        return dynamic_cast<CInstBitmapFile*>(
            module->FindComponentByType(CInstBitmapFile::kTypeId));
    }
    std::string Png(const std::string& name, int32_t width, int32_t height)
    {
        const platform::Bitmap picture(width, height, platform::kPixelFormat32bppPArgb);
        const std::string path = m_temp / name;
        WriteBytes(path, platform::EncodePng(picture));
        return path;
    }

    std::string m_savedApp;
    CSynth m_librarySynth;
    // Declared after the synth, which is therefore already constructed when its address is passed
    // here.
    CInstCustom* m_libraryRoot = new CInstCustom(1, nullptr, {0, 0}, &m_librarySynth);
    CToolboxWnd m_toolbox;
};

TEST_F(SchematicDropModulesTest, ModuleFilesAndPicturesOfAListAreEachInsertedAsTheirOwnStep)
{
    window.SetToolbox(&m_toolbox);
    const std::string picture = Png("Photo.PNG", 160, 80);
    const std::string broken = m_temp / "broken.png";
    // The extension is accepted but the content does not decode. It stands between two good files,
    // so its failure must not stop the rest of the list.
    WriteBytes(broken, Bytes("not a picture"));
    const std::string module = m_temp / "Plain.HOM";

    EXPECT_TRUE(DropAt(Files({picture, broken, module}), {160, 96}));
    const std::vector<CInstCustom*> modules = Modules();
    ASSERT_EQ(modules.size(), 2u);
    // The picture in the "Bitmap" module, sized to it, at the drop point.
    CInstBitmapFile* shown = PictureOf(modules[0]);
    ASSERT_NE(shown, nullptr);
    // Properties 1 and 2 of the bitmap component read back the picture's width and height.
    EXPECT_EQ(shown->R2L_GetInt(0, 1), 160);
    EXPECT_EQ(shown->R2L_GetInt(0, 2), 80);
    EXPECT_EQ(At(modules[0]), (platform::PointF{20, 12}));
    // The module file's module.
    EXPECT_EQ(At(modules[1]), (platform::PointF{20, 12}));
    EXPECT_NE(PictureOf(modules[1]), nullptr);
    // Inserting the module, setting its picture and sizing it count as one step, and the broken
    // picture adds none.
    EXPECT_EQ(Steps(), 2);
}

TEST_F(SchematicDropModulesTest, ABitmapBecomesThePictureModuleAndNothingWithoutTheToolboxItem)
{
    DragData data;
    data.bitmap = std::make_shared<platform::Bitmap>(64, 48, platform::kPixelFormat32bppPArgb);
    // DropAt takes its data by value, so the same bitmap can be dropped again below.
    EXPECT_FALSE(DropAt(data, {80, 80}));
    EXPECT_TRUE(Modules().empty());

    window.SetToolbox(&m_toolbox);
    EXPECT_TRUE(DropAt(data, {80, 80}));
    ASSERT_EQ(Modules().size(), 1u);
    CInstBitmapFile* shown = PictureOf(Modules()[0]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->R2L_GetInt(0, 1), 64);
    // The refused drop left no step behind.
    EXPECT_EQ(Steps(), 1);
}

} // namespace
