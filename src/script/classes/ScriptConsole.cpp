#include "script/classes/ScriptConsole.h"

#include "engine/GuiTimedEvent.h"
#include "engine/Helpers.h"
#include "engine/OutsidePass.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "platform/Log.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/LibraryConfinement.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/classes/ScriptSoundPlayer.h"
#include "script/component/InstRubyEdit.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace
{

// The component whose code runs (on a script's own thread, the one that started the thread),
// while scripts may reach it.
CInstRubyEdit* CurrentComponent()
{
    CInstRubyEdit* component = GetScriptComponent(kScriptNil);
    return IsScriptReachableComponent(component) ? component : nullptr;
}

// The component of the script code that calls a global function: found through the caller's
// script object, so also on a script's own thread between calls; else the running event's.
CInstRubyEdit* CallerComponent(VALUE self)
{
    CInstRubyEdit* component = GetScriptComponent(FromValue(self));
    return IsScriptReachableComponent(component) ? component : nullptr;
}

// ConsoleOut
// ---------------------------------------------------------------------------------------

VALUE ConsoleWrite(VALUE, VALUE value)
{
    // Found before the text is made: finding it may end a thread that is being killed.
    CInstRubyEdit* component = CurrentComponent();
    if (component == nullptr)
        return Qnil;
    std::string text = ScriptToString(FromValue(value));
    component->AppendConsoleText(text);
    component->RefreshMessageArea();
    return Qnil;
}

VALUE ConsoleWriteVariable(int argc, VALUE* argv, VALUE self)
{
    if (argc > 0)
        ConsoleWrite(self, argv[0]);
    return Qnil;
}

VALUE ConsoleAppend(VALUE self, VALUE value)
{
    ConsoleWrite(self, value);
    return self;
}

VALUE ConsoleClear(VALUE)
{
    if (CInstRubyEdit* component = CurrentComponent())
    {
        component->ClearConsole();
        component->RefreshMessageArea();
    }
    return Qnil;
}

VALUE ConsoleSetMaxLines(VALUE, VALUE count)
{
    int32_t lines = ScriptToInt(FromValue(count));
    if (CInstRubyEdit* component = CurrentComponent())
        component->SetConsoleLineLimit(lines);
    return Qnil;
}

VALUE ConsoleMaxLines(VALUE)
{
    CInstRubyEdit* component = CurrentComponent();
    return INT2NUM(component ? component->GetConsoleLineLimit() : 0);
}

VALUE ConsoleText(VALUE)
{
    CInstRubyEdit* component = CurrentComponent();
    return ToValue(ToScriptString(component ? component->GetConsoleText() : std::string()));
}

VALUE ConsoleFlush(VALUE self)
{
    return self;
}

// Global functions
// ---------------------------------------------------------------------------------

VALUE Alert(VALUE, VALUE text)
{
    // The box waits for the user on the GUI thread after its pass, holding no lock, and the
    // script goes on: the interpreter, which blocks and passes wait for when they call a
    // script, never waits for the user.
    platform::ShowMessageBoxAfterPass(ScriptToString(FromValue(text)));
    return Qnil;
}

struct MessageBoxWord
{
    const char* word;
    uint32_t style;
};

// The first word found wins within each table.
constexpr MessageBoxWord kButtonWords[] = {
    {"okcancel", 1}, {"retrycancel", 5}, {"yesnocancel", 3}, {"yesno", 4}, {"abortretryignore", 2},
};
constexpr MessageBoxWord kIconWords[] = {
    {"exclaimation", 0x30}, {"warning", 0x30}, {"information", 0x40}, {"question", 0x20},
    {"stop", 0x10},         {"error", 0x10},   {"hand", 0x10},
};
constexpr MessageBoxWord kDefaultButtonWords[] = {
    {"defbutton1", 0},
    {"defbutton2", 0x100},
    {"defbutton3", 0x200},
    {"defbutton4", 0x300},
};

template <size_t N>
uint32_t FirstMessageBoxWord(const std::string& text, const MessageBoxWord (&words)[N])
{
    for (const MessageBoxWord& entry : words)
        if (text.find(entry.word) != std::string::npos)
            return entry.style;
    return 0;
}

VALUE MessageBoxFunction(int argc, VALUE* argv, VALUE self)
{
    CInstRubyEdit* component = CallerComponent(self);
    CSynth* engine = component ? component->GetSynth() : nullptr;
    if (argc < 1 || !engine || !engine->m_schematicWnd)
        return Qnil;
    int32_t id = argc == 1 ? 0 : ScriptToInt(FromValue(argv[0]));
    std::string text = ScriptToString(FromValue(argv[argc == 1 ? 0 : 1]));
    std::string title = argc > 2 ? ScriptToString(FromValue(argv[2])) : "Alert";
    uint32_t style = argc > 3 ? ScriptMessageBoxStyle(ScriptToString(FromValue(argv[3]))) : 0;
    auto* event = new CTimedEventMessageBox(component, engine->GetTime());
    event->m_replyValue = FromValue(INT2NUM(id));
    event->m_text = std::move(text);
    event->m_caption = std::move(title);
    event->m_style = style;
    event->m_scriptComponent = component;
    CRubyInterpreter::Instance().QueueGuiEvent(event);
    return Qtrue;
}

VALUE ShowCursorFunction(VALUE self, VALUE flag)
{
    CInstRubyEdit* component = CallerComponent(self);
    CSynth* engine = component ? component->GetSynth() : nullptr;
    if (!engine)
        return Qnil;
    auto* event = new CTimedEventShowCursor(engine->GetTime(), flag == Qfalse ? 0 : 1);
    event->m_target = component;
    CRubyInterpreter::Instance().QueueGuiEvent(event);
    return Qnil;
}

// playSound's newest request: a new sound stops the one before, so a request that a newer one
// overtakes before it runs is dropped. The file is looked for and the player started on the GUI
// thread after its pass: the call, whose caller may hold the audio mutex, never waits for a file,
// a device or the sound before.
struct SoundRequest
{
    bool stop = false;
    // Absolute: the interpreter's threads have a working folder of their own.
    std::string path;
    // The same file beside the loaded schematic; empty without one.
    std::string beside;
    IScriptSoundPlayer::Mode mode = IScriptSoundPlayer::Mode::Once;
};

std::mutex g_soundRequestLock;
std::optional<SoundRequest> g_soundRequest;
// A run of the request is posted and has not taken it yet.
bool g_soundRequestPosted = false;

// Held by the posted run: a run dropped unrun (the GUI thread stopped) lets the next request post
// again.
struct SoundRequestPosting
{
    ~SoundRequestPosting()
    {
        std::lock_guard lock(g_soundRequestLock);
        g_soundRequestPosted = false;
    }
};

void PlayRequestedSound()
{
    CSlowStep step("script sound");
    std::optional<SoundRequest> request;
    {
        std::lock_guard lock(g_soundRequestLock);
        request.swap(g_soundRequest);
        g_soundRequestPosted = false;
    }
    if (!request)
        return;
    IScriptSoundPlayer& player = GetScriptSoundPlayer();
    if (request->stop)
    {
        player.Stop();
        return;
    }
    std::error_code error;
    if (std::filesystem::is_regular_file(request->path, error))
        player.Play(request->path, request->mode);
    else if (!request->beside.empty() && std::filesystem::is_regular_file(request->beside, error))
        player.Play(request->beside, request->mode);
}

void RequestSound(SoundRequest request)
{
    bool post = false;
    {
        std::lock_guard lock(g_soundRequestLock);
        g_soundRequest = std::move(request);
        post = !g_soundRequestPosted;
        g_soundRequestPosted = true;
    }
    if (post)
        platform::GuiThread::Get().PostOutsidePass(
            [posting = std::make_shared<SoundRequestPosting>()] { PlayRequestedSound(); });
}

VALUE PlaySound(int argc, VALUE* argv, VALUE)
{
    std::string file = argc > 0 ? ScriptToString(FromValue(argv[0])) : std::string();
    SoundRequest request;
    if (file.empty())
    {
        request.stop = true;
        RequestSound(std::move(request));
        return Qtrue;
    }
    std::string mode = argc > 1 ? LowerAscii(ScriptToString(FromValue(argv[1]))) : std::string();
    // A synchronous sound plays once without holding the script: a call that a pass waits for
    // never waits for a sound to end.
    request.mode = mode == "loop" ? IScriptSoundPlayer::Mode::Loop : IScriptSoundPlayer::Mode::Once;
    std::error_code error;
    const std::string path = NativePath(file);
    request.path = std::filesystem::absolute(path, error).string();
    // Beside the loaded schematic, when there is one.
    CInstRubyEdit* component = CurrentComponent();
    CSynth* engine = component ? component->GetSynth() : nullptr;
    const std::string folder =
        engine ? std::filesystem::path(NativePath(engine->m_schematicPath)).parent_path().string()
               : std::string();
    if (!folder.empty())
        request.beside = std::filesystem::absolute(folder + "/" + path, error).string();
    RequestSound(std::move(request));
    return Qtrue;
}

VALUE SchematicLocation(VALUE)
{
    CInstRubyEdit* component = CurrentComponent();
    CSynth* engine = component ? component->GetSynth() : nullptr;
    std::string folder;
    std::string name;
    if (engine && !engine->m_schematicPath.empty())
    {
        std::filesystem::path path(NativePath(engine->m_schematicPath));
        folder = path.parent_path().string();
        name = path.filename().string();
    }
    VALUE hash = rb_hash_new();
    rb_hash_aset(hash, ID2SYM(rb_intern("folder")), ToValue(ToScriptString(folder)));
    rb_hash_aset(hash, ID2SYM(rb_intern("filename")), ToValue(ToScriptString(name)));
    return hash;
}

VALUE Console(VALUE)
{
    return rb_gv_get("$stdout");
}

// Prelude
// ------------------------------------------------------------------------------------------

std::string ForwardSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

VALUE ScriptPath(const std::string& path)
{
    return ToValue(ToScriptString(ForwardSlashes(path)));
}

VALUE ChangeFolder(VALUE folder)
{
    return rb_funcall(rb_cDir, rb_intern("chdir"), 1, folder);
}

// The interpreter's own library folders, which follow those of the plug-in file in the load
// path; kept from the prelude on (a registered root).
VALUE g_interpreterLibraries = Qnil;

// The folders that the calling Ruby thread works in: $EXE_PATH and $INSTALL_PATH answer them.
// Each thread has its own, so that a script's thread keeps its file's while the host's thread
// runs another file's script. Unset on a thread that has not entered any: the library's file's.
struct ThreadFolders
{
    bool set = false;
    std::string exePath;
    std::string installPath;
};
thread_local ThreadFolders t_folders;

// The working folder and the two variables of the plug-in file, for the calling thread.
std::string EnterFolders(const std::string& pluginPath, const std::string& extractionFolder)
{
    const std::string dll = GetPathFolder(pluginPath);
    const std::string app = GetAppFolder();
    t_folders.set = true;
    t_folders.exePath = dll;
    t_folders.installPath = app.empty() ? dll : app;
    return extractionFolder.empty() ? dll : extractionFolder;
}

const ThreadFolders& CurrentFolders()
{
    if (!t_folders.set)
        EnterFolders(GetDllPath(), CRubyInterpreter::Instance().GetExtractionFolder());
    return t_folders;
}

VALUE GetExePath(ID, VALUE*)
{
    return ScriptPath(CurrentFolders().exePath);
}

VALUE GetInstallPath(ID, VALUE*)
{
    return ScriptPath(CurrentFolders().installPath);
}

// A script that sets one of them sets it for its own thread, until the thread enters a file's
// folders again.
void SetFolderVariable(VALUE value, ID id, VALUE*)
{
    // Converted before any C++ object is made: the conversion may raise.
    StringValue(value);
    const char* text = RSTRING_PTR(value);
    const long length = RSTRING_LEN(value);
    CurrentFolders();
    (id == rb_intern("$EXE_PATH") ? t_folders.exePath : t_folders.installPath)
        .assign(text, size_t(length));
}

// The prelude's settings, made through the interpreter's API so that no folder name becomes
// script text.
void RunPrelude()
{
    EvalScriptText("module Kernel\nalias exec system\nend");
    rb_gv_set("$stdout", rb_class_new_instance(0, nullptr, rb_path2class("ConsoleOut")));
    g_interpreterLibraries = rb_ary_dup(rb_gv_get("$LOAD_PATH"));
    rb_gc_register_address(&g_interpreterLibraries);
    rb_define_virtual_variable("$EXE_PATH", GetExePath, SetFolderVariable);
    rb_define_virtual_variable("$INSTALL_PATH", GetInstallPath, SetFolderVariable);
    UseScriptFolders(GetDllPath(), CRubyInterpreter::Instance().GetExtractionFolder());
}

} // namespace

void UseScriptFolders(const std::string& pluginPath, const std::string& extractionFolder)
{
    const std::string working = EnterFolders(pluginPath, extractionFolder);
    const std::string dll = t_folders.exePath;
    const std::string app = GetAppFolder();
    int state = 0;
    ProtectScript(ChangeFolder, ScriptPath(working), &state);
    if (state != 0)
        rb_set_errinfo(Qnil);

    VALUE loadPath = rb_gv_get("$LOAD_PATH");
    rb_ary_clear(loadPath);
    auto append = [loadPath](const std::string& folder, const char* below)
    { rb_ary_push(loadPath, ScriptPath(folder + below)); };
    append(dll, "/RubyInc");
    append(dll, "/RubyBin32");
    if (!app.empty())
    {
        append(app, "/RubyInc");
        append(app, "/RubyBin32");
    }
    if (!extractionFolder.empty())
    {
        append(extractionFolder, "");
        append(extractionFolder, "/RubyInc");
        append(extractionFolder, "/RubyBin32");
    }
    // The interpreter's own library folders follow ours.
    if (RB_TYPE_P(g_interpreterLibraries, T_ARRAY))
        rb_ary_concat(loadPath, g_interpreterLibraries);
}

void EnterScriptThreadFolders(const std::string& pluginPath, const std::string& extractionFolder)
{
    const std::string working = EnterFolders(pluginPath, extractionFolder);
    // A folder that is gone leaves the thread where it is, as Dir.chdir's failure leaves the
    // host's thread.
    if (!platform::SetConfinedThreadFolder(working))
        platform::Log("Script thread: cannot work in " + working);
}

uint32_t ScriptMessageBoxStyle(const std::string& options)
{
    const std::string text = LowerAscii(options);
    return FirstMessageBoxWord(text, kButtonWords) | FirstMessageBoxWord(text, kIconWords) |
           FirstMessageBoxWord(text, kDefaultButtonWords);
}

void DefineScriptConsoleClass()
{
    VALUE klass = rb_define_class("ConsoleOut", rb_cObject);
    rb_define_method(klass, "write", ConsoleWrite, 1);
    rb_define_method(klass, "syswrite", ConsoleWrite, 1);
    rb_define_method(klass, "write_nonblock", ConsoleWriteVariable, -1);
    rb_define_method(klass, "<<", ConsoleAppend, 1);
    rb_define_method(klass, "clear", ConsoleClear, 0);
    rb_define_method(klass, "maxLines=", ConsoleSetMaxLines, 1);
    rb_define_method(klass, "maxLines", ConsoleMaxLines, 0);
    rb_define_method(klass, "to_s", ConsoleText, 0);
    rb_define_method(klass, "flush", ConsoleFlush, 0);
    // The language's own IO methods, which write through write.
    rb_define_method(klass, "puts", rb_io_puts, -1);
    rb_define_method(klass, "print", rb_io_print, -1);
    rb_define_method(klass, "printf", rb_io_printf, -1);
}

void DefineScriptGlobalFunctions()
{
    rb_define_global_function("alert", Alert, 1);
    rb_define_global_function("messageBox", MessageBoxFunction, -1);
    rb_define_global_function("showCursor", ShowCursorFunction, 1);
    rb_define_global_function("playSound", PlaySound, -1);
    DefineScriptGoalDataFunction();
    rb_define_global_function("schematicLocation", SchematicLocation, 0);
    rb_define_global_function("console", Console, 0);
    RunPrelude();
}

// Sound ------------------------------------------------------------------------------------------

namespace
{

std::mutex g_soundLock;
IScriptSoundPlayer* g_soundPlayer = nullptr;

IScriptSoundPlayer& LibrarySoundPlayer()
{
    static CPcmSoundPlayer& player = *new CPcmSoundPlayer;
    return player;
}

} // namespace

IScriptSoundPlayer& GetScriptSoundPlayer()
{
    std::lock_guard lock(g_soundLock);
    return g_soundPlayer ? *g_soundPlayer : LibrarySoundPlayer();
}

IScriptSoundPlayer* SetScriptSoundPlayer(IScriptSoundPlayer* player)
{
    std::lock_guard lock(g_soundLock);
    IScriptSoundPlayer* before = g_soundPlayer ? g_soundPlayer : &LibrarySoundPlayer();
    g_soundPlayer = player;
    return before;
}
