#include "ScriptComponentFixture.h"
#include "platform/ui/WindowSystem.h"

#include "engine/AudioEngineLock.h"
#include "engine/GuiTimedEvent.h"
#include "engine/MidiMessage.h"
#include "engine/Paths.h"
#include "platform/AudioThread.h"
#include "platform/Format.h"
#include "platform/draw/Font.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/draw/PaintTool.h"
#include "script/classes/ScriptRubyEdit.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

TEST_F(ScriptComponentTest, TheFactoryMakesItWithTwentyConnectorTypesFloatFirst)
{
    std::unique_ptr<CInst> bare(CreateInstById(1110, nullptr, {0, 0}));
    auto* script = dynamic_cast<CInstRubyEdit*>(bare.get());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetName(), "Ruby");
    std::vector<int> types;
    script->GetInputTypes(types, 0);
    ASSERT_EQ(types.size(), 20u);
    EXPECT_EQ(types.front(), kCtFloat);
    EXPECT_EQ(types.back(), kCtMidi);
    std::vector<int> outputTypes;
    script->GetOutputTypes(outputTypes, 0);
    EXPECT_EQ(outputTypes, types);
    // Without an engine the inner body is 20 x 18, inside one 40 x 25 (frame 4 x 2 around).
    EXPECT_FLOAT_EQ(script->GetRect(1.0f).Width, 24.0f);
    EXPECT_FLOAT_EQ(script->GetRect(1.0f).Height, 20.0f);
    CInstRubyEdit* inside = AddScript({}, {}, "");
    EXPECT_FLOAT_EQ(inside->GetRect(1.0f).Width, 44.0f);
    EXPECT_FLOAT_EQ(inside->GetRect(1.0f).Height, 27.0f);
    // The descriptor's output of one made inside an engine sits at the body's right edge.
    CInst* made = CreateInstById(1110, root, {0, 0});
    root->m_content->AddComponent(made);
    ASSERT_EQ(made->m_outputs.size(), 1u);
    EXPECT_EQ(made->m_outputs[0]->m_xOffset, 42);
    ASSERT_EQ(script->m_outputs.size(), 1u);
    EXPECT_EQ(script->m_outputs[0]->m_xOffset, 22);
}

TEST_F(ScriptComponentTest, ConnectorEditsKeepInsAndOutsInStep)
{
    CInstRubyEdit* script =
        AddScript({{kCtString, "a"}, {kCtFloat, "b"}}, {{kCtFloat, ""}, {kCtFloat, ""}}, "");
    EXPECT_EQ(Inspect(script, "@ins"), "[nil, nil]");
    EXPECT_EQ(Inspect(script, "@ins.replace(['a', 'b'])"), "[\"a\", \"b\"]");
    EXPECT_EQ(Inspect(script, "@outs.replace([4, 5])"), "[4, 5]");

    script->OnInsertInput(0);
    EXPECT_EQ(Inspect(script, "@ins"), "[nil, \"a\", \"b\"]");
    EXPECT_EQ(Inspect(script, "@in"), "nil");
    script->OnMoveInput(2, 1);
    EXPECT_EQ(Inspect(script, "@ins"), "[nil, \"b\", \"a\"]");
    script->OnRemoveInput(0);
    EXPECT_EQ(Inspect(script, "@ins"), "[\"b\", \"a\"]");
    EXPECT_EQ(Inspect(script, "@in"), "\"b\"");
    script->OnMoveOutput(0, 1);
    EXPECT_EQ(Inspect(script, "@outs"), "[5, 4]");
    script->OnInsertOutput(2);
    EXPECT_EQ(Inspect(script, "@outs"), "[5, 4, nil]");
    script->OnRemoveOutput(2);
    EXPECT_EQ(Inspect(script, "@outs"), "[5, 4]");

    // Switched off, edits are not mirrored.
    script->SetErrorState(true, false);
    script->OnInsertInput(0);
    script->SetErrorState(false, false);
    EXPECT_EQ(Inspect(script, "@ins"), "[\"b\", \"a\"]");
}

TEST_F(ScriptComponentTest, TriggersRunEventWithTheArgumentsItsParametersTake)
{
    struct Case
    {
        const char* parameters;
        const char* body;
        const char* expected;
    } cases[] = {
        {"i", "[i.class, i.index, i.name]", "[RubyEditConnector, 1, \"level\"]"},
        {"i, v", "[i.index, v]", "[1, 2.5]"},
        {"i, v, t", "[i.index, v, t.class, t == time]", "[1, 2.5, Float, true]"},
        {"*all", "all.size", "3"},
    };
    for (const Case& c : cases)
    {
        std::string code = std::string("def event(") + c.parameters + ")\n @seen = " + c.body +
                           "\nend\n@ran = (@ran || 0) + 1";
        CInstRubyEdit* script = AddScript({{kCtFloat, "x"}, {kCtFloat, "level"}}, {}, code);
        RecordingInst* source = AddRecorder(0, 1, kCtFloat);
        source->floatValue = 2.5f;
        Link(source, 0, script, 1);
        script->L2R_TriggerId(synth.m_passId + 1, 1);
        EXPECT_EQ(Inspect(script, "@seen"), c.expected) << c.parameters;
        EXPECT_EQ(Inspect(script, "@level"), "2.5") << c.parameters;
        // The code's statements ran once, when it was applied, not on the trigger.
        EXPECT_EQ(Inspect(script, "@ran"), "1") << c.parameters;
        EXPECT_EQ(script->GetErrorText(), "") << c.parameters;
    }
}

TEST_F(ScriptComponentTest, ATriggerSetsItsElementOfInsToNil)
{
    // With an event method and without: either way the trigger's element becomes nil.
    for (const char* code : {"def event(i, v)\n @seen = [i.index, v]\nend", "@seen = @ins.dup"})
    {
        CInstRubyEdit* script = AddScript({{kCtFloat, "x"}, {kCtTrigger, "go"}}, {}, code);
        EXPECT_EQ(RunAs(script, "@ins[1] = 5"), "5") << code;
        script->L2R_TriggerId(synth.m_passId + 1, 1);
        // (The float input's element starts as nil: the fixture adds inputs as the editor does.)
        EXPECT_EQ(Inspect(script, "@ins"), "[nil, nil]") << code;
        EXPECT_EQ(Inspect(script, "@seen"), code[0] == 'd' ? "[1, nil]" : "[nil, nil]") << code;
    }
}

TEST_F(ScriptComponentTest, EventTimeArrivesRoundedToSinglePrecision)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, "x"}}, {},
                                      "def event(i, v, t)\n"
                                      " @seen = [t == [time].pack('f').unpack1('f'), t == time]\n"
                                      "end");
    for (double step : {0.1, 1.0 / 3.0})
    {
        Advance(step);
        script->L2R_TriggerId(synth.m_passId + 1, 0);
        EXPECT_EQ(Inspect(script, "@seen"), "[true, false]") << step;
    }
}

TEST_F(ScriptComponentTest, WithoutEventTheWholeCodeRunsAgainOnEachTrigger)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {}, "@in * 2");
    RecordingInst* source = AddRecorder(0, 1, kCtFloat);
    Link(source, 0, script, 0);
    for (float value : {3.0f, 10.5f})
    {
        Advance(0.01);
        source->floatValue = value;
        const size_t queued = synth.m_scheduler->GetGuiQueueSize();
        script->L2R_TriggerId(synth.m_passId + 1, 0);
        EXPECT_EQ(script->GetOutputText(), platform::Format("%.1f", value * 2.0)) << value;
        // The status pane is asked to show the new result.
        EXPECT_GT(synth.m_scheduler->GetGuiQueueSize(), queued) << value;
    }
}

TEST_F(ScriptComponentTest, ConnectorNamesBecomeVariablesExceptTheReservedOnes)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, "x"}, {kCtFloat, "ins"}, {kCtFloat, "in"}},
                                      {{kCtFloat, "outs"}, {kCtFloat, "y"}}, "");
    EXPECT_EQ(Inspect(script, "@ins.replace([1, 2, 3])"), "[1, 2, 3]");
    EXPECT_EQ(Inspect(script, "@outs.replace([4, 5])"), "[4, 5]");
    script->RunInitCode(false);
    EXPECT_EQ(Inspect(script, "[@x, @y, @in, @ins.size, @outs.size]"), "[1, 5, 1, 3, 2]");
}

TEST_F(ScriptComponentTest, SystemScriptsKeepTheMethodsOfEarlierCode)
{
    auto* system = new CInstCustom(1, root, {0, 0}, nullptr);
    system->SetLabel("___SYSTEM___");
    root->m_content->AddComponent(system);
    CInstRubyEdit* kept = AddScript({{kCtFloat, ""}}, {}, "def first\n 1\nend", system);
    CInstRubyEdit* plain = AddScript({{kCtFloat, ""}}, {}, "def first\n 1\nend");
    for (CInstRubyEdit* script : {kept, plain})
    {
        script->SetCode("def second\n 2\nend");
        script->RunInitCode(false);
    }
    EXPECT_EQ(Inspect(kept, "[respond_to?(:first), respond_to?(:second)]"), "[true, true]");
    EXPECT_EQ(Inspect(plain, "[respond_to?(:first), respond_to?(:second)]"), "[false, true]");
}

TEST_F(ScriptComponentTest, ChangingAnInputsTypeSendsItsValueAgainOrNilForValueAndMidi)
{
    CInstRubyEdit* script =
        AddScript({{kCtFloat, "x"}}, {}, "def event(i, v)\n (@got ||= []) << v\nend");
    RecordingInst* source = AddRecorder(0, 1, kCtInt);
    source->intValue = 7;
    Link(source, 0, script, 0);
    script->SetInputType(0, kCtInt);
    script->SetInputType(0, kCtValue);
    script->SetInputType(0, kCtMidi);
    EXPECT_EQ(Inspect(script, "@got"), "[7, nil, nil]");
}

TEST_F(ScriptComponentTest, MidiArrivesAsAMidiObjectAndLeavesAsAMidiEvent)
{
    CInstRubyEdit* script =
        AddScript({{kCtMidi, "notes"}}, {{kCtMidi, "out"}},
                  "def event(i, v)\n @got = v.class\n output('out', v, time + 0.1)\nend");
    RecordingInst* sink = AddRecorder(1, 0, kCtMidi);
    Link(script, 0, sink, 0);
    CMidiMessage note = CMidiMessage::FromShortMessage(0x90, 60, 100);
    script->L2R_MidiEvent(0, note, 0);
    EXPECT_EQ(Inspect(script, "@got"), "Midi");
    EXPECT_TRUE(sink->midiEvents.empty());
    Advance(0.2);
    EXPECT_EQ(sink->midiEvents.size(), 1u);
}

TEST_F(ScriptComponentTest, OutputsSentDuringATriggerFireInOrderBeforeItReturns)
{
    CInstRubyEdit* script =
        AddScript({{kCtTrigger, ""}}, {{kCtFloat, "a"}, {kCtString, "b"}, {kCtInt, "c"}},
                  "def event(i)\n output('c', 3)\n output(0, 1.5)\n output('b', 'two')\n"
                  " output('a', 9, time + 1)\nend");
    RecordingInst* sink = AddRecorder(3, 0, kCtFloat);
    sink->m_inputs[1]->SetType(kCtString);
    sink->m_inputs[2]->SetType(kCtInt);
    std::vector<std::string> seen;
    sink->onTrigger = [&](int32_t passId, int index)
    {
        CConnectorIn* input = sink->m_inputs[index];
        std::string value = index == 0   ? platform::Format("%g", input->GetFloat(passId))
                            : index == 1 ? input->GetString(passId)
                                         : std::to_string(input->GetInt(passId));
        seen.push_back(std::to_string(index) + "=" + value);
    };
    for (int i = 0; i < 3; ++i)
        Link(script, i, sink, i);
    script->L2R_TriggerId(synth.m_passId + 1, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"2=3", "0=1.5", "1=two"}));
    EXPECT_EQ(Inspect(script, "@outs"), "[1.5, \"two\", 3]");

    // The future output waits for the scheduler.
    seen.clear();
    Advance(0.5);
    EXPECT_TRUE(seen.empty());
    Advance(0.6);
    EXPECT_EQ(seen, (std::vector<std::string>{"0=9"}));
}

TEST_F(ScriptComponentTest, ValueOutputsInputsAndScheduledMethodsArriveWhenTheClockPassesThem)
{
    CInstRubyEdit* script = AddScript(
        {{kCtFloat, "x"}}, {{kCtValue, "v"}},
        "def init\n @log = []\nend\n"
        "def event(i, v, t)\n @log << [i.index, v, t == [time].pack('f').unpack1('f')]\nend\n"
        "def tick(a, b)\n @log << [:tick, a, b]\nend\n"
        "def go\n output('v', [1, 2])\n input(0, 'late', time + 0.25)\n"
        " scheduleMethod('tick', 7, :b, time + 0.5)\n scheduleMethod('', 1.0)\n"
        " scheduleMethod('tick')\nend");
    RecordingInst* sink = AddRecorder(1, 0, kCtValue);
    Link(script, 0, sink, 0);
    script->RunMethod("go", {});
    // A Value output goes through the scheduler even at the current time.
    EXPECT_TRUE(sink->triggers.empty());
    Advance(0.01);
    EXPECT_EQ(Inspect(script, "@outs"), "[[1, 2]]");
    EXPECT_EQ(Inspect(script, "@log"), "[]");
    Advance(0.3);
    EXPECT_EQ(Inspect(script, "@log"), "[[0, \"late\", true]]");
    Advance(0.3);
    EXPECT_EQ(Inspect(script, "@log"), "[[0, \"late\", true], [:tick, 7, :b]]");
}

TEST_F(ScriptComponentTest, ClearEventsCancelsWhatTheScriptQueued)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {},
                                      "def init\n @ticks = 0\nend\ndef tick\n @ticks += 1\nend\n"
                                      "def go\n scheduleMethod('tick', time + 0.1)\nend\n"
                                      "def stop\n clearEvents\nend");
    script->RunMethod("go", {});
    script->RunMethod("go", {});
    script->RunMethod("stop", {});
    Advance(0.2);
    EXPECT_EQ(Inspect(script, "@ticks"), "0");
    script->RunMethod("go", {});
    Advance(0.2);
    EXPECT_EQ(Inspect(script, "@ticks"), "1");
}

TEST_F(ScriptComponentTest, ClearEventsWhileARenderPassHoldsTheAudioMutexDoesNotWaitForIt)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {},
                                      "def init\n @ticks = 0\nend\ndef tick\n @ticks += 1\nend\n"
                                      "def go\n scheduleMethod('tick', time + 0.1)\nend\n"
                                      "def stop\n clearEvents\nend");
    script->RunMethod("go", {});
    script->RunMethod("go", {});
    {
        // As a render pass would; the interpreter thread must not wait for it.
        AudioEngineGuard audio;
        script->RunMethod("stop", {});
        // Queued after the clear: kept.
        script->RunMethod("go", {});
        Advance(0.2);
    }
    EXPECT_EQ(Inspect(script, "@ticks"), "1");
    EXPECT_EQ(script->GetErrorText(), "");
}

TEST_F(ScriptComponentTest, ViewRequestsBecomeGuiEventsAndCaptureMouseJoinsTheEngineList)
{
    CInstRubyEdit* script = AddScript(
        {{kCtView, "view"}}, {},
        "def go\n redraw\n redraw(0, [0, 0, 10])\n setViewSize([100])\n setViewSize([100, 50])\n"
        " showInParent(1)\n captureMouse\nend\ndef stop\n releaseMouse('view')\nend");
    {
        // As a click's call: its caller holds the GUI lock, so the capture changes at once.
        std::lock_guard gui(platform::GuiThread::Get().GetGuiMutex());
        script->RunMethod("go", {});
        ASSERT_EQ(synth.m_mouseCaptures.size(), 1u);
        EXPECT_EQ(synth.m_mouseCaptures[0], script);
        script->RunMethod("stop", {});
        EXPECT_TRUE(synth.m_mouseCaptures.empty());
    }
    // The queued requests run on the GUI pass without a view behind the input.
    Advance(0.01);
    EXPECT_EQ(script->GetErrorText(), "");
}

// A view request names its input by index and finds it when the GUI pass runs it: an input the
// editor removed meanwhile is not reached.
TEST_F(ScriptComponentTest, ViewRequestsForAnInputTheEditorRemovedBeforeTheGuiPassDoNothing)
{
    CInstRubyEdit* script =
        AddScript({{kCtView, "view"}, {kCtView, "other"}}, {},
                  "def go\n setViewSize(1, [100, 50])\n showInParent(1, false)\nend");
    script->RunMethod("go", {});
    // The editor leaves the component one input: the second is deleted.
    SetConnectors(script, {{kCtView, "view"}}, {});
    Advance(0.01);
    EXPECT_EQ(script->GetErrorText(), "");
    EXPECT_EQ(script->m_inputs.size(), 1u);
}

// A script's own thread that asks for view changes between calls reaches the engine as a call
// does: no caller hands them over, so they go to the component's engine at once.
TEST_F(ScriptComponentTest, ViewRequestsOfAScriptsOwnThreadBetweenCallsReachTheEngine)
{
    CInstRubyEdit* script =
        AddScript({{kCtView, "view"}}, {},
                  "def start\n @go = Queue.new\n @asker = Thread.new { @go.pop; "
                  "setViewSize([100, 50]); showInParent(true); showCursor(true) }\nend\n"
                  "def go\n @go << 1\nend");
    script->RunMethod("start", {});
    const size_t before = synth.m_scheduler->GetGuiQueueSize();
    // The thread runs once the call has ended and the interpreter thread waits for work.
    script->RunMethod("go", {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (synth.m_scheduler->GetGuiQueueSize() < before + 3 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(synth.m_scheduler->GetGuiQueueSize(), before + 3);
    EXPECT_EQ(Inspect(script, "@asker.join(60) && @asker.status"), "false");
}

// Waits, for a minute at most, until the component's console holds the text.
bool WaitForConsole(CInstRubyEdit* script, const std::string& text)
{
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (script->GetConsoleText().find(text) == std::string::npos)
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A script's own thread prints to its own component's console and sends over its own outputs,
// between calls and while another component's call waits for it.
TEST_F(ScriptComponentTest, AScriptsOwnThreadPrintsAndSendsForItsOwnComponent)
{
    CInstRubyEdit* own = AddScript(
        {}, {{kCtFloat, "out"}},
        "def start\n $go = Queue.new\n $done = Queue.new\n @t = Thread.new { 2.times { |i| "
        "$go.pop; puts \"mine #{i}\"; output 0, i + 0.5; $done << i } }\nend");
    // The first pass's mark is still queued when the call starts, so the call takes both: it
    // ends only after the second pass has sent.
    CInstRubyEdit* other = AddScript({}, {}, "def poke\n $go << 1\n 2.times { $done.pop }\nend");
    RecordingInst* sink = AddRecorder(1, 0, kCtFloat);
    Link(own, 0, sink, 0);
    own->RunMethod("start", {});

    EvaluateScript("$go << 1");
    ASSERT_TRUE(WaitForConsole(own, "mine 0"));
    // The other call waits until the thread has printed and sent.
    other->RunMethod("poke", {});
    EXPECT_TRUE(WaitForConsole(own, "mine 1"));
    EXPECT_EQ(other->GetConsoleText(), "");
    Advance(0.01);
    EXPECT_EQ(sink->triggers.size(), 2u);
    EXPECT_EQ(Inspect(own, "[@t.join(60).nil?, @outs]"), "[false, [1.5]]");
}

// Two plug-in files' engines share the interpreter. A thread that one file's script started
// works in that file's folders (its working folder, what it reads there by a relative name,
// $EXE_PATH and $INSTALL_PATH) while the interpreter runs the other file's script in the other
// file's folders.
TEST_F(ScriptComponentTest, AScriptsOwnThreadWorksInTheFoldersOfItsOwnPluginFile)
{
    SetRunMode(2);
    TempFolder temp;
    CSynth otherEngine(clock, std::make_unique<platform::ManualTimer>());
    auto* otherRoot = new CInstCustom(1, nullptr, {0, 0}, &otherEngine);
    struct File
    {
        const char* name;
        CSynth& engine;
        CInstCustom* root;
        CInstRubyEdit* script = nullptr;
    } files[] = {{"a", synth, root}, {"b", otherEngine, otherRoot}};
    for (File& file : files)
    {
        const std::string name = file.name;
        std::filesystem::create_directories(temp / name);
        std::filesystem::create_directories(temp / (name + "-extracted"));
        std::ofstream(temp / (name + "-extracted/which.txt")) << name;
        file.engine.m_schematicPath = temp / (name + "/" + name + ".so");
        file.engine.m_extractionFolder = temp / (name + "-extracted");
        // The thread begins while the interpreter runs the other file's script, and reports
        // when the other file's script asks it to.
        const std::string code = "def start\n $go_" + name + " = Queue.new\n $seen_" + name +
                                 " = Queue.new\n Thread.new { $go_" + name + ".pop; $seen_" + name +
                                 " << [Dir.pwd, File.read('which.txt'), $EXE_PATH, "
                                 "$INSTALL_PATH].join('|') }\nend";
        file.script = AddScript({}, {}, code, file.root);
    }
    for (File& file : files)
        file.script->RunMethod("start", {});
    auto expected = [&](const std::string& name)
    {
        return "\"" + temp / (name + "-extracted") + "|" + name + "|" + temp / name + "|" +
               temp / name + "\"";
    };
    EXPECT_EQ(RunAs(files[1].script, "$go_a << 1; $seen_a.pop"), expected("a"));
    EXPECT_EQ(RunAs(files[0].script, "$go_b << 1; $seen_b.pop"), expected("b"));
    // The interpreter's own thread works in the folders of the file whose script it runs.
    EXPECT_EQ(RunAs(files[1].script, "[Dir.pwd, File.read('which.txt')].join('|')"),
              "\"" + temp / "b-extracted" + "|b\"");

    // The interpreter goes back to the library's folders for the tests after this one.
    synth.m_schematicPath = GetDllPath();
    synth.m_extractionFolder = CRubyInterpreter::Instance().GetExtractionFolder();
    RunAs(AddScript({}, {}, ""), "1");
    delete otherRoot;
}

// The threads that a script starts, and those they start, end when its component leaves the
// schematic, before its connectors go; threads of other code go on. A thread that keeps the
// component's object finds no component behind it.
TEST_F(ScriptComponentTest, RemovingAComponentStopsTheThreadsItsScriptStarted)
{
    auto* module = new CInstCustom(1, root, {0, 0}, nullptr);
    root->m_content->AddComponent(module);
    CInstRubyEdit* script =
        AddScript({}, {{kCtFloat, "out"}},
                  "def init\n $kept = self\n $sender = Thread.new { $child = Thread.new { sleep }\n"
                  " loop { output 0, rand; puts 'sent'; sleep 0.001 } }\nend",
                  module);
    ASSERT_TRUE(WaitForConsole(script, "sent"));
    EvaluateScript("$bystander = Thread.new { sleep }");
    root->m_content->RemoveComponent(module);
    delete module;
    EXPECT_EQ(EvaluateScript("[$sender.alive?, $child.alive?, $bystander.alive?].inspect"),
              "[false, false, true]");
    EXPECT_EQ(EvaluateScript("Thread.new { [$kept.output(0, 1), $kept.time] }.value.inspect"),
              "[nil, nil]");
    EvaluateScript("$bystander.kill.join; $kept = $sender = $child = $bystander = nil");
}

// Ruby sends a thread one kill only. A thread that the kill at its component's removal does not
// end still ends before the removal is over, and runs none of its code after the kill: one
// whose kill a protected call caught (a to_s that the watch's conversion runs), one whose
// ensure never ends.
TEST_F(ScriptComponentTest, RemovingAComponentEndsThreadsThatOutliveTheirKill)
{
    struct Case
    {
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"a kill caught inside a conversion",
         "class SlowText\n def to_s\n  $inside = true\n  sleep\n  'slow'\n end\nend\n"
         "def init\n $t = Thread.new do\n  watch('w', SlowText.new)\n  $after = true\n"
         "  loop { sleep 0.001 }\n end\nend"},
        {"an ensure that never ends",
         "def init\n $t = Thread.new do\n  begin\n   $inside = true\n   sleep\n  ensure\n"
         "   loop { $spins = 1 }\n  end\n  $after = true\n end\nend"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EvaluateScript("$inside = $after = $t = nil");
        auto* module = new CInstCustom(1, root, {0, 0}, nullptr);
        root->m_content->AddComponent(module);
        AddScript({}, {}, c.code, module);
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        while (EvaluateScript("$inside.inspect") != "true" && Clock::now() < deadline)
            std::this_thread::yield();
        root->m_content->RemoveComponent(module);
        delete module;
        EXPECT_EQ(EvaluateScript("[$t.alive?, $after, $t.join(60).nil?].inspect"),
                  "[false, nil, false]");
    }
    EvaluateScript("$t = nil");
}

// A call that its time-out cuts off runs no further, though the kill that ends it came while a
// protected conversion ran the script's code.
TEST_F(ScriptComponentTest, ACallCutOffInsideAConversionRunsNoFurther)
{
    CInstRubyEdit* script =
        AddScript({{kCtFloat, ""}}, {},
                  "class Busy\n def to_s\n  loop { }\n end\nend\n"
                  "def init\n setTimeout(100)\nend\n"
                  "def go\n $t = Thread.current\n watch('w', Busy.new)\n $after = true\n"
                  " loop { sleep 0.001 }\nend");
    EvaluateScript("$after = $t = nil");
    script->RunMethod("go", {});
    EXPECT_TRUE(script->IsInErrorState());
    EXPECT_EQ(EvaluateScript("[$t.join(60).nil?, $after].inspect"), "[false, nil]");
    EvaluateScript("$t = nil");
}

TEST_F(ScriptComponentTest, TimeoutAndCaptionAnswerWhatTheComponentHolds)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {}, "");
    script->SetLabel("Gain \xE9");
    EXPECT_EQ(Inspect(script, "caption"), "\"Gain \xE9\"");
    std::string timeouts;
    for (const char* argument : {"250", "-5", "'100'", "0"})
        timeouts += Inspect(script, std::string("setTimeout(") + argument + ")") + " ";
    int preference = GetPreferences().m_rubyTimeout;
    EXPECT_EQ(timeouts,
              "250 " + std::to_string(preference) + " " + std::to_string(preference) + " 0 ");
}

TEST_F(ScriptComponentTest, IsKeyPressedNamesKeysByCodeNameOrCharacter)
{
    struct Case
    {
        const char* text;
        int32_t code;
    };
    for (Case c :
         {Case{"65", 65}, Case{"", 0}, Case{"left ctrl", 17}, Case{"Control", 17},
          Case{"shift", 16}, Case{"Alt", 18}, Case{"space", 32}, Case{"Enter", 13},
          Case{"return", 13}, Case{"up", 38}, Case{"Arrow Down", 40}, Case{"LEFT", 37},
          Case{"arrow right", 39}, Case{"A", 65}, Case{"Q", 81}, Case{"a", 65}, Case{"q", 81}})
        EXPECT_EQ(KeyCodeOfScriptText(c.text), c.code) << c.text;
    // A character typed without Shift names no key, the digit 0 included.
    EXPECT_LE(KeyCodeOfScriptText("0"), 0);
    EXPECT_LE(KeyCodeOfScriptText("-"), 0);

    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {}, "");
    platform::WindowSystem& windows = platform::WindowSystem::Get();
    windows.Reset();
    EXPECT_EQ(Inspect(script, "[isKeyPressed('A'), isKeyPressed(65), isKeyPressed('shift')]"),
              "[false, false, false]");
    windows.InjectKey(65, true);
    windows.InjectKey(16, true);
    // Codes beyond the 255 keys name none.
    EXPECT_EQ(Inspect(script, "[isKeyPressed('A'), isKeyPressed(65), isKeyPressed('a'), "
                              "isKeyPressed('Shift'), isKeyPressed(65 + 256)]"),
              "[true, true, true, true, false]");
    windows.Reset();
}

TEST_F(ScriptComponentTest, WatchesAndPopupRequestsFollowTheirArgumentForms)
{
    CInstRubyEdit* script = AddScript({{kCtView, "view"}}, {}, "");
    const std::pair<const char*, const char*> cases[] = {
        {"watch(true)", "nil"},
        {"watch('flag', true)", "nil"},
        {"watch('level', false)", "nil"},
        {"watch('count', 3)", "nil"},
        {"createEdit(0, 1, [0, 0, 10, 2], 'text')", "true"},
        {"createEdit('view', 1, [0, 0, 10])", "false"},
        {"createEdit('nowhere', 1, [0, 0, 10, 2])", "false"},
        {"createDropList(nil, 2, [1, 1], 'a,b', 0, 'Scroll', [1])", "true"},
        {"createDropList(0, 2, [1], 'a,b')", "false"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(Inspect(script, code), expected) << code;
    EXPECT_EQ(Inspect(script, "watch"), "nil");
    std::map<std::string, std::string> expected = {
        {"Quick Watch", "nil"}, {"flag", "True"}, {"level", "false"}, {"count", "3"}};
    EXPECT_EQ(script->GetWatches(), expected);
    // The popups open on the GUI pass (without a view behind the input nothing shows).
    Advance(0.01);
    // A watch asks for its status pane to be painted again.
    ASSERT_EQ(synth.m_scheduler->GetGuiQueueSize(), 0u);
    EXPECT_EQ(RunAs(script, "watch('count', 4)"), "nil");
    EXPECT_EQ(synth.m_scheduler->GetGuiQueueSize(), 1u);
}

// Errors ---------------------------------------------------------------------------------------

TEST_F(ScriptComponentTest, ScriptErrorsGiveOneLineWithTheUsersLineAndMethod)
{
    struct Case
    {
        const char* code;
        const char* method;
        const char* expected;
    } cases[] = {
        {"x = 1\ny = 2\n\n\nraise 'broken'", nullptr, "Line 5: broken"},
        {"def draw(i, v)\n  nothing_here\nend", "draw",
         "Line 2: undefined local variable or method `nothing_here' (in method 'draw')"},
        {"def event(i)\n  1 +\nend\ndef", nullptr, "Line 3: syntax error, unexpected `end'"},
        {"def init\n [].fetch(3)\nend", nullptr,
         "Line 2: index 3 outside of array bounds: 0...0 (in method 'init')"},
    };
    for (const Case& c : cases)
    {
        CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {}, c.code);
        if (c.method)
            script->RunMethod(c.method, {CScriptArg(), CScriptArg()});
        std::string text = script->GetErrorText();
        EXPECT_EQ(text.substr(0, std::string(c.expected).size()), c.expected) << c.code;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_FALSE(script->IsInErrorState());
    }
}

TEST_F(ScriptComponentTest, AnErrorOutsideTheUsersCodeStillRefreshesTheStatusPane)
{
    // Raised inside a library file: the report has no line of the user's code.
    CInstRubyEdit* script =
        AddScript({{kCtFloat, ""}}, {}, "require 'json'\ndef bad\n JSON.parse('{')\nend");
    Advance(0.01);
    ASSERT_EQ(synth.m_scheduler->GetGuiQueueSize(), 0u);
    script->RunMethod("bad", {});
    EXPECT_NE(script->GetErrorText(), "");
    EXPECT_EQ(script->GetErrorLine(), -1);
    EXPECT_EQ(synth.m_scheduler->GetGuiQueueSize(), 1u);
}

TEST_F(ScriptComponentTest, TheFirstErrorStaysUntilItsEventRunsAgainAndLongTextsAreCut)
{
    CInstRubyEdit* script =
        AddScript({{kCtFloat, ""}}, {},
                  "def first\n raise 'one'\nend\ndef second\n raise 'two'\nend\n"
                  "def long\n raise 'x' * 25000\nend\ndef fine\nend");
    script->RunMethod("first", {});
    script->RunMethod("second", {});
    EXPECT_EQ(script->GetErrorText(), "Line 2: one (in method 'first')");
    EXPECT_EQ(script->GetErrorLine(), 1);
    script->RunMethod("first", {});
    EXPECT_EQ(script->GetErrorText(), "Line 2: one (in method 'first')");
    script->RunMethod("fine", {});
    EXPECT_EQ(script->GetErrorText(), "Line 2: one (in method 'first')");
    // Its own event clears the text first.
    script->ClearTexts();
    script->RunMethod("long", {});
    std::string text = script->GetErrorText();
    EXPECT_EQ(text.size(), CInstRubyEdit::kMaxTextLength + 5);
    EXPECT_EQ(text.substr(text.size() - 5), "\r\n...");
    script->SetCode("def long\nend");
    script->Restart();
    EXPECT_EQ(script->GetErrorText(), "");
}

TEST_F(ScriptComponentTest, ACodeThatFailsToCompileKeepsRunningTheGoodOne)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {}, "@in + 1");
    RecordingInst* source = AddRecorder(0, 1, kCtFloat);
    Link(source, 0, script, 0);
    script->SetCode("@in +* 2");
    script->RunInitCode(false);
    EXPECT_EQ(script->GetErrorText().substr(0, 8), "Line 1: ");
    source->floatValue = 4.0f;
    script->L2R_TriggerId(synth.m_passId + 1, 0);
    EXPECT_EQ(script->GetOutputText(), "5.0");
}

TEST_F(ScriptComponentTest, AnEndlessLoopIsCutOffInRunModeZeroAndSwitchingOnRestarts)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {},
                                      "def init\n @inits = (@inits || 0) + 1\nend\n"
                                      "def ready\n @readies = (@readies || 0) + 1\nend\n"
                                      "def spin\n loop { }\nend");
    script->SetTimeout(200);
    Clock::time_point start = Clock::now();
    script->RunMethod("spin", {});
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(script->IsInErrorState());
    // Cut off at the time-out in milliseconds, however late a loaded machine wakes the watch:
    // long before the 200 seconds the number would be in seconds.
    EXPECT_GE(seconds, 0.2);
    EXPECT_LT(seconds, 60.0);
    EXPECT_FALSE(script->GetErrorText().empty());
    EXPECT_EQ(script->GetOutputText(), "");
    // Switched off, calls are refused.
    EXPECT_EQ(script->RunMethod("ready", {}).GetType(), CScriptArg::kNone);
    script->SetErrorState(false, false);
    EXPECT_FALSE(script->IsInErrorState());
    EXPECT_EQ(Inspect(script, "[@inits, @readies]"), "[2, 2]");
}

TEST_F(ScriptComponentTest, RunModeTwoNeverCutsACallOff)
{
    SetRunMode(2);
    CInstRubyEdit* script = AddScript(
        {{kCtFloat, ""}}, {},
        "def slow\n finish = Process.clock_gettime(Process::CLOCK_MONOTONIC) + 0.4\n"
        " loop { break if Process.clock_gettime(Process::CLOCK_MONOTONIC) > finish }\n 42\nend");
    script->SetTimeout(50);
    EXPECT_EQ(script->RunMethod("slow", {}).GetInt(), 42);
    EXPECT_FALSE(script->IsInErrorState());
}

TEST_F(ScriptComponentTest, AForgedCallKeyRaisesArgumentError)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {}, "");
    EXPECT_EQ(Inspect(script, "begin; send(:sorvRunMethod, 123456); rescue ArgumentError; "
                              ":refused; end"),
              ":refused");
}

// Typed reads ----------------------------------------------------------------------------------

TEST_F(ScriptComponentTest, TypedReadsAnswerByTheOutputsScriptValue)
{
    CInstRubyEdit* script =
        AddScript({{kCtFloat, ""}},
                  {{kCtFloat, ""},
                   {kCtArea, ""},
                   {kCtBitmap, ""},
                   {kCtFloatArray, ""},
                   {kCtColour, ""},
                   {kCtPaintTool, ""}},
                  "@outs.replace(['12.5', [1, 2.5, 'x'], 'no bitmap', [1, 2, 3], 'red', 'blue'])");
    EXPECT_FLOAT_EQ(script->R2L_GetFloat(0, 0), 12.5f);
    EXPECT_EQ(script->R2L_GetInt(0, 0), 12);
    EXPECT_EQ(script->R2L_GetString(0, 0), "12.5");
    // Only numbers, true and false read as true.
    EXPECT_FALSE(script->R2L_GetBoolean(0, 0));
    platform::RectF* area = script->R2L_GetArea(0, 1);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(*area, platform::RectF(1.0f, 2.5f, 0.0f, 0.0f));
    EXPECT_EQ(script->R2L_GetBitmap(0, 2), nullptr);
    // A String is no Color object; a paint tool takes any colour value.
    EXPECT_EQ(script->R2L_GetColor(0, 4), nullptr);
    CPaintTool* paint = script->R2L_GetPaintTool(0, 5);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->GetKind(), CPaintTool::kSolidBrush);
    // A request of another type than the output's answers the empty value.
    EXPECT_EQ(script->R2L_GetFloatArray(0, 1), nullptr);
    // Past the end of @outs: empty, even though the output exists.
    EXPECT_EQ(Inspect(script, "@outs.pop(4).size"), "4");
    EXPECT_EQ(script->R2L_GetFloat(0, 3), 0.0f);
    EXPECT_EQ(script->R2L_GetString(0, 5), "");
}

// Pointer answers have nothing to point to past the end of @outs: no empty array, area or
// paint made for the occasion (a union of areas would reach the origin through one).
TEST_F(ScriptComponentTest, PointerReadsPastTheEndOfOutsAnswerNull)
{
    struct Read
    {
        int type;
        std::function<const void*(CInstRubyEdit*, int)> read;
    };
    const Read reads[] = {
        {kCtFloatArray, [](CInstRubyEdit* s, int i) { return s->R2L_GetFloatArray(0, i); }},
        {kCtIntArray, [](CInstRubyEdit* s, int i) { return s->R2L_GetIntArray(0, i); }},
        {kCtStringArray, [](CInstRubyEdit* s, int i) { return s->R2L_GetStringArray(0, i); }},
        {kCtPointArray, [](CInstRubyEdit* s, int i) { return s->R2L_GetPointArray(0, i); }},
        {kCtArea, [](CInstRubyEdit* s, int i) { return s->R2L_GetArea(0, i); }},
        {kCtPaintTool, [](CInstRubyEdit* s, int i) { return s->R2L_GetPaintTool(0, i); }},
        {kCtColour, [](CInstRubyEdit* s, int i) { return s->R2L_GetColor(0, i); }},
    };
    // Each kind twice: the first output holds a value, the second lies past the end.
    std::vector<ConnectorSpec> outputs;
    for (const Read& r : reads)
    {
        outputs.push_back({r.type, ""});
        outputs.push_back({r.type, ""});
    }
    CInstRubyEdit* script =
        AddScript({{kCtFloat, ""}}, outputs, "def clearOuts\n @outs.clear\nend");
    for (size_t i = 0; i < std::size(reads); ++i)
    {
        const int held = static_cast<int>(2 * i);
        const std::string value = reads[i].type == kCtArea     ? "[1, 2, 3, 4]"
                                  : reads[i].type == kCtColour ? "Color.new(1, 2, 3)"
                                                               : "[[1, 2]]";
        EXPECT_EQ(Inspect(script, "@outs.replace([nil] * " + std::to_string(held) + " + [" + value +
                                      "]).size"),
                  std::to_string(held + 1));
        EXPECT_NE(reads[i].read(script, held), nullptr) << reads[i].type;
        EXPECT_EQ(reads[i].read(script, held + 1), nullptr) << reads[i].type;
    }
    // A script call that empties @outs: nothing at any index any more.
    script->RunMethod("clearOuts", {});
    EXPECT_EQ(Inspect(script, "@outs.size"), "0");
    for (size_t i = 0; i < std::size(reads); ++i)
        EXPECT_EQ(reads[i].read(script, static_cast<int>(2 * i)), nullptr) << reads[i].type;
}

// A Colour output answers the script's own Color, so a change the script makes to it after
// sending it is what downstream reads.
TEST_F(ScriptComponentTest, AColourOutputIsTheNativeColourOfTheScriptsColor)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {{kCtColour, ""}},
                                      "@c = Color.new(255, 10, 20, 30)\n"
                                      "def event(i)\n output(0, @c)\nend\n"
                                      "def fade\n @c.setARGB(128, 1, 2, 3)\nend");
    RecordingInst* sink = AddRecorder(1, 0, kCtColour);
    Link(script, 0, sink, 0);
    script->L2R_TriggerId(synth.m_passId + 1, 0);
    ASSERT_FALSE(sink->triggers.empty());
    platform::Color* colour = script->R2L_GetColor(0, 0);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetValue(), 0xFF0A141Eu);
    script->RunMethod("fade", {});
    EXPECT_EQ(colour->GetValue(), 0x80010203u);
    EXPECT_EQ(script->R2L_GetColor(0, 0), colour);
}

TEST_F(ScriptComponentTest, APaintOutputOfNilOrOfAPenWithoutItsPenPaintsNothing)
{
    struct Case
    {
        const char* code;
        CPaintTool::Kind kind;
    };
    const Case cases[] = {
        {"@outs.replace([nil])", CPaintTool::kNone},
        {"@outs.replace([Pen.new(:red, 2)])", CPaintTool::kPen},
        {"@outs.replace(['blue'])", CPaintTool::kSolidBrush},
        // The script's type error ends the read: no paint.
        {"saved = Object.send(:remove_const, :Pen); Object.const_set(:Pen, Class.new); "
         "fake = Pen.new; Object.send(:remove_const, :Pen); Object.const_set(:Pen, saved); "
         "@outs.replace([fake])",
         CPaintTool::kNone},
    };
    for (const Case& c : cases)
    {
        CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {{kCtPaintTool, ""}}, c.code);
        CPaintTool* paint = script->R2L_GetPaintTool(0, 0);
        ASSERT_NE(paint, nullptr) << c.code;
        EXPECT_EQ(paint->GetKind(), c.kind) << c.code;
    }
}

TEST_F(ScriptComponentTest, ArrayReadsAreBuiltOncePerChangeOfTheOutputs)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {{kCtFloatArray, ""}, {kCtFloat, ""}},
                                      "@outs[0] = [1, 2.5]\ndef change\n output(1, 3)\nend");
    CInst::FloatArray* first = script->R2L_GetFloatArray(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, (CInst::FloatArray{1.0f, 2.5f}));
    EXPECT_EQ(script->R2L_GetFloatArray(0, 0), first);
    script->RunMethod("change", {});
    CInst::FloatArray* second = script->R2L_GetFloatArray(0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, (CInst::FloatArray{1.0f, 2.5f}));
    EXPECT_EQ(script->R2L_GetFloatArray(0, 0), second);
}

// Two threads that are not the audio thread (the host's user-interface thread and our GUI
// thread) read an array output: a read of the one after a change of the outputs leaves the
// answer the other still uses as it was.
TEST_F(ScriptComponentTest, AnArrayAnswerStaysWhileAnotherThreadReadsTheChangedOutput)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {{kCtFloatArray, ""}, {kCtFloat, ""}},
                                      "@outs[0] = [1, 2.5]\ndef change\n output(1, 3)\nend");
    std::promise<void> answered, changed;
    CInst::FloatArray kept;
    std::thread host(
        [&]
        {
            CInst::FloatArray* answer = script->R2L_GetFloatArray(0, 0);
            answered.set_value();
            changed.get_future().wait();
            if (answer != nullptr)
                kept = *answer;
        });
    answered.get_future().wait();
    script->RunMethod("change", {});
    CInst::FloatArray* answer = script->R2L_GetFloatArray(0, 0);
    changed.set_value();
    host.join();
    EXPECT_EQ(kept, (CInst::FloatArray{1.0f, 2.5f}));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(*answer, (CInst::FloatArray{1.0f, 2.5f}));
}

// A component that reads two inputs linked to one array output in one pass keeps the first
// answer while the second, after a change of the outputs, is built.
TEST_F(ScriptComponentTest, AnArrayAnswerStaysForItsPassWhenTheSameThreadReadsTheOutputAgain)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {{kCtFloatArray, ""}, {kCtFloat, ""}},
                                      "@outs[0] = [1, 2.5]\ndef change\n output(1, 3)\nend");
    CInst::FloatArray* first = script->R2L_GetFloatArray(7, 0);
    ASSERT_NE(first, nullptr);
    script->RunMethod("change", {});
    CInst::FloatArray* second = script->R2L_GetFloatArray(7, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(*first, (CInst::FloatArray{1.0f, 2.5f}));
    EXPECT_EQ(*second, (CInst::FloatArray{1.0f, 2.5f}));
}

// Holds the interpreter with an event of the component until the test lets it go.
class HeldInterpreter
{
public:
    explicit HeldInterpreter(CInstRubyEdit* script, std::function<void()> atRelease = {})
        : m_holder(
              [this, script, atRelease]
              {
                  RunOnInterpreter(
                      [this, atRelease]
                      {
                          std::unique_lock lock(m_mutex);
                          m_held = true;
                          m_changed.notify_all();
                          m_changed.wait_for(lock, std::chrono::seconds(60),
                                             [this] { return m_released; });
                          if (atRelease)
                              atRelease();
                      },
                      script);
              })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_held; });
    }
    ~HeldInterpreter() { Release(); }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        }
        if (m_holder.joinable())
            m_holder.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    std::thread m_holder;
};

// Lets the interpreter go once another thread waits for it.
void ReleaseWhenACallerWaits(HeldInterpreter& held)
{
    Clock::time_point start = Clock::now();
    while (CRubyInterpreter::Instance().CountWaitingCallers() == 0 &&
           Clock::now() - start < std::chrono::seconds(60))
        std::this_thread::yield();
    held.Release();
}

TEST_F(ScriptComponentTest, AReadWhileAnotherThreadRunsTheScriptWaitsForItAndKeepsItOn)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {{kCtFloat, ""}, {kCtFloatArray, ""}},
                                      "@outs.replace([7.5, [1]])");
    {
        HeldInterpreter held(
            script,
            [script] { InstanceEvalScriptText(script->GetScriptObject(), "@outs[0] = 9.5"); });
        std::thread releaser([&] { ReleaseWhenACallerWaits(held); });
        EXPECT_EQ(script->R2L_GetFloat(0, 0), 9.5f);
        releaser.join();
    }
    {
        HeldInterpreter held(script);
        std::thread releaser([&] { ReleaseWhenACallerWaits(held); });
        CInst::FloatArray* array = script->R2L_GetFloatArray(0, 1);
        releaser.join();
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(*array, (CInst::FloatArray{1.0f}));
    }
    EXPECT_FALSE(script->IsInErrorState());
}

// A read on the audio thread answers the output's current value, of every kind, as a read of
// any other thread does: it waits for the interpreter. An Integer beyond 32 bits answers 0 and
// the outputs behind it are still read; the audio thread's array answers are its own.
TEST_F(ScriptComponentTest, AudioThreadReadsAnswerTheCurrentValueOfEveryKind)
{
    CInstRubyEdit* script =
        AddScript({{kCtFloat, ""}},
                  {{kCtInt, ""},
                   {kCtFloat, ""},
                   {kCtString, ""},
                   {kCtFloatArray, ""},
                   {kCtArea, ""},
                   {kCtPaintTool, ""},
                   {kCtColour, ""},
                   {kCtFont, ""},
                   {kCtStringFormat, ""}},
                  "@outs.replace([2**40, 7.5, 'text', [1, 2], [1, 2.5, 'x'], Pen.new(:red, 2), "
                  "Color.new(1, 2, 3), Font.new('Arial', 10.5, 0), StringFormat.new])");
    CInst::FloatArray* guiArray = script->R2L_GetFloatArray(0, 3);
    ASSERT_NE(guiArray, nullptr);
    struct Answers
    {
        int32_t big = -1;
        float number = 0.0f;
        std::string text;
        CInst::FloatArray* array = nullptr;
        platform::RectF* area = nullptr;
        CPaintTool* paint = nullptr;
        platform::Color* colour = nullptr;
        platform::Font* font = nullptr;
        platform::StringFormat* format = nullptr;
        float changed = 0.0f;
    } answers;
    auto readAll = [&]
    {
        platform::AudioThreadScope processing;
        answers.big = script->R2L_GetInt(0, 0);
        answers.number = script->R2L_GetFloat(0, 1);
        answers.text = script->R2L_GetString(0, 2);
        answers.array = script->R2L_GetFloatArray(0, 3);
        answers.area = script->R2L_GetArea(0, 4);
        answers.paint = script->R2L_GetPaintTool(0, 5);
        answers.colour = script->R2L_GetColor(0, 6);
        answers.font = script->R2L_GetFont(0, 1.0f, 7);
        answers.format = script->R2L_GetStringFormat(0, 8);
    };
    std::thread(readAll).join();
    EXPECT_EQ(answers.big, 0);
    EXPECT_EQ(answers.number, 7.5f);
    EXPECT_EQ(answers.text, "text");
    ASSERT_NE(answers.array, nullptr);
    EXPECT_EQ(*answers.array, (CInst::FloatArray{1.0f, 2.0f}));
    EXPECT_NE(answers.array, guiArray);
    ASSERT_NE(answers.area, nullptr);
    EXPECT_EQ(*answers.area, platform::RectF(1.0f, 2.5f, 0.0f, 0.0f));
    ASSERT_NE(answers.paint, nullptr);
    EXPECT_EQ(answers.paint->GetKind(), CPaintTool::kPen);
    ASSERT_NE(answers.colour, nullptr);
    EXPECT_EQ(answers.colour->GetValue(), 0xFF010203u);
    ASSERT_NE(answers.font, nullptr);
    EXPECT_EQ(answers.font->GetSize(), 10.5f);
    EXPECT_NE(answers.format, nullptr);
    // A value set by a later call is what the next read there answers.
    RunAs(script, "@outs[1] = 9.5");
    std::thread(
        [&]
        {
            platform::AudioThreadScope processing;
            answers.changed = script->R2L_GetFloat(0, 1);
        })
        .join();
    EXPECT_EQ(answers.changed, 9.5f);
    EXPECT_FALSE(script->IsInErrorState());
}

// A colour or font answer is the native object of the script object in @outs: that object stays
// alive for the reading thread until it reads the output again in a later pass, though the
// script replaces it (as its own thread may at any time) and collects.
TEST_F(ScriptComponentTest, ANativeAnswerOutlivesTheReplacementOfItsScriptObject)
{
    CInstRubyEdit* script =
        AddScript({{kCtFloat, ""}}, {{kCtColour, ""}, {kCtFont, ""}},
                  "@outs.replace([Color.new(1, 2, 3), Font.new('Arial', 10.5, 0)])");
    platform::Color* colour = script->R2L_GetColor(1, 0);
    platform::Font* font = script->R2L_GetFont(1, 1.0f, 1);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(font, nullptr);
    RunAs(script, "@outs.replace([Color.new(9, 9, 9), Font.new('Arial', 20, 0)])\n"
                  "3.times { GC.start }");
    EvaluateScript("3.times { GC.start }");
    EXPECT_EQ(colour->GetValue(), 0xFF010203u);
    EXPECT_EQ(font->GetSize(), 10.5f);
    // The reader's next pass answers the new objects.
    colour = script->R2L_GetColor(2, 0);
    font = script->R2L_GetFont(2, 1.0f, 1);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(colour->GetValue(), 0xFF090909u);
    EXPECT_EQ(font->GetSize(), 20.0f);
}

// A read that does not run caches nothing: the next read builds the answer.
TEST_F(ScriptComponentTest, AReadThatDidNotRunAnswersNullAndCachesNothing)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {{kCtFloatArray, ""}, {kCtArea, ""}},
                                      "@outs.replace([[1, 2], [1, 2.5, 'x']])");
    GetPreferences().m_rubyInterpreterOn = false;
    EXPECT_EQ(script->R2L_GetFloatArray(0, 0), nullptr);
    EXPECT_EQ(script->R2L_GetArea(0, 1), nullptr);
    GetPreferences().m_rubyInterpreterOn = true;
    CInst::FloatArray* array = script->R2L_GetFloatArray(0, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(*array, (CInst::FloatArray{1.0f, 2.0f}));
    platform::RectF* area = script->R2L_GetArea(0, 1);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(*area, platform::RectF(1.0f, 2.5f, 0.0f, 0.0f));
}

// Lifetime -------------------------------------------------------------------------------------

TEST_F(ScriptComponentTest, AnAttachedComponentsScriptValuesSurviveCollections)
{
    CInstRubyEdit* script = AddScript({{kCtFloat, ""}}, {}, "@kept = 'still here'");
    for (int i = 0; i < 3; ++i)
        RunOnInterpreter([]
                         { EvalScriptText("GC.start; GC.compact rescue nil; 1000.times { [] }"); });
    EXPECT_EQ(Inspect(script, "[self.class, @kept, @ins.class]"),
              "[RubyEdit, \"still here\", Array]");
}

// A module object that a script keeps stands for its module only while the component sits in
// it: once the module is deleted, its caption raises as that of an object made with new does.
TEST_F(ScriptComponentTest, AKeptModuleObjectOfADeletedModuleHasNoModule)
{
    auto* module = new CInstCustom(1, root, {0, 0}, nullptr);
    root->m_content->AddComponent(module);
    module->SetLabel("Outer");
    AddScript({{kCtFloat, ""}}, {}, "$kept_module = parent", module);
    EXPECT_EQ(EvaluateScript("$kept_module.caption"), "Outer");
    root->m_content->RemoveComponent(module);
    delete module;
    EXPECT_EQ(EvaluateScript("($kept_module.caption rescue $!.class).to_s"), "TypeError");
    EXPECT_EQ(EvaluateScript("$kept_module.instance_variables.inspect"), "[]");
}

// What a script keeps of a removed component answers safely, after collections too: a connector
// compares and calculates as its index and name (it holds nothing of the component), the
// component's object sends and reads nothing, its module object raises.
TEST_F(ScriptComponentTest, ObjectsKeptPastTheirComponentsRemovalAnswerSafely)
{
    auto* module = new CInstCustom(1, root, {0, 0}, nullptr);
    root->m_content->AddComponent(module);
    CInstRubyEdit* script = AddScript({{kCtFloat, "gain"}}, {{kCtFloat, "out"}},
                                      "def event(i, v)\n $kept = [i, self, parent]\nend", module);
    CScriptArg connector;
    connector.SetConnector(0, "gain");
    script->RunMethod("event", {connector, CScriptArg::OfFloat(1.0f)});
    root->m_content->RemoveComponent(module);
    delete module;
    const std::string asks =
        "c, me, m = $kept\nGC.start\n[c == 0, c == 'gain', 'gain' == c, c + 1, 2 - c, c < 1, "
        "c.index, c.name, me.output(0, 1), me.getViewSize, me.captureMouse, me.time, "
        "(m.caption rescue $!.class)].inspect";
    EXPECT_EQ(EvaluateScript(asks),
              "[true, true, true, 1, 2, true, 0, \"gain\", nil, nil, nil, nil, TypeError]");
    // Once the component's object was collected, its connector still answers.
    EvaluateScript("$kept = [$kept[0]]\nGC.start");
    EXPECT_EQ(EvaluateScript("[$kept[0] == 0, $kept[0] + 1].inspect"), "[true, 1]");
    EvaluateScript("$kept = nil");
}

// An event whose deletion holds the interpreter thread between calls until it is released.
class HeldDeletion : public CTimedEventBase
{
public:
    HeldDeletion(std::promise<void>& entered, std::shared_future<void> release)
        : m_entered(entered), m_release(std::move(release))
    {
    }
    ~HeldDeletion() override
    {
        m_entered.set_value();
        m_release.wait_for(std::chrono::minutes(1));
    }

private:
    std::promise<void>& m_entered;
    std::shared_future<void> m_release;
};

// Calls the script's method as the editing environment does with no wait, while the interpreter
// thread is held, so that the caller goes on before the call runs; deletes the script's module,
// runs beforeRun and lets the interpreter go on. Answers what read evaluates to once the call ran
// (before, "nil"; "not run" where a call was dropped beside the abandoned one: it is made again).
std::string CallThenDeleteModule(CInstCustom* root, CInstCustom* module, CInstRubyEdit* script,
                                 const std::string& method, const std::function<void()>& beforeRun,
                                 const std::string& read)
{
    std::promise<void> entered;
    std::promise<void> release;
    CRubyInterpreter::Instance().DeleteLater(
        new HeldDeletion(entered, release.get_future().share()));
    EXPECT_EQ(entered.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    GetPreferences().m_rubyTimeout = 0;
    script->RunMethod(method, {});
    root->m_content->RemoveComponent(module);
    delete module;
    beforeRun();
    release.set_value();
    GetPreferences().m_rubyTimeout = 8000;
    std::string answer = "nil";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((answer == "nil" || answer == "not run") && std::chrono::steady_clock::now() < deadline)
        answer = EvaluateScript(read);
    return answer;
}

// In the editing environment with no wait, a call's caller goes on before the call runs. A
// module deleted meanwhile leaves its script component to the interpreter thread, which runs
// the call on the component first; the component's object owns it from then on.
TEST_F(ScriptComponentTest, AComponentWhoseAbandonedCallWaitsOutlivesItsDeletedModule)
{
    auto* module = new CInstCustom(1, root, {0, 0}, nullptr);
    root->m_content->AddComponent(module);
    CInstRubyEdit* script =
        AddScript({{kCtFloat, ""}}, {}, "def poke\n $poked = @ins.size\nend", module);
    EXPECT_EQ(CallThenDeleteModule(
                  root, module, script, "poke", [] {}, "$poked.inspect"),
              "1");
    EXPECT_TRUE(IsLiveScriptComponent(script));
}

// A call whose caller went on before it ran runs after its module was deleted, in the folders
// of the plug-in file its component was made in: the interpreter's thread never reads the parent
// that the deletion clears meanwhile.
TEST_F(ScriptComponentTest, ACallThatRunsAfterItsModuleWasDeletedWorksInTheFoldersOfItsFile)
{
    TempFolder temp;
    std::filesystem::create_directories(temp / "a");
    std::filesystem::create_directories(temp / "a-extracted");
    synth.m_schematicPath = temp / "a/a.so";
    synth.m_extractionFolder = temp / "a-extracted";
    auto* module = new CInstCustom(1, root, {0, 0}, nullptr);
    root->m_content->AddComponent(module);
    CInstRubyEdit* script = AddScript({}, {}, "def where\n $where = Dir.pwd\nend", module);
    // The call runs as in an exported plug-in, where a script works in its file's folders.
    EXPECT_EQ(CallThenDeleteModule(
                  root, module, script, "where", [] { SetRunMode(2); }, "$where.inspect"),
              "\"" + temp / "a-extracted" + "\"");

    // The interpreter goes back to the library's folders for the tests after this one.
    synth.m_schematicPath = GetDllPath();
    synth.m_extractionFolder = CRubyInterpreter::Instance().GetExtractionFolder();
    RunAs(AddScript({}, {}, ""), "$where = nil");
}

TEST_F(ScriptComponentTest, ADeletedComponentLivesUntilItsObjectIsCollected)
{
    CInstCustom* module = new CInstCustom(1, root, {0, 0}, nullptr);
    root->m_content->AddComponent(module);
    CInstRubyEdit* kept = AddScript({{kCtFloat, ""}}, {}, "$kept = self", module);
    CInstRubyEdit* dropped = AddScript({{kCtFloat, ""}}, {}, "", module);
    module->m_content->Clear();
    EXPECT_TRUE(IsLiveScriptComponent(kept));
    EXPECT_TRUE(IsLiveScriptComponent(dropped));
    EXPECT_TRUE(kept->IsDetachedForCollection());
    auto collect = [] { RunOnInterpreter([] { EvalScriptText("GC.start"); }); };
    for (int i = 0; i < 5 && IsLiveScriptComponent(dropped); ++i)
        collect();
    EXPECT_FALSE(IsLiveScriptComponent(dropped));
    EXPECT_TRUE(IsLiveScriptComponent(kept));
    // Script code that holds the object can still call it.
    EXPECT_EQ(EvaluateScript("$kept.caption"), "");
    EvaluateScript("$kept = nil");
    for (int i = 0; i < 5 && IsLiveScriptComponent(kept); ++i)
        collect();
    EXPECT_FALSE(IsLiveScriptComponent(kept));
}

} // namespace
