/*
 * Lets a test decide what the engine sees of its graph and read back what the engine did to it.
 * Constructing a FakeGraphSeam installs it and destroying it puts the previous one back, so seams
 * must be nested and should outlive the engine that uses them. Questions are answered from the
 * fields of the records, while actions either change a record or add a line to log, in call order.
 * Tests compare those lines literally, so their wording is part of the contract.
 */
#pragma once
// A component graph made of plain records, installed as the engine's graph seam for one test.
// Components, connectors and modules are addresses of these records cast to the graph's
// pointer types; the seam casts them back and logs what the engine asked.

#include "engine/GraphSeam.h"
#include "engine/TimedEvent.h"
#include "script/ScriptComponent.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Keeps script calls as counters, last values and text lines for tests to compare. ShowMessageBox
// is the exception that passes its call on, to ShowScriptMessageBox.
class FakeScriptComponent : public IScriptComponent
{
public:
    void SetErrorState(bool set, bool notify) override
    {
        // Counts transitions, not calls: setting the error twice in a row adds one. The notify
        // flag is stored even when the state stays the same.
        if (set != errorState)
            ++errorChanges;
        errorState = set;
        lastNotify = notify;
    }
    void RunThreadEvent(CRubyThreadEvent& event) override
    {
        // The event is turned into text at once, so nothing here depends on its lifetime. A
        // scheduled method "play" with key 7 adds "(play,7)" to the event's name; kinds other than
        // the two below are logged by name alone.
        std::string entry = event.GetName();
        if (auto* setValue = dynamic_cast<CRubyThreadEventSetOutValue*>(&event))
            entry += "(" + std::to_string(setValue->m_outputIndex) + "," +
                     std::to_string(setValue->m_pendingKey) + "," +
                     std::to_string(setValue->m_value) + ")";
        if (auto* method = dynamic_cast<CRubyThreadEventRunScheduledMethod*>(&event))
            entry += "(" + method->m_methodName + "," + std::to_string(method->m_pendingKey) + ")";
        threadEvents.push_back(entry);
    }
    void ReleasePendingValue(int32_t key) override { released.push_back(key); }
    // Answers nil and records nothing, so a test cannot see this call.
    ScriptValue CallMethodWithArray(const std::string&, ScriptValue) override { return kScriptNil; }
    void RefreshEditor() override { ++refreshes; }
    void ShowMessageBox(ScriptValue replyValue, const std::string& text, const std::string& caption,
                        uint32_t style) override
    {
        lastReply = replyValue;
        answers.push_back(ShowScriptMessageBox(text, caption, style));
    }
    void ShowDropList(int32_t viewInputIndex, int32_t, float, float, const std::string& items,
                      int32_t selectedIndex, const std::string&,
                      const std::vector<int32_t>& greyed) override
    {
        // Input 3 with items "a;b", selection 1 and two greyed entries gives "3:a;b:1:2". Only the
        // number of greyed entries is kept, not which ones, and the position is dropped.
        dropLists.push_back(std::to_string(viewInputIndex) + ":" + items + ":" +
                            std::to_string(selectedIndex) + ":" + std::to_string(greyed.size()));
    }
    void ShowEdit(int32_t, int32_t, const float[4], const std::string& text,
                  const ScriptEditFont* font, uint32_t, uint32_t, bool, bool) override
    {
        // A null font is logged as Arial, so "abc" without a font becomes "abc:Arial".
        edits.push_back(text + (font ? ":" + font->family : ":Arial"));
    }

    bool errorState = false;
    bool lastNotify = false;
    int errorChanges = 0;
    int refreshes = 0;
    ScriptValue lastReply = 0;
    std::vector<std::string> threadEvents;
    std::vector<int32_t> released;
    std::vector<std::string> answers;
    std::vector<std::string> dropLists;
    std::vector<std::string> edits;
};

struct FakeConnector;

struct FakeComponent
{
    // By default a component is outside an engine and has no script. The engine and script are
    // plain pointers that the test must keep alive.
    explicit FakeComponent(std::string name, CSynth* engine = nullptr, int32_t typeId = 1,
                           FakeScriptComponent* script = nullptr)
        : name(std::move(name)), engine(engine), typeId(typeId), script(script)
    {
    }

    std::string name;
    CSynth* engine;
    int32_t typeId;
    FakeScriptComponent* script;
    // A module panel when set.
    bool isPanel = false;
    platform::RectF panelArea;
    int32_t showInParent = 0;
    // Pass ids count up from 100 separately for each component, so the ids in the log are
    // predictable: 100, then 101.
    int32_t nextPassId = 100;
    // Its input connectors, in order.
    std::vector<FakeConnector*> inputs;
};

// Serves for inputs and outputs alike. Tests fill it by position as owner, type, index, so the
// order of these fields must stay.
struct FakeConnector
{
    FakeComponent* owner = nullptr;
    int32_t type = 0;
    int32_t index = 0;
    // For an input: the view component that hangs on it.
    FakeComponent* view = nullptr;
};

// The result is only a token for the engine to hold, compare and pass back to the seam. No T
// exists at that address, so using it as one is undefined behaviour.
template <typename T> T* AsGraph(void* record)
{
    return reinterpret_cast<T*>(record);
}
inline FakeComponent* AsFake(CInst* component)
{
    return reinterpret_cast<FakeComponent*>(component);
}

class FakeGraphSeam : public IEngineGraphSeam
{
public:
    // SetEngineGraphSeam returns the seam that was installed until now; it is kept for the
    // destructor.
    FakeGraphSeam() { m_previous = SetEngineGraphSeam(this); }
    ~FakeGraphSeam() override { SetEngineGraphSeam(m_previous); }
    // A copy would not be installed itself, yet its destructor would put the old seam back while
    // the original is still in use.
    FakeGraphSeam(const FakeGraphSeam&) = delete;
    FakeGraphSeam& operator=(const FakeGraphSeam&) = delete;

    CSynth* GetEngine(CInst* component) override
    {
        // A null component is allowed in these three queries and gives a null engine, type -1 and
        // pass id 0.
        return component ? AsFake(component)->engine : nullptr;
    }
    int32_t GetTypeId(CInst* component) override
    {
        return component ? AsFake(component)->typeId : -1;
    }
    int32_t NewPassId(CInst* component) override
    {
        return component ? AsFake(component)->nextPassId++ : 0;
    }
    void DeliverEvent(CInst* component, CTimedEventBase* event, uint16_t tag) override
    {
        log.push_back("T_Event " + AsFake(component)->name + " " + event->GetKindName() + " " +
                      std::to_string(tag));
    }
    IScriptComponent* AsScriptComponent(CInst* component) override
    {
        FakeComponent* fake = component ? AsFake(component) : nullptr;
        // The type id decides, not the pointer: a script set on a component of another type is not
        // returned.
        return fake && fake->typeId == kTypeIdRubyEdit ? fake->script : nullptr;
    }
    CInst* GetOwner(CConnectorOut* output) override
    {
        return AsGraph<CInst>(Connector(output).owner);
    }
    int32_t GetType(CConnectorOut* output) override { return Connector(output).type; }
    int32_t GetIndex(CConnectorOut* output) override { return Connector(output).index; }
    void DeliverEvent(CConnectorOut* output, CTimedEventBase* event) override
    {
        log.push_back("deliver out " + std::to_string(Connector(output).index) + " " +
                      event->GetKindName());
    }
    void Trigger(CConnectorOut* output, int32_t passId) override
    {
        log.push_back("trigger out " + std::to_string(Connector(output).index) + " pass " +
                      std::to_string(passId));
    }
    CInst* GetOwner(CConnectorIn* input) override { return AsGraph<CInst>(Connector(input).owner); }
    CConnectorIn* GetInput(CInst* component, int32_t index) override
    {
        // The negative test must come before the cast, which would turn -1 into a huge index. With
        // two inputs, index 2 already gives null.
        if (component == nullptr || index < 0 || size_t(index) >= AsFake(component)->inputs.size())
            return nullptr;
        return AsGraph<CConnectorIn>(AsFake(component)->inputs[size_t(index)]);
    }
    void Trigger(CConnectorIn* input, int32_t passId) override
    {
        log.push_back("trigger in " + std::to_string(Connector(input).index) + " pass " +
                      std::to_string(passId));
    }
    CInst* GetView(CConnectorIn* input, int32_t) override
    {
        // An input has a single view here, so the index argument is ignored.
        return AsGraph<CInst>(Connector(input).view);
    }
    bool GetPanelArea(CInst* panel, platform::RectF& area) override
    {
        // For a component that is not a panel the caller's area is left as it was. SetPanelArea
        // makes no such check and stores the area regardless.
        if (!AsFake(panel)->isPanel)
            return false;
        area = AsFake(panel)->panelArea;
        return true;
    }
    void SetPanelArea(CInst* panel, const platform::RectF& area) override
    {
        AsFake(panel)->panelArea = area;
    }
    void SetShowInParent(CInst* panel, int32_t show) override
    {
        AsFake(panel)->showInParent = show;
    }
    void InvalidatePanelView(CInst* panel, int32_t index) override
    {
        log.push_back("invalidate " + AsFake(panel)->name + " " + std::to_string(index));
    }
    void RedrawPanelParent(CInst* panel) override
    {
        log.push_back("redraw parent of " + AsFake(panel)->name);
    }
    CInstCustom* CreateRootContainer(CSynth*) override
    {
        log.push_back("create root");
        // Hands out the address of the seam's own root member, so repeated calls give the same
        // root and DeleteRootContainer has nothing to free.
        return AsGraph<CInstCustom>(&root);
    }
    void DeleteRootContainer(CInstCustom*) override { log.push_back("delete root"); }
    bool IsModuleSyncIdUsed(int16_t id, CInstCustom*, CInstCustom*) override
    {
        // Counts the questions so that a test can tell how many ids were tried. The containers are
        // ignored; only usedSyncIds decides.
        ++syncIdQuestions;
        return usedSyncIds.count(id) != 0;
    }
    void ClearSharedIds(CInstCustom*) override { log.push_back("clear shared ids"); }
    void CollectComponentsOfType(CInstCustom*, int32_t typeId, std::vector<CInst*>& result) override
    {
        // Matches are appended in the order of components, without clearing result first. The root
        // is not consulted, so a test lists its components directly.
        for (FakeComponent* component : components)
            if (component->typeId == typeId)
                result.push_back(AsGraph<CInst>(component));
    }
    bool FindBackgroundColour(CInstCustom*, uint32_t& colour) override
    {
        // Without a background the caller's colour stays unchanged.
        if (!hasBackground)
            return false;
        colour = background;
        return true;
    }
    void UnlinkAll(CInstWirelessOut*) override { log.push_back("unlink wireless"); }
    void FreeVoices(CInstVoicesToPoly*) override { log.push_back("free voices"); }
    void RetireFinishedVoices(CInstVoicesToPoly*) override { log.push_back("retire voices"); }

    std::vector<std::string> log;
    FakeComponent root{"root"};
    std::set<int16_t> usedSyncIds;
    int syncIdQuestions = 0;
    std::vector<FakeComponent*> components;
    bool hasBackground = false;
    uint32_t background = 0;

private:
    // Undoes AsGraph for both connector kinds. It dereferences without a null check, so the
    // pointer must come from a live FakeConnector.
    template <typename T> static FakeConnector& Connector(T* connector)
    {
        return *reinterpret_cast<FakeConnector*>(connector);
    }
    IEngineGraphSeam* m_previous;
};
