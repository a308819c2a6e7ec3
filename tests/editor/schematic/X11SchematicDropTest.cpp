// Drops onto the schematic window on a virtual X server from a drag source of the test's own
// that speaks XDND: the schematic and the undo list are checked after each drop.

#include "X11SchematicFixture.h"

#include "editor/support/toolbox/Module.h"
#include "editor/support/toolbox/ToolboxWnd.h"
#include "engine/Paths.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstMultiLineEdit.h"
#include "registry/FactoryTable.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

// Xlib's macros come after every header of ours; this file is compiled on its own.
#include <X11/Xatom.h>

namespace
{

// Plays the source side of an XDND drag on the test's own X connection, so that a drop reaches the
// schematic window as it would from another program. DragAndDrop offers one data type, and a
// second thread answers the target's messages while the test thread keeps the window's events
// running, since each side waits for the other. The tests then read the root module's components
// and count the undo steps. Drop points are pixels at a zoom of 8 in a window at the screen's
// origin, so a component's position is the point divided by 8.
class X11SchematicDropTest : public X11SchematicTest
{
protected:
    // With False the server creates a name it does not know yet, so the result does not depend on
    // whether the window has already registered it.
    Atom Intern(const char* name) { return XInternAtom(m_client, name, False); }

    // Drags data of one type from a window of the test client onto the schematic window's
    // point: enter, one position, the drop once the position was answered, and the data when
    // asked for it. Answers whether the target reported the drop as accepted.
    bool DragAndDrop(const char* type, const std::string& bytes, int x, int y)
    {
        const ::Window target = m_backend->GetXWindow(window->GetHandle());
        // The window is never mapped. It gives the target an address for its replies and owns the
        // selection.
        const ::Window source =
            XCreateSimpleWindow(m_client, DefaultRootWindow(m_client), 0, 0, 1, 1, 0, 0, 0);
        const Atom dataType = Intern(type);
        // Ownership comes before the first message: the server sends a request for the data to the
        // selection's owner.
        XSetSelectionOwner(m_client, Intern("XdndSelection"), source, CurrentTime);
        auto send = [&](const char* name, long l1, long l2, long l3, long l4)
        {
            XEvent message{};
            message.xclient.type = ClientMessage;
            message.xclient.window = target;
            message.xclient.message_type = Intern(name);
            message.xclient.format = 32;
            // XDND messages carry the sender's window in the first long, which is where the target
            // sends its status and finish.
            message.xclient.data.l[0] = long(source);
            message.xclient.data.l[1] = l1;
            message.xclient.data.l[2] = l2;
            message.xclient.data.l[3] = l3;
            message.xclient.data.l[4] = l4;
            XSendEvent(m_client, target, False, NoEventMask, &message);
            XFlush(m_client);
        };
        bool finished = false;
        bool accepted = false;
        // The top byte holds the protocol version, 5. Bit 0 stays clear, meaning that the types
        // are listed in the message itself, here one and two empty places.
        send("XdndEnter", 5L << 24, long(dataType), 0, 0);
        // The point is packed as x in the high 16 bits and y in the low ones, in root coordinates.
        // They equal client coordinates only because the window sits at the screen's origin.
        send("XdndPosition", 0, (long(x) << 16) | y, CurrentTime, long(Intern("XdndActionCopy")));
        std::thread sourceThread(
            [&]
            {
                // A target may send more than one status; the flag keeps the drop to one per drag.
                bool dropSent = false;
                while (!finished)
                {
                    XEvent event;
                    XNextEvent(m_client, &event);
                    if (event.type == SelectionRequest)
                    {
                        const XSelectionRequestEvent& request = event.xselectionrequest;
                        XEvent answer{};
                        answer.xselection.type = SelectionNotify;
                        answer.xselection.requestor = request.requestor;
                        answer.xselection.selection = request.selection;
                        answer.xselection.target = request.target;
                        answer.xselection.property = request.property;
                        answer.xselection.time = request.time;
                        // The data must be in the property before the notify goes out, because the
                        // requestor reads it on that event. Empty bytes still write a property, of
                        // length zero.
                        XChangeProperty(m_client, request.requestor, request.property, dataType, 8,
                                        PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        int(bytes.size()));
                        XSendEvent(m_client, request.requestor, False, 0, &answer);
                        XFlush(m_client);
                    }
                    else if (event.type == ClientMessage &&
                             event.xclient.message_type == Intern("XdndStatus") && !dropSent)
                    {
                        dropSent = true;
                        send("XdndDrop", 0, CurrentTime, 0, 0);
                    }
                    else if (event.type == ClientMessage &&
                             event.xclient.message_type == Intern("XdndFinished"))
                    {
                        // Bit 0 of the second long is the target's word that it took the drop. The
                        // status message's own accept bit is not read.
                        accepted = (event.xclient.data.l[1] & 1) != 0;
                        finished = true;
                    }
                }
            });
        // Our side reads its events until the source heard the end, a minute at most: the source
        // answers on its own thread, late on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!finished && std::chrono::steady_clock::now() < deadline)
        {
            // The target's replies are produced here, on the test thread, so the source thread
            // would wait forever without this loop.
            m_backend->WaitForEvents(50);
            m_backend->PumpEvents();
            Pump();
        }
        if (!finished)
        {
            // The source thread waits for an event: give it one so that it ends.
            finished = true;
            send("XdndLeave", 0, 0, 0, 0);
            XEvent wake{};
            // The message type stays 0, so it matches no branch of the source's loop and only
            // makes XNextEvent return.
            wake.xclient.type = ClientMessage;
            wake.xclient.window = source;
            wake.xclient.format = 32;
            XSendEvent(m_client, source, False, NoEventMask, &wake);
            XFlush(m_client);
        }
        // The thread uses this call's locals by reference and the source window, so it ends before
        // either goes away.
        sourceThread.join();
        XDestroyWindow(m_client, source);
        Settle();
        return accepted;
    }

    // Keeps the order of the component list, so texts[0] is the one added first.
    std::vector<CInstMultiLineEdit*> Texts() const
    {
        std::vector<CInstMultiLineEdit*> texts;
        for (CInst* component : s.root->m_content->m_components)
            if (auto* text = dynamic_cast<CInstMultiLineEdit*>(component))
                texts.push_back(text);
        return texts;
    }

    TempFolder m_temp;
};

TEST_F(X11SchematicDropTest, FilesOfAUriListAreInsertedWholeEachAsItsOwnStep)
{
    // A path of more than 260 bytes, with a space written as an escape in the URI.
    const std::string folder = m_temp / (std::string(200, 'f') + " x");
    // The folder name has 202 bytes and the file name 94: each fits a usual file system's limit of
    // 255 per name, while together they pass 260.
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/" + std::string(90, 'n') + ".TXT";
    WriteBytes(file, Bytes("dropped text"));
    std::string uri = "file://" + m_temp.Path() + "/" + std::string(200, 'f') + "%20x/" +
                      std::string(90, 'n') + ".TXT";
    // The same file twice must give two components, not one. This local hides the fixture's undo
    // list, which Steps() still uses.
    const std::string list = uri + "\r\n" + uri + "\r\n";

    EXPECT_TRUE(DragAndDrop("text/uri-list", list, 160, 96));
    const std::vector<CInstMultiLineEdit*> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    for (CInstMultiLineEdit* text : texts)
    {
        EXPECT_EQ(text->GetText(), "dropped text");
        // 160 / 8 = 20 and 96 / 8 = 12; both files land on the same point.
        EXPECT_EQ(text->m_x, 20);
        EXPECT_EQ(text->m_y, 12);
    }
    EXPECT_EQ(Steps(), 2);
}

TEST_F(X11SchematicDropTest, DroppedTextOfNoCharactersMakesAnEmptyTextComponent)
{
    EXPECT_TRUE(DragAndDrop("text/plain", "", 80, 40));
    EXPECT_TRUE(DragAndDrop("text/plain;charset=utf-8", "caf\xC3\xA9", 160, 40));
    const std::vector<CInstMultiLineEdit*> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->GetText(), "");
    EXPECT_EQ(texts[0]->m_x, 10);
    // The two UTF-8 bytes C3 A9 arrive as the single byte E9: the component keeps its text in a
    // one-byte encoding.
    EXPECT_EQ(texts[1]->GetText(), "caf\xE9");
    EXPECT_EQ(Steps(), 2);
}

// Creates a component of the given type at a position in schematic units and adds it to the
// module; the caller gets it back to fill or cast.
CInst* AddComponent(CInstCustom* module, int typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, module, {x, y});
    module->m_content->AddComponent(component);
    return component;
}

TEST_F(X11SchematicDropTest, ATextAModuleAndAPictureOfOneListBecomeThreeSteps)
{
    // The library: the toolbox's "Bitmap" module in the system group, and a module file.
    const std::string savedApp = SetAppFolder(m_temp / "app");
    CSynth librarySynth;
    auto* libraryRoot = new CInstCustom(1, nullptr, {0, 0}, &librarySynth);
    // Type 1 is a module, which makes the cast valid.
    auto* source = static_cast<CInstCustom*>(AddComponent(libraryRoot, 1, 4, 4));
    AddComponent(source, CInstBitmapFile::kTypeId, 2, 2);
    CModule bitmap("Bitmap", source);
    ASSERT_TRUE(bitmap.Save(GetAppModulesFolder() + "/System/Bitmap.hom"));
    // The same module under an upper-case extension, as with the other dropped files, so
    // extensions must match in either case.
    ASSERT_TRUE(bitmap.Save(m_temp / "Plain.HOM"));
    delete libraryRoot;
    CToolboxWnd toolbox;
    auto* entry = new CModule();
    entry->Load(GetAppModulesFolder() + "/System/Bitmap.hom");
    toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, entry));
    window->SetToolbox(&toolbox);

    WriteBytes(m_temp / "Note.TXT", Bytes("note"));
    WriteBytes(m_temp / "Photo.PNG",
               platform::EncodePng(platform::Bitmap(80, 40, platform::kPixelFormat32bppPArgb)));
    std::string list;
    // The order matters: the checks below find text, module and picture at indexes 0, 1 and 2.
    for (const char* name : {"Note.TXT", "Plain.HOM", "Photo.PNG"})
        list += "file://" + m_temp / name + "\r\n";
    EXPECT_TRUE(DragAndDrop("text/uri-list", list, 80, 80));

    std::vector<CInst*> added = s.root->m_content->m_components;
    ASSERT_EQ(added.size(), 3u);
    ASSERT_NE(dynamic_cast<CInstMultiLineEdit*>(added[0]), nullptr);
    EXPECT_EQ(dynamic_cast<CInstMultiLineEdit*>(added[0])->GetText(), "note");
    for (CInst* component : added)
    {
        EXPECT_EQ(component->m_x, 10);
        EXPECT_EQ(component->m_y, 10);
    }
    ASSERT_TRUE(added[1]->IsCustom());
    // The picture does not arrive as a bare component: it sits inside a module, as in the
    // library's "Bitmap" entry.
    ASSERT_TRUE(added[2]->IsCustom());
    auto* picture = dynamic_cast<CInstBitmapFile*>(
        static_cast<CInstCustom*>(added[2])->FindComponentByType(CInstBitmapFile::kTypeId));
    ASSERT_NE(picture, nullptr);
    // The encoded picture is 80 wide and 40 high, so 80 shows that the file was read and that
    // width was not swapped with height.
    EXPECT_EQ(picture->R2L_GetInt(0, 1), 80);
    EXPECT_EQ(Steps(), 3);
    // The toolbox is a local and goes before TearDown destroys the window, so the window has to
    // let go of it here.
    window->SetToolbox(nullptr);
    // The app folder outlives the test's objects; later tests in the process would otherwise look
    // in this temporary one.
    SetAppFolder(savedApp);
}

} // namespace
