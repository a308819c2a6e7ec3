#pragma once
// A small schematic built by code: an engine, a root module that owns the components and
// links, and a test component whose inputs and outputs are made on demand and which records
// what reaches it.

#include "editor/schematic/MouseEventInfo.h"
#include "engine/GraphSeam.h"
#include "engine/Synth.h"
#include "engine/TimedEventScheduler.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "registry/ConnectorTypes.h"
#include "streams/AudioOutputProcessing.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RecordingInst : public CInst
{
public:
    RecordingInst(CInstCustom* parent, int inputs, int outputs, int type = kCtFloat)
        : CInst(0, parent, {0, 0})
    {
        for (int i = 0; i < inputs; ++i)
        {
            m_inputs.push_back(new CConnectorIn(this, i, -1, static_cast<int16_t>(2 * i + 1)));
            m_inputs.back()->SetType(type);
        }
        for (int i = 0; i < outputs; ++i)
        {
            m_outputs.push_back(new CConnectorOut(this, i, 5, static_cast<int16_t>(2 * i + 1)));
            m_outputs.back()->SetType(type);
        }
    }

    void L2R_TriggerId(int32_t passId, int index) override
    {
        triggers.push_back({passId, index});
        if (onTrigger)
            onTrigger(passId, index);
    }
    void L2R_Mouse(int32_t, CMouseEventInfo& event, int) override
    {
        mouseOrder.push_back(name);
        if (takesMouse)
            event.m_handled = true;
        ++mouseEvents;
    }
    float R2L_GetFloat(int32_t, int) override { return floatValue; }
    int32_t R2L_GetInt(int32_t, int) override { return intValue; }
    bool R2L_GetBoolean(int32_t, int) override { return boolValue; }
    std::string R2L_GetString(int32_t passId, int index) override
    {
        requestOrder.push_back(name);
        if (onString)
            return onString(passId, index);
        return stringValue;
    }
    platform::PointF R2L_GetPoint(int32_t, int) override { return pointValue; }
    FloatArray* R2L_GetFloatArray(int32_t passId, int index) override
    {
        if (onFloatArray)
            return onFloatArray(passId, index);
        return floatArrayNull ? nullptr : &floatArray;
    }
    IntArray* R2L_GetIntArray(int32_t, int) override { return &intArray; }
    StringArray* R2L_GetStringArray(int32_t, int) override { return &stringArray; }
    PointArray* R2L_GetPointArray(int32_t, int) override { return &pointArray; }
    int32_t R2L_GetOffset(int32_t, int) override { return offset; }
    void L2R_MidiEvent(int32_t passId, const CMidiMessage&, int index) override
    {
        midiEvents.push_back({passId, index});
    }
    bool IsMidiDeferred() override { return midiDeferred; }

    struct Delivery
    {
        int32_t passId;
        int index;
    };
    std::string name;
    std::vector<Delivery> triggers;
    std::vector<Delivery> midiEvents;
    std::function<void(int32_t, int)> onTrigger;
    std::function<std::string(int32_t, int)> onString;
    std::function<FloatArray*(int32_t, int)> onFloatArray;
    std::vector<std::string>* mouseLog = nullptr;
    std::vector<std::string> mouseOrder;
    std::vector<std::string> requestOrder;
    bool takesMouse = false;
    int mouseEvents = 0;
    float floatValue = 0;
    int32_t intValue = 0;
    bool boolValue = false;
    std::string stringValue;
    platform::PointF pointValue;
    FloatArray floatArray;
    bool floatArrayNull = false;
    IntArray intArray;
    StringArray stringArray;
    PointArray pointArray;
    int32_t offset = 0;
    bool midiDeferred = false;
};

// A component shown in its module's property panel (while inPanel holds) whose property item
// hosts a control module, which the item owns.
class PanelItemInst : public CInst
{
public:
    PanelItemInst(CInstCustom* parent, CInstCustom* control) : CInst(0, parent, {0, 0}), item(this)
    {
        item.m_module = control;
    }
    bool IsInPropertyPanel() override { return inPanel; }
    CEmbeddedModule* GetPropertyItem() override { return &item; }

    CEmbeddedModule item;
    bool inPanel = true;
};

// An engine with a root module that owns everything made through it.
struct TestSchematic
{
    TestSchematic() : root(new CInstCustom(1, nullptr, {0, 0}, &synth)) {}
    // The engine reads the clock (which must outlive it) and is driven by the timer.
    TestSchematic(platform::IClock& clock, std::unique_ptr<platform::IPeriodicTimer> timer)
        : synth(clock, std::move(timer)), root(new CInstCustom(1, nullptr, {0, 0}, &synth))
    {
    }
    // As a host resumes the engine before it renders: the scheduler's idle timer then keeps off
    // the audio mutex, so that every block renders.
    void Resume() { synth.m_scheduler->SetPlaying(true); }
    // As the plug-in does on closing: tickers and timers stop before the components go.
    ~TestSchematic()
    {
        synth.NotifyAboutToClose();
        delete root;
    }

    RecordingInst* Add(int inputs, int outputs, int type = kCtFloat, CInstCustom* module = nullptr)
    {
        CInstCustom* parent = module != nullptr ? module : root;
        auto* component = new RecordingInst(parent, inputs, outputs, type);
        parent->m_content->AddComponent(component);
        return component;
    }

    CInstCustom* AddModule(CInstCustom* parent = nullptr)
    {
        CInstCustom* owner = parent != nullptr ? parent : root;
        auto* module = new CInstCustom(1, owner, {0, 0}, nullptr);
        owner->m_content->AddComponent(module);
        return module;
    }

    // A new link from output o of one component to input i of another, in the module that
    // holds them.
    CLink* Link(CInst* from, int o, CInst* to, int i)
    {
        CInstCustom* module = from->m_parent;
        auto* link = new CLink(module);
        link->SetOutConnector(from->m_outputs[o]);
        link->SetInConnector(to->m_inputs[i]);
        module->m_content->AddLink(link);
        return link;
    }

    CSynth synth;
    CInstCustom* root;
};

// Makes a sound process the engine's main one for the life of the object: the engine asks the
// processing of its host output, which a test seam answers.
class ScopedMainSoundProcess : public IEngineGraphSeam, public IAudioOutputProcessing
{
public:
    ScopedMainSoundProcess(CSynth& synth, CMonoSoundProcess* process)
        : m_synth(synth), m_process(process), m_previousSeam(SetEngineGraphSeam(this)),
          m_previousOutput(synth.m_vstAudioOutput)
    {
        // Only compared with null and handed back to the seam below.
        m_synth.m_vstAudioOutput = reinterpret_cast<CInstStreamVstOutput*>(this);
    }
    ~ScopedMainSoundProcess() override
    {
        m_synth.m_vstAudioOutput = m_previousOutput;
        SetEngineGraphSeam(m_previousSeam);
    }
    IAudioOutputProcessing* GetOutputProcessing(CInstStreamVstOutput*) override { return this; }
    CInst* GetInst() override { return nullptr; }
    CMonoSoundProcess* GetSoundProcess() override { return m_process; }
    void WriteFrame(int32_t, int32_t) override {}

private:
    CSynth& m_synth;
    CMonoSoundProcess* m_process;
    IEngineGraphSeam* m_previousSeam;
    CInstStreamVstOutput* m_previousOutput;
};
