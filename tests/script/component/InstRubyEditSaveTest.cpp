/*
 * Checks what a script component writes with Save and takes back with Load, then some script
 * services: console, watches, message box styles, load path and sound. SaveOwnData and LoadOwnData
 * carry the bytes between components, while OldStream builds older, damaged or switched-off
 * streams by hand. The newest layout is code, body width and height, two pane heights, the off
 * switch, input and output counts, each connector's type and name, the state's length and bytes,
 * then the marks. The version passed to Load decides which fields are read, so a hand-built stream
 * and its version must fit together.
 */
#include "ScriptComponentFixture.h"

#include "engine/AudioEngineLock.h"
#include "platform/Archive.h"
#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"
#include "script/classes/ScriptConsole.h"

#include <limits>

namespace
{

// Passed along with bytes fresh from Save, so it has to name the layout that Save writes, or Load
// would misread the fields.
constexpr int kNewestVersion = 153;

std::vector<uint8_t> SaveOwnData(CInstRubyEdit* script)
{
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    script->Save(archive);
    return file.GetBytes();
}

void LoadOwnData(CInstRubyEdit* script, const std::vector<uint8_t>& bytes, int version)
{
    platform::MemFile file(bytes);
    platform::Archive archive(file, platform::Archive::kLoad);
    script->Load(archive, version);
}

// The own data of an older stream, written field by field.
struct OldStream
{
    // Declared before the archive, which is built on it: members are initialised in order of
    // declaration.
    platform::MemFile file;
    platform::Archive archive{file, platform::Archive::kStore};
};

class ScriptSaveTest : public ScriptComponentTest
{
protected:
    // Without connectors or code, so that what a test finds after the load came from the stream.
    CInstRubyEdit* Fresh() { return AddScript({}, {}, ""); }
};

// The @inits counter shows how often init has run, while saveState and loadState carry just @x, so
// the counter is not part of the saved state.
constexpr const char* kStateCode = R"(
def init
  @inits = (@inits || 0) + 1
end
def saveState
  @x
end
def loadState(v)
  @x = v
end)";

TEST_F(ScriptSaveTest, AComponentSavesAndLoadsBackByteForByte)
{
    CInstRubyEdit* script =
        AddScript({{kCtFloat, "a"}, {kCtInt, ""}}, {{kCtString, "out"}}, kStateCode);
    Inspect(script, "@x = [1, 'two']; @ins.replace([2.5, 3]); @outs.replace(['o'])");
    script->SetMarks({{4, 1}, {7, 0x200}});
    const std::vector<uint8_t> bytes = SaveOwnData(script);

    CInstRubyEdit* loaded = Fresh();
    LoadOwnData(loaded, bytes, kNewestVersion);
    ASSERT_EQ(loaded->m_inputs.size(), 2u);
    ASSERT_EQ(loaded->m_outputs.size(), 1u);
    EXPECT_EQ(loaded->m_inputs[0]->GetType(), kCtFloat);
    EXPECT_EQ(loaded->m_inputs[0]->GetName(), "a");
    EXPECT_EQ(loaded->m_inputs[1]->GetType(), kCtInt);
    EXPECT_EQ(loaded->m_outputs[0]->GetName(), "out");
    EXPECT_EQ(loaded->GetCode(), kStateCode);
    EXPECT_EQ(Inspect(loaded, "[@x, @ins, @outs, @inits]"), "[[1, \"two\"], [2.5, 3], [\"o\"], 1]");
    EXPECT_EQ(loaded->GetMarks(), (std::map<int32_t, int32_t>{{4, 1}, {7, 0x200}}));
    // Comparing the bytes also covers fields without a check of their own above, such as the
    // sizes.
    EXPECT_EQ(SaveOwnData(loaded), bytes);
}

TEST_F(ScriptSaveTest, OlderStreamsLoadTheFieldsTheyHold)
{
    // Version 115: code, width and height only; the connectors stay, no state.
    CInstRubyEdit* script = AddScript({{kCtFloat, "keep"}}, {}, "");
    OldStream old;
    // The stream ends after the height, so at version 115 Load must not ask for more. It says
    // nothing of connectors, which is why "keep" stays.
    old.archive << std::string("x = 1") << 30.0f << 12.0f;
    LoadOwnData(script, old.file.GetBytes(), 115);
    EXPECT_EQ(script->GetCode(), "x = 1");
    EXPECT_FLOAT_EQ(script->GetBodyWidth(), 30.0f);
    ASSERT_EQ(script->m_inputs.size(), 1u);
    EXPECT_EQ(script->m_inputs[0]->GetName(), "keep");

    // Version 150: one mark value per line; a code without "def " reports its error mark and
    // is not applied.
    CInstRubyEdit* marked = Fresh();
    OldStream marks;
    marks.archive << std::string("@y = 5") << 20.0f << 10.0f << 6.0f << 0.5f << uint8_t(0);
    marks.archive << int32_t(0) << int32_t(0) << int32_t(0);
    marks.archive << int32_t(3) << int32_t(0) << int32_t(0) << int32_t(1);
    LoadOwnData(marked, marks.file.GetBytes(), 150);
    EXPECT_EQ(marked->GetMarks(), (std::map<int32_t, int32_t>{{2, 1}}));
    EXPECT_EQ(marked->GetErrorText(), "Line 3: error");
    EXPECT_EQ(Inspect(marked, "@y"), "nil");
}

TEST_F(ScriptSaveTest, TheForcePreferencesOverrideTheSavedSwitch)
{
    CInstRubyEdit* script = AddScript({}, {}, kStateCode);
    const std::vector<uint8_t> on = SaveOwnData(script);
    GetPreferences().m_forceOffAllRubyComponents = true;
    CInstRubyEdit* off = Fresh();
    LoadOwnData(off, on, kNewestVersion);
    EXPECT_TRUE(off->IsInErrorState());
    // With both preferences set, forcing off wins over forcing on.
    GetPreferences().m_forceOnAllRubyComponents = true;
    CInstRubyEdit* stillOff = Fresh();
    LoadOwnData(stillOff, on, kNewestVersion);
    EXPECT_TRUE(stillOff->IsInErrorState());
    GetPreferences().m_forceOffAllRubyComponents = false;
    // Switched off before saving, so the last load meets a stream that says off and a preference
    // that says on.
    script->SetErrorState(true, false);
    CInstRubyEdit* forcedOn = Fresh();
    LoadOwnData(forcedOn, SaveOwnData(script), kNewestVersion);
    EXPECT_FALSE(forcedOn->IsInErrorState());
}

TEST_F(ScriptSaveTest, ADamagedStateIsIgnoredAndBadCountsAreRefused)
{
    CInstRubyEdit* script = AddScript({}, {}, kStateCode);
    OldStream damaged;
    damaged.archive << std::string(kStateCode) << 20.0f << 10.0f << 6.0f << 0.5f << uint8_t(0);
    // The four state bytes match their stated length, so the stream can be read to its end; only
    // the content can't be restored. The load then finishes without an error text, and @x stays
    // unset.
    damaged.archive << int32_t(0) << int32_t(0) << int32_t(4) << uint8_t(4) << uint8_t(8)
                    << uint8_t(0xFF) << uint8_t(0x7F) << int32_t(0);
    LoadOwnData(script, damaged.file.GetBytes(), kNewestVersion);
    EXPECT_EQ(script->GetErrorText(), "");
    EXPECT_EQ(Inspect(script, "@x"), "nil");

    // A negative count or length, or one far beyond what the short stream holds, must throw.
    struct Case
    {
        int32_t inputs;
        int32_t stateLength;
    } cases[] = {{-1, 0}, {0x40000000, 0}, {0, -5}, {0, 0x7FFFFFFF}};
    for (const Case& c : cases)
    {
        OldStream bad;
        bad.archive << std::string("") << 20.0f << 10.0f << 6.0f << 0.5f << uint8_t(0);
        bad.archive << c.inputs << int32_t(0) << c.stateLength << int32_t(0);
        CInstRubyEdit* target = Fresh();
        EXPECT_THROW(LoadOwnData(target, bad.file.GetBytes(), kNewestVersion),
                     platform::ArchiveException)
            << c.inputs << " " << c.stateLength;
    }
}

TEST_F(ScriptSaveTest, TheSavedStateReachesLoadStateWhenRestoringOrInitRaises)
{
    // Each code saves a state that Marshal reads back, then fails while doLoad restores it.
    const char* codes[] = {
        // init raises once the saved @ins are back.
        "def init\n  raise 'init failed' if @ins[0] == 7\nend\n"
        "def saveState\n  42\nend\ndef loadState(v)\n  @x = v\nend\n",
        // The saved @ins is no Array, so that replacing @ins raises.
        "def doSave\n  Marshal.dump([5, [], 42])\nend\n"
        "def loadState(v)\n  @x = v\nend\n",
    };
    // The state is an array of inputs, outputs and the value from saveState, as the handmade [5,
    // [], 42] shows. A failure around the first parts must not cost the third.
    for (const char* code : codes)
    {
        CInstRubyEdit* script = AddScript({{kCtInt, "a"}}, {}, code);
        // Set after the component has started, so the first code's init passes here and raises
        // only in the loaded component, once the saved 7 is back.
        Inspect(script, "@ins.replace([7])");
        const std::vector<uint8_t> bytes = SaveOwnData(script);
        CInstRubyEdit* loaded = AddScript({{kCtInt, "a"}}, {}, "");
        LoadOwnData(loaded, bytes, kNewestVersion);
        EXPECT_EQ(Inspect(loaded, "@x"), "42") << code;
        EXPECT_EQ(loaded->GetErrorText(), "") << code;
    }
}

TEST_F(ScriptSaveTest, ASwitchedOffComponentSavesItsLoadedStateAgain)
{
    GetPreferences().m_allowSaveIoWhenRubyOff = false;
    OldStream stored;
    stored.archive << std::string(kStateCode) << 20.0f << 10.0f << 6.0f << 0.5f << uint8_t(1);
    stored.archive << int32_t(0) << int32_t(0) << int32_t(3) << uint8_t('a') << uint8_t('b')
                   << uint8_t('c') << int32_t(0);
    CInstRubyEdit* script = Fresh();
    LoadOwnData(script, stored.file.GetBytes(), kNewestVersion);
    ASSERT_TRUE(script->IsInErrorState());
    // Neither doLoad nor doSave runs while the component is off.
    EXPECT_EQ(Inspect(script, "@x"), "nil");
    // Equal bytes mean that the raw state "abc" and the off switch were kept from the load,
    // although the script never saw that state.
    EXPECT_EQ(SaveOwnData(script), stored.file.GetBytes());
}

TEST_F(ScriptSaveTest, SizesLoadBeforeTheConnectorsAndDamagedConnectorsAreRefused)
{
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Body and pane sizes as stored, with three float inputs, into a component that had the
    // given number of inputs before; the sizes then saved.
    struct Case
    {
        int inputsBefore;
        float stored[4];
        float saved[4];
    } cases[] = {
        {0, {20, 10, 6, 0.5f}, {20, 10, 6, 0.5f}},
        // The body is sized by the connectors the component had until the load.
        {0, {20, 1, 0, 0.5f}, {20, 1, 0, 0.5f}},
        {5, {20, 1, 0, 0.5f}, {20, 10, 0, 0.5f}},
        // Pane heights stay as stored, whatever the body's height.
        {0, {20, 10, 1000, -3}, {20, 10, 1000, -3}},
        // Non-finite pane heights keep the defaults.
        {0, {20, 10, kNan, 2}, {20, 10, 6, 0.5f}},
        {0, {20, 10, 3, kInf}, {20, 10, 6, 0.5f}},
    };
    // Each input needs two units of height. Five earlier inputs raise a stored height of 1 to 10,
    // while the stream's own three, which would need 6, don't count yet. One non-finite pane
    // height is enough to put both back to 6 and 0.5.
    for (const Case& c : cases)
    {
        OldStream stored;
        stored.archive << std::string("") << c.stored[0] << c.stored[1] << c.stored[2]
                       << c.stored[3] << uint8_t(0) << int32_t(3) << int32_t(0);
        for (int i = 0; i < 3; ++i)
            stored.archive << int16_t(kCtFloat) << std::string("");
        stored.archive << int32_t(0) << int32_t(0);
        CInstRubyEdit* script =
            AddScript(std::vector<ConnectorSpec>(size_t(c.inputsBefore), {kCtFloat, ""}), {}, "");
        LoadOwnData(script, stored.file.GetBytes(), kNewestVersion);
        EXPECT_EQ(script->m_inputs.size(), 3u);
        // The sizes are read from a new save; they follow the code, so the code has to be read
        // first.
        platform::MemFile file(SaveOwnData(script));
        platform::Archive saved(file, platform::Archive::kLoad);
        std::string code;
        float sizes[4] = {};
        saved >> code >> sizes[0] >> sizes[1] >> sizes[2] >> sizes[3];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sizes[i], c.saved[i])
                << c.inputsBefore << ": " << c.stored[0] << " " << c.stored[1] << " " << c.stored[2]
                << " " << c.stored[3] << " #" << i;
    }

    // A type that no script connector takes, and more connectors than 16-bit rows hold.
    struct Refused
    {
        int16_t type;
        int32_t count;
    } refused[] = {{9999, 1}, {-1, 1}, {kCtFloat, 16384}};
    // At two units per connector, 16384 of them reach 32768, one past the largest signed 16-bit
    // value.
    for (const Refused& r : refused)
    {
        OldStream bad;
        bad.archive << std::string("") << 20.0f << 10.0f << 6.0f << 0.5f << uint8_t(0) << r.count
                    << int32_t(0);
        for (int32_t i = 0; i < r.count; ++i)
            bad.archive << r.type << std::string("");
        bad.archive << int32_t(0) << int32_t(0);
        EXPECT_THROW(LoadOwnData(Fresh(), bad.file.GetBytes(), kNewestVersion),
                     platform::ArchiveException)
            << r.type << " " << r.count;
    }
}

TEST_F(ScriptSaveTest, WithMoreThanSixteenThousandConnectorsTheBodyStillReachesBelowThem)
{
    // Below the refused count of 16384; at two units each the inputs need a height of 32020.
    constexpr int32_t kInputs = 16010;
    OldStream many;
    many.archive << std::string("") << 20.0f << 10.0f << 6.0f << 0.5f << uint8_t(0) << kInputs
                 << int32_t(0);
    for (int32_t i = 0; i < kInputs; ++i)
        many.archive << int16_t(kCtFloat) << std::string("");
    many.archive << int32_t(0) << int32_t(0);
    CInstRubyEdit* script = Fresh();
    LoadOwnData(script, many.file.GetBytes(), kNewestVersion);
    ASSERT_EQ(script->m_inputs.size(), size_t(kInputs));
    // A size loaded again (a stream that keeps the connectors) or given by the editor.
    for (float height : {40000.0f, 32010.0f, 10.0f})
    {
        // Version 115 brings sizes and keeps the connectors, so the new height meets all 16010
        // inputs. Heights of 32010 and 10 rise to 32020, and 40000 is cut down to it.
        OldStream sized;
        sized.archive << std::string("") << 20.0f << height;
        LoadOwnData(script, sized.file.GetBytes(), 115);
        EXPECT_EQ(script->GetBodyHeight(), 2.0f * kInputs) << height;
        script->Resize({24.0f, height + 2.0f});
        EXPECT_EQ(script->GetBodyHeight(), 2.0f * kInputs) << height;
    }
}

TEST_F(ScriptSaveTest, TheConsoleKeepsItsLastLinesWithCarriageReturns)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    RunAs(script, "console.maxLines = 1; puts 'a'");
    EXPECT_EQ(script->GetConsoleText(), "a\r\n");
    // Together with the earlier "a" this makes twelve lines, of which the limit of ten keeps the
    // last, 1 to 10.
    RunAs(script, "console.maxLines = 10; 11.times { |i| print i, \"\\n\" }");
    EXPECT_EQ(script->GetConsoleText(), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
    // The 31 characters are nine lines of three, a digit and its two-character line end, plus four
    // for "10".
    EXPECT_EQ(RunAs(script, "[$stdout.class, console.maxLines, $stdout.to_s.size]"),
              "[ConsoleOut, 10, 31]");
    // A limit of 0 drops the text already there and keeps out what is printed afterwards.
    RunAs(script, "console.clear; $stdout << 'x' << 'y'; console.maxLines = 0; puts 'z'");
    EXPECT_EQ(script->GetConsoleText(), "");
    // A watch with an empty name is listed as "Quick Watch".
    RunAs(script, "watch('', 5)");
    EXPECT_EQ(script->GetWatches().count("Quick Watch"), 1u);
}

TEST_F(ScriptSaveTest, MessageBoxOptionsMakeTheStyle)
{
    // Words match whatever their case, and their bits are joined: 2 | 0x10 | 0x200 for the
    // abortretryignore row. Neither defbutton1 nor defbutton4 adds a bit.
    struct Case
    {
        const char* options;
        uint32_t style;
    } cases[] = {
        {"", 0},
        {"YesNo Question defbutton2", 4 | 0x20 | 0x100},
        {"yesnocancel", 3},
        {"okcancel warning", 1 | 0x30},
        {"abortretryignore hand defbutton3", 2 | 0x10 | 0x200},
        {"information defbutton1 defbutton4", 0x40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptMessageBoxStyle(c.options), c.style) << c.options;
}

TEST_F(ScriptSaveTest, ThePreludeSetsTheLoadPathThroughTheInterpreter)
{
    CInstRubyEdit* script = AddScript({}, {}, "");
    // Ruby searches the load path in order, so the RubyInc folder at index 0 goes before the
    // interpreter's own folders.
    EXPECT_EQ(Inspect(script, "$LOAD_PATH[0].end_with?('/RubyInc') && $EXE_PATH.is_a?(String)"),
              "true");
    // The interpreter's own library folders follow.
    EXPECT_EQ(Inspect(script, "$LOAD_PATH.any? { |p| p.include?('ruby') }"), "true");
    EXPECT_EQ(Inspect(script, "schematicLocation.keys"), "[:folder, :filename]");
}

// Keeps what reaches the player, "play <mode> <path>" or "stop", and whether the audio mutex
// was free at each.
class RecordingSoundPlayer : public IScriptSoundPlayer
{
public:
    // Installs itself and remembers the player it replaced, which the destructor puts back.
    // Recorders whose lifetimes overlap must therefore end in reverse order.
    RecordingSoundPlayer() : m_previous(SetScriptSoundPlayer(this)) {}
    ~RecordingSoundPlayer() override { SetScriptSoundPlayer(m_previous); }
    void Play(const std::string& path, Mode mode) override
    {
        // Indexed by the mode's number, so the words must keep the order of the Mode values.
        static constexpr const char* kModes[] = {"once", "loop", "sync"};
        Record(std::string("play ") + kModes[int(mode)] + " " + path);
    }
    void Stop() override { Record("stop"); }

    std::vector<std::string> requests;
    std::vector<bool> mutexFree;

private:
    void Record(std::string request)
    {
        requests.push_back(std::move(request));
        AudioEngineMutex& audio = GetAudioEngineMutex();
        // A successful try gives the mutex back at once, so that the recorder doesn't hold it
        // while later requests are handled.
        const bool free = audio.try_lock();
        if (free)
            audio.unlock();
        mutexFree.push_back(free);
    }

    IScriptSoundPlayer* m_previous;
};

// playSound in a call that a pass waits for: the file is looked for and the player reached on
// the GUI thread after the pass, with the audio mutex free; a synchronous sound plays once and
// the script goes on; only the newest of the requests made before the GUI thread takes them is
// played.
TEST_F(ScriptSaveTest, PlaySoundReachesThePlayerAfterThePassOnlyForFilesThatExist)
{
    // The test drives the GUI thread itself, so requests stay pending until it pumps.
    platform::ManualGuiThreadScope gui{clock};
    CInstRubyEdit* script = AddScript({}, {}, "");
    RecordingSoundPlayer player;
    // Not a sound file, but one expected in the source tree: the recorder plays nothing, so it
    // only has to exist.
    std::string path = std::string(VELMORANT_SOURCE_DIR) + "/CMakeLists.txt";
    // The pass lasts as long as this call, so the audio mutex is free again before the test pumps.
    // Inside the pass the request is taken, but nothing may have reached the player.
    auto inPass = [&](const std::string& expression)
    {
        platform::GuiPassScope pass;
        EXPECT_TRUE(GetAudioEngineMutex().IsHeldByThisThread());
        EXPECT_EQ(Inspect(script, expression), "true") << expression;
        EXPECT_TRUE(player.requests.empty()) << expression;
    };
    // A missing file sends nothing, not even a stop, while playSound without arguments is the
    // stop. In the last case both calls come before the pump, and the stop replaces the play.
    const struct
    {
        std::vector<std::string> expressions;
        std::vector<std::string> requests;
    } cases[] = {
        {{"playSound('" + path + "', 'loop')"}, {"play loop " + path}},
        {{"playSound('" + path + "', 'sync')"}, {"play once " + path}},
        {{"playSound('/no/such.wav')"}, {}},
        {{"playSound"}, {"stop"}},
        {{"playSound('" + path + "')", "playSound"}, {"stop"}},
    };
    for (const auto& c : cases)
    {
        // Cleared before the passes, because inPass expects an empty list.
        player.requests.clear();
        player.mutexFree.clear();
        for (const std::string& expression : c.expressions)
            inPass(expression);
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        EXPECT_EQ(player.requests, c.requests) << c.expressions.front();
        EXPECT_EQ(player.mutexFree, std::vector<bool>(c.requests.size(), true))
            << c.expressions.front();
    }
}

} // namespace
