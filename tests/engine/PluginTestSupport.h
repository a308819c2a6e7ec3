#pragma once
// A plug-in instance made in the test process: a schematic stream written by the test, read
// through a plug-in graph seam that builds the root module from a small description, and a
// host callback that records what the plug-in asks of its host.

#include "engine/CodeBuffer.h"
#include "engine/ComponentGraphPluginSeam.h"
#include "engine/HostPresetManager.h"
#include "engine/Vst2App.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "graph/SchematicHeader.h"
#include "graph/TextBound.h"
#include "platform/Archive.h"
#include "platform/vst/VstAbi.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace plugin_test
{

// Connector type numbers, as given to SetType for the pins of the root and of the MIDI components.
constexpr int32_t kTypeMidi = 4;
constexpr int32_t kTypeMono = 6;
constexpr int32_t kTypeStream = 39;
constexpr int32_t kTypeFloat = 2;
// The 16-bit width is part of the stream: Build writes the constant as it is and ReadComponent
// gets a uint16_t, so a wider type here would shift what follows.
constexpr uint16_t kRootTypeId = 1;

struct PinSpec
{
    int32_t type;
    std::string name;
};

// Describes a schematic for the test seam: the root module's pins, the type ids of the
// components inside it (with the latency a delay-compensation component reports), and the
// two child-index paths.
struct SchematicSpec
{
    CSchematicHeader header;
    std::vector<PinSpec> inputs;
    std::vector<PinSpec> outputs;
    std::vector<int32_t> children;
    // One value for the whole schematic: ReadComponent copies it into each child, whatever the
    // child's type.
    int32_t latency = 0;
    // Both paths come last in the stream, and ReadComponent returns without reading them.
    std::vector<int32_t> presetPath;
    std::vector<int32_t> delayPath;

    SchematicSpec()
    {
        header.m_formatVersion = 170;
        header.m_zoom = 1.0f;
        // Taken when the spec is made, so a test that changes the process-wide size does so before
        // it makes the spec, or sets this field itself.
        header.m_codeBufferSize = GetCodeBufferSize();
        header.m_uniqueId = "VmTs";
        header.m_effectName = "Test Effect";
        header.m_vendor = "Test Vendor";
        header.m_vendorVersion = 1234;
    }

    // The order is header, image pool, root type id, input pins, output pins, children, latency
    // and the two paths. Each call writes into a file of its own, so one spec can be built more
    // than once.
    std::vector<uint8_t> Build() const
    {
        platform::MemFile file;
        platform::Archive ar(file, platform::Archive::kStore);
        WriteSchematicHeader(ar, header);
        ar << int32_t(0); // an empty image pool
        ar << kRootTypeId;
        auto writePins = [&ar](const std::vector<PinSpec>& pins)
        {
            // A pin count takes one byte, so a list holds at most 255 pins; the count of children
            // below has the same limit.
            ar << uint8_t(pins.size());
            for (const PinSpec& pin : pins)
            {
                ar << pin.type;
                ar.WriteString(pin.name);
            }
        };
        writePins(inputs);
        writePins(outputs);
        ar << uint8_t(children.size());
        for (int32_t child : children)
            ar << child;
        ar << latency;
        // A path is a 32-bit length and then its indexes, so an empty path is just a zero.
        for (const std::vector<int32_t>* path : {&presetPath, &delayPath})
        {
            ar << int32_t(path->size());
            for (int32_t index : *path)
                ar << index;
        }
        return file.Detach();
    }
};

// A component inside the test root module with the type id the test gives it.
class FakeComponent : public CInst
{
public:
    // The base class gets type id 0; the id the test chose lives in m_typeId, and it is
    // TestPluginSeam::GetTypeId that reports it.
    FakeComponent(int32_t typeId, CInstCustom* parent)
        : CInst(0, parent, {4.0f, 4.0f}), m_typeId(typeId)
    {
    }
    int32_t m_typeId;
    // Filled in by ReadComponent once all the children exist, and reported by
    // GetDelayCompensationLatency.
    int32_t m_latency = 0;
};

// A preset manager that answers from tables and records what the plug-in asked.
class FakePresetManager : public FakeComponent, public IHostPresetManager
{
public:
    // The type id is fixed, so the seam's GetTypeId reports this component as a preset manager.
    explicit FakePresetManager(CInstCustom* parent) : FakeComponent(kTypeIdPresetManager, parent) {}

    void BuildParameterTable() override { ++built; }
    int32_t GetParameterCount() override { return int32_t(values.size()); }
    float GetParameter(int32_t index) override
    {
        return InRange(index) ? values[size_t(index)] : 0.0f;
    }
    void SetParameter(int32_t index, float value) override
    {
        // The call is counted and onSet runs before the range check and before the value is
        // stored. A callback thus still finds the old value in the table, and an index out of
        // range is recorded although it changes nothing.
        ++setCalls;
        if (onSet)
            onSet(index, value);
        if (InRange(index))
            values[size_t(index)] = value;
    }
    std::string GetParameterName(int32_t index) override
    {
        // Noted before the range check, so a request for a parameter that does not exist leaves an
        // entry too.
        textBounds.push_back(CTextBound::Current());
        return InRange(index) ? names[size_t(index)] : "";
    }
    std::string GetParameterLabel(int32_t index) override
    {
        textBounds.push_back(CTextBound::Current());
        return InRange(index) ? labels[size_t(index)] : "";
    }
    std::string GetParameterDisplay(int32_t index) override
    {
        textBounds.push_back(CTextBound::Current());
        // std::to_string writes six decimals and the first four characters are kept: 0.25 becomes
        // "0.250000" and is shown as "0.25".
        return InRange(index) ? std::to_string(values[size_t(index)]).substr(0, 4) : "";
    }
    int32_t GetParameterType(int32_t index) override
    {
        return InRange(index) ? kinds[size_t(index)] : 0;
    }
    int32_t GetCurrentProgram() override { return current; }
    // The index is taken without a check, and GetProgramName copes with one that has no stored
    // name.
    void SelectProgram(int32_t index, bool trigger, bool redraw) override
    {
        selections.push_back({index, trigger, redraw});
        current = index;
    }
    // A missing or empty name falls back to a number that counts from one, so index 0 gives
    // "Program 1".
    std::string GetProgramName(int32_t index) override
    {
        if (index >= 0 && size_t(index) < programNames.size() &&
            !programNames[size_t(index)].empty())
            return programNames[size_t(index)];
        return "Program " + std::to_string(index + 1);
    }
    std::string GetCurrentProgramName() override { return GetProgramName(current); }
    // Needs current to be zero or more. The table grows just far enough: naming program 2 in an
    // empty table makes three entries, and the first two stay empty and still read as "Program 1"
    // and "Program 2".
    void SetCurrentProgramName(const std::string& name, bool) override
    {
        if (programNames.size() <= size_t(current))
            programNames.resize(size_t(current) + 1);
        programNames[size_t(current)] = name;
    }
    // The caller gets a pointer into chunk itself, not a copy; it holds until chunk is assigned
    // again or this object goes.
    int32_t GetChunk(void** data, bool oneProgram) override
    {
        chunkOneProgram = oneProgram;
        *data = chunk.data();
        return int32_t(chunk.size());
    }
    // Copies the bytes, so the caller may free them afterwards. A size of zero empties the chunk
    // and returns false; the size must not be negative.
    bool SetChunk(const void* data, int32_t size, bool oneProgram) override
    {
        chunkOneProgram = oneProgram;
        const auto* bytes = static_cast<const uint8_t*>(data);
        chunk.assign(bytes, bytes + size);
        return size > 0;
    }
    bool HasBypassPreset() override { return hasBypass; }
    void SetBypass(bool on) override
    {
        // Recorded before the callback runs, so the callback already sees this switch in the list.
        bypass.push_back(on);
        if (onBypass)
            onBypass(on);
    }

    struct Selection
    {
        int32_t index;
        bool trigger;
        bool redraw;
    };

    // The length of this table is the parameter count; names, labels and kinds run parallel to it.
    std::vector<float> values{0.25f, 0.75f};
    std::vector<std::string> names{"Gain", "Switch"};
    // The text bound in force at each request of a parameter's name, label or shown value.
    std::vector<size_t> textBounds;
    std::vector<std::string> labels{"dB", ""};
    std::vector<int32_t> kinds{0, 3};
    std::vector<std::string> programNames;
    int32_t current = 0;
    int32_t built = 0;
    int32_t setCalls = 0;
    std::vector<Selection> selections;
    std::vector<uint8_t> chunk{1, 2, 3};
    // Holds the flag of the latest GetChunk or SetChunk call, whichever of them it was.
    bool chunkOneProgram = false;
    bool hasBypass = false;
    std::vector<bool> bypass;
    std::function<void(int32_t, float)> onSet;
    std::function<void(bool)> onBypass;

private:
    // Looks at values alone, while the getters use the same index on names, labels and kinds. A
    // test that adds a value must therefore add an entry to those three as well.
    bool InRange(int32_t index) const { return index >= 0 && size_t(index) < values.size(); }
};

// Reads the root module of SchematicSpec streams and answers the graph questions from it.
class TestPluginSeam : public ComponentGraphPluginSeam
{
public:
    // Installs itself for the object's lifetime and puts the earlier seam back at the end. Seams
    // that overlap must end in the reverse order, or a seam that is gone would be installed again.
    TestPluginSeam() : m_previous(SetPluginGraphSeam(this)) {}
    ~TestPluginSeam() override { SetPluginGraphSeam(m_previous); }
    // The seam is registered by its address, and a copy's destructor would restore the earlier
    // seam while this one is still in use.
    TestPluginSeam(const TestPluginSeam&) = delete;
    TestPluginSeam& operator=(const TestPluginSeam&) = delete;

    // Starts at the root's type id, so the caller must have read the header and the image pool
    // already. The caller gets the new root; the seam deletes neither it nor the children.
    CInst* ReadComponent(platform::Archive& ar, int32_t, CInstCustom* parent) override
    {
        uint16_t typeId = ar.Get<uint16_t>();
        // Checked before anything is allocated, so the throw leaves nothing behind.
        if (typeId != kRootTypeId)
            throw std::runtime_error("unknown type");
        auto* root = new CInstCustom(kRootTypeId, parent, {10.0f, 20.0f}, nullptr);
        uint8_t count = ar.Get<uint8_t>();
        for (uint8_t i = 0; i < count; ++i)
        {
            // The last argument runs 1, 3, 5 for pins 0, 1, 2; the outputs below follow the same
            // rule.
            auto* input = new CConnectorIn(root, i, 0, int16_t(2 * i + 1));
            input->SetType(ar.Get<int32_t>());
            input->SetName(ar.ReadString());
            root->GetInputs().push_back(input);
        }
        count = ar.Get<uint8_t>();
        for (uint8_t i = 0; i < count; ++i)
        {
            auto* output = new CConnectorOut(root, i, 0, int16_t(2 * i + 1));
            output->SetType(ar.Get<int32_t>());
            output->SetName(ar.ReadString());
            root->GetOutputs().push_back(output);
        }
        count = ar.Get<uint8_t>();
        std::vector<FakeComponent*> children;
        for (uint8_t i = 0; i < count; ++i)
        {
            int32_t type = ar.Get<int32_t>();
            FakeComponent* child = nullptr;
            if (type == kTypeIdPresetManager)
            {
                // With several preset managers in one spec, this pointer ends up at the last of
                // them.
                presetManager = new FakePresetManager(root);
                // Runs before the component joins the module, so the tables are ready before the
                // plug-in can ask for them.
                if (configurePresets)
                    configurePresets(*presetManager);
                child = presetManager;
            }
            else
            {
                child = new FakeComponent(type, root);
            }
            root->m_content->AddComponent(child);
            children.push_back(child);
        }
        // The latency stands after the children in the stream, which is why they are collected
        // first and given it here.
        int32_t latency = ar.Get<int32_t>();
        for (FakeComponent* child : children)
            child->m_latency = latency;
        rootModule = root;
        return root;
    }

    int32_t GetTypeId(CInst* component) override
    {
        // The root module and other real components are not fakes, so their ids come from the base
        // class.
        if (auto* fake = dynamic_cast<FakeComponent*>(component))
            return fake->m_typeId;
        return ComponentGraphPluginSeam::GetTypeId(component);
    }

    int32_t GetDelayCompensationLatency(CInst* component) override
    {
        // A null or real component fails the cast and reports no latency.
        auto* fake = dynamic_cast<FakeComponent*>(component);
        return fake ? fake->m_latency : 0;
    }

    bool GetFrontPanelRect(CInstCustom*, platform::RectF& rect) override
    {
        // The rectangle is left as the caller had it when there is no panel.
        if (!hasFrontPanel)
            return false;
        rect = frontPanel;
        return true;
    }

    CInst* CreateComponent(int32_t typeId, CInstCustom* parent, platform::PointF) override
    {
        {
            // Instances made on several threads at once ask for their pins here together.
            std::lock_guard<std::mutex> lock(m_createdMutex);
            // With several threads the order of the entries is the order in which they took the
            // lock, so a test can't count on it.
            created.push_back(typeId);
        }
        auto* component = new FakeComponent(typeId, parent);
        // Only the two MIDI components get a pin, an output for input from the host and an input
        // for output to it; other types come back without pins.
        if (typeId == kTypeIdMidiVstInput)
        {
            auto* output = new CConnectorOut(component, 0, 0, 1);
            output->SetType(kTypeMidi);
            component->GetOutputs().push_back(output);
        }
        if (typeId == kTypeIdMidiVstOutput)
        {
            auto* input = new CConnectorIn(component, 0, 0, 1);
            input->SetType(kTypeMidi);
            component->GetInputs().push_back(input);
        }
        return component;
    }

    void SetHostInputChannels(CSynth*, int32_t channels) override { hostInputChannels = channels; }

    bool hasFrontPanel = false;
    platform::RectF frontPanel{0, 0, 300, 200};
    std::vector<int32_t> created;
    int32_t hostInputChannels = 0;
    CInstCustom* rootModule = nullptr;
    FakePresetManager* presetManager = nullptr;
    std::function<void(FakePresetManager&)> configurePresets;

private:
    IPluginGraphSeam* m_previous;
    std::mutex m_createdMutex;
};

// What the test host answers and what it saw.
struct TestHost
{
    int32_t version = platform::vst::kVstVersion;
    std::string product = "Test Host";
    int32_t canReceiveMidi = 1;
    bool giveTimeInfo = true;
    platform::vst::VstTimeInfo timeInfo{};
    int32_t processLevel = platform::vst::kVstProcessLevelRealtime;
    // Called each time the plug-in asks for the process level.
    std::function<void()> onProcessLevelAsked;
    std::vector<std::vector<platform::vst::VstMidiEvent>> sentBlocks;
    std::vector<std::pair<int32_t, float>> automated;
    std::vector<int32_t> beginEdits;
    std::vector<int32_t> endEdits;
    std::vector<int32_t> sizedWindows;
    int32_t ioChanges = 0;
    int32_t updateDisplays = 0;

    // The callback has no argument for user data, so the host is found through this one pointer.
    // It is returned by reference so that a test can set and clear it; while it is null, each
    // opcode is answered with 0.
    static TestHost*& Current()
    {
        static TestHost* host = nullptr;
        return host;
    }

    static intptr_t Callback(platform::vst::AEffect*, int32_t opcode, int32_t index, intptr_t value,
                             void* ptr, float opt)
    {
        using namespace platform::vst;
        TestHost* host = Current();
        if (!host)
            return 0;
        switch (opcode)
        {
        case audioMasterVersion:
            return host->version;
        case audioMasterGetTime:
            // Hands out the address of the host's own structure, so a test can change its fields
            // between blocks. A zero stands for no time information.
            return host->giveTimeInfo ? reinterpret_cast<intptr_t>(&host->timeInfo) : 0;
        case audioMasterGetCurrentProcessLevel:
            // Runs before the level is read, so the hook can still change this very answer.
            if (host->onProcessLevelAsked)
                host->onProcessLevelAsked();
            return host->processLevel;
        case audioMasterProcessEvents:
        {
            auto* events = static_cast<VstEvents*>(ptr);
            std::vector<VstMidiEvent> block;
            // Read through a pointer to the first entry because numEvents, not the size the
            // structure declares, tells how many follow. Each event is copied as a MIDI event, so
            // the record does not depend on the plug-in's memory.
            VstEvent* const* list = &events->events[0];
            for (int32_t i = 0; i < events->numEvents; ++i)
                block.push_back(*reinterpret_cast<VstMidiEvent*>(list[i]));
            host->sentBlocks.push_back(block);
            return 1;
        }
        case audioMasterAutomate:
            host->automated.emplace_back(index, opt);
            return 1;
        case audioMasterBeginEdit:
            host->beginEdits.push_back(index);
            return 1;
        case audioMasterEndEdit:
            host->endEdits.push_back(index);
            return 1;
        case audioMasterSizeWindow:
            // Width and height go in as two entries, so one request for 300 by 200 adds 300 and
            // then 200.
            host->sizedWindows.push_back(index);
            host->sizedWindows.push_back(int32_t(value));
            return 1;
        case audioMasterIOChanged:
            ++host->ioChanges;
            return 1;
        case audioMasterUpdateDisplay:
            ++host->updateDisplays;
            return 1;
        case audioMasterGetVendorString:
            std::strcpy(static_cast<char*>(ptr), "Test Vendor");
            return 1;
        case audioMasterGetProductString:
            // Keep product shorter than 64 characters: strncpy adds no terminator to a longer one.
            // It also fills the rest with zeros, so the buffer must hold all 64 bytes.
            std::strncpy(static_cast<char*>(ptr), host->product.c_str(), 64);
            return 1;
        case audioMasterCanDo:
            if (std::string(static_cast<const char*>(ptr)) == "receiveVstMidiEvent")
                return host->canReceiveMidi;
            return 0;
        default:
            return 0;
        }
    }
};

} // namespace plugin_test
