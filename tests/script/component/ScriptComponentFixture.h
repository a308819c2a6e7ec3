#pragma once
// A schematic with an engine on a manual clock, script components made through the factory
// with the connectors a test names, components that record what reaches them, and the
// script-side views of a component (its @ins, its evaluated expressions).

#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/GraphFixture.h"
#include "platform/ProcessState.h"
#include "platform/sys/Timer.h"
#include "registry/FactoryTable.h"
#include "script/ScriptConversion.h"
#include "script/ScriptTestSupport.h"
#include "script/component/InstRubyEdit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A connector to make: its data type and its name (empty for none).
struct ConnectorSpec
{
    int type;
    std::string name;
};

class NullRenderer : public IBlockRenderer
{
public:
    void RenderSample(int32_t) override {}
    void RenderTail(int32_t, int32_t) override {}
};

class ScriptComponentTest : public testing::Test
{
protected:
    static constexpr float kRate = 48000.0f;

    ScriptComponentTest()
        : synth(clock, std::make_unique<platform::ManualTimer>()),
          root(new CInstCustom(1, nullptr, {0, 0}, &synth))
    {
        StartScriptInterpreter();
        synth.SetSampleRate(kRate, false);
    }
    ~ScriptComponentTest() override
    {
        delete root;
        ResetPreferences();
        SetRunMode(0);
    }

    // A script component in the root module with exactly these connectors and code, applied
    // with init and ready.
    CInstRubyEdit* AddScript(const std::vector<ConnectorSpec>& inputs,
                             const std::vector<ConnectorSpec>& outputs, const std::string& code,
                             CInstCustom* module = nullptr)
    {
        CInstCustom* parent = module ? module : root;
        auto* script = dynamic_cast<CInstRubyEdit*>(CreateInstById(1110, parent, {0, 0}));
        EXPECT_NE(script, nullptr);
        parent->m_content->AddComponent(script);
        SetConnectors(script, inputs, outputs);
        script->SetCode(code);
        script->Restart();
        return script;
    }

    // Replaces the connectors the way the connector editor does, telling the component of
    // each removal and insertion (so new elements of @ins and @outs start as nil).
    static void SetConnectors(CInstRubyEdit* script, const std::vector<ConnectorSpec>& inputs,
                              const std::vector<ConnectorSpec>& outputs)
    {
        while (!script->m_inputs.empty())
        {
            int last = static_cast<int>(script->m_inputs.size()) - 1;
            script->OnRemoveInput(last);
            delete script->m_inputs[last];
            script->m_inputs.pop_back();
        }
        while (!script->m_outputs.empty())
        {
            int last = static_cast<int>(script->m_outputs.size()) - 1;
            script->OnRemoveOutput(last);
            delete script->m_outputs[last];
            script->m_outputs.pop_back();
        }
        for (const ConnectorSpec& spec : inputs)
        {
            int i = static_cast<int>(script->m_inputs.size());
            auto* input = new CConnectorIn(script, i, -1, static_cast<int16_t>(2 * i + 1));
            input->SetType(spec.type);
            input->SetName(spec.name);
            script->m_inputs.push_back(input);
            script->OnInsertInput(i);
        }
        for (const ConnectorSpec& spec : outputs)
        {
            int i = static_cast<int>(script->m_outputs.size());
            auto* output = new CConnectorOut(script, i, 22, static_cast<int16_t>(2 * i + 1));
            output->SetType(spec.type);
            output->SetName(spec.name);
            script->m_outputs.push_back(output);
            script->OnInsertOutput(i);
        }
    }

    RecordingInst* AddRecorder(int inputs, int outputs, int type)
    {
        auto* component = new RecordingInst(root, inputs, outputs, type);
        root->m_content->AddComponent(component);
        return component;
    }

    CLink* Link(CInst* from, int o, CInst* to, int i)
    {
        auto* link = new CLink(root);
        link->SetOutConnector(from->m_outputs[o]);
        link->SetInConnector(to->m_inputs[i]);
        root->m_content->AddLink(link);
        return link;
    }

    // Evaluates the expression inside the component's script object.
    static std::string Inspect(CInstRubyEdit* script, const std::string& expression)
    {
        std::string text = "not run";
        RunOnInterpreter(
            [&]
            {
                int state = 0;
                ScriptValue result = InstanceEvalScriptText(script->GetScriptObject(),
                                                            expression + ".inspect", &state);
                text = state != 0 ? "raised " + ScriptToString(EvalScriptText("$!.inspect"))
                                  : ScriptToString(result);
            });
        return text;
    }

    // Evaluates the code as the component's own, while its event runs: the console and the
    // global functions act on it.
    static std::string RunAs(CInstRubyEdit* script, const std::string& code)
    {
        std::string text = "not run";
        RunOnInterpreter(
            [&]
            {
                int state = 0;
                ScriptValue result = InstanceEvalScriptText(script->GetScriptObject(),
                                                            "(" + code + ").inspect", &state);
                text = state != 0 ? "raised " + ScriptToString(EvalScriptText("$!.inspect"))
                                  : ScriptToString(result);
            },
            script);
        return text;
    }

    // Advances the engine's clock, running the audio-time events that fall due, then the GUI
    // events.
    void Advance(double seconds)
    {
        NullRenderer renderer;
        synth.m_scheduler->RenderBlock(static_cast<int32_t>(seconds * kRate), renderer);
        synth.m_scheduler->RunDueGuiEvents();
    }

    platform::ManualClock clock{1000};
    CSynth synth;
    CInstCustom* root;
};

// The fixture's connector setting for tests that make script components elsewhere.
struct ScriptConnectors : ScriptComponentTest
{
    using ScriptComponentTest::SetConnectors;
};
