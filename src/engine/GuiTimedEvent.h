#pragma once
// Timed events that carry work to the GUI thread: requests of scripts (message boxes, the
// cursor, drop lists, edits, view sizes), editor refreshes and custom calls of workers. Each
// is queued with CSynth::ScheduleGuiEvent and executed by the GUI pass, except the scheduled
// script method, which goes to the audio-time queue.

#include "engine/TimedEvent.h"
#include "platform/draw/Geometry.h"
#include "script/ScriptComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CConnectorIn;

// Message-box style of a new message-box event.
constexpr uint32_t kMessageBoxStyleOk = 0;

class CTimedEventRefreshRubyEditor : public CTimedEventBase
{
public:
    explicit CTimedEventRefreshRubyEditor(CInst* target) : CTimedEventBase(target, 0.0) {}
    int32_t GetKind() const override { return kTimedEventRefreshEditor; }
    std::string GetKindName() const override { return "RefreshEditor"; }
    void Execute() override;
};

class CTimedEventMessageBox : public CTimedEventBase
{
public:
    // The target is the script component, so that its cancelled events go with it.
    explicit CTimedEventMessageBox(CInst* target = nullptr, double time = 0.0)
        : CTimedEventBase(target, time)
    {
    }
    int32_t GetKind() const override { return kTimedEventTrigger; }
    std::string GetKindName() const override { return "MessageBox"; }
    void Execute() override;

    ScriptValue m_replyValue = 0;
    std::string m_text;
    std::string m_caption;
    uint32_t m_style = kMessageBoxStyleOk;
    IScriptComponent* m_scriptComponent = nullptr;
};

class CTimedEventShowCursor : public CTimedEventBase
{
public:
    CTimedEventShowCursor(double time, int32_t show) : CTimedEventBase(nullptr, time), m_show(show)
    {
    }
    int32_t GetKind() const override { return kTimedEventTrigger; }
    std::string GetKindName() const override { return "ShowCursor"; }
    void Execute() override;

    int32_t m_show;
};

class CTimedEventCreateDropList : public CTimedEventBase
{
public:
    // The target is the script component, so that its cancelled events go with it.
    explicit CTimedEventCreateDropList(CInst* target = nullptr, double time = 0.0)
        : CTimedEventBase(target, time)
    {
    }
    int32_t GetKind() const override { return kTimedEventTrigger; }
    std::string GetKindName() const override { return "CreateDropList"; }
    void Execute() override;

    int32_t m_viewInputIndex = 0;
    int32_t m_id = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    std::string m_items;
    int32_t m_selectedIndex = -1;
    std::vector<int32_t> m_greyedItems;
    std::string m_styleText;
    IScriptComponent* m_scriptComponent = nullptr;
};

class CTimedEventCreateEdit : public CTimedEventBase
{
public:
    // The target is the script component, so that its cancelled events go with it.
    explicit CTimedEventCreateEdit(CInst* target = nullptr, double time = 0.0)
        : CTimedEventBase(target, time)
    {
    }
    int32_t GetKind() const override { return kTimedEventTrigger; }
    std::string GetKindName() const override { return "CreateEdit"; }
    // Gives the font up afterwards, whether or not the edit was made.
    void Execute() override;

    int32_t m_viewInputIndex = 0;
    int32_t m_id = 0;
    // x, y, width, height.
    float m_rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::string m_text;
    std::unique_ptr<ScriptEditFont> m_font;
    uint32_t m_textColour = 0xFF000000;
    uint32_t m_backgroundColour = 0xFF000000;
    bool m_multiLine = false;
    bool m_password = false;
    IScriptComponent* m_scriptComponent = nullptr;
};

// Runs a function on the GUI thread. The second function runs exactly once, when the event is
// deleted, whether or not it ran; both must be given.
class CTimedEventCustom : public CTimedEventBase
{
public:
    // Throws std::invalid_argument when either function is missing.
    CTimedEventCustom(CInst* target, std::function<void()> run, std::function<void()> release,
                      std::string name);
    ~CTimedEventCustom() override;
    int32_t GetKind() const override { return kTimedEventCustom; }
    std::string GetKindName() const override { return m_name; }
    void Execute() override;

private:
    std::function<void()> m_run;
    std::function<void()> m_release;
    std::string m_name;
};

// A script method to run at the script's time; on the audio-time queue.
class CTimedEventScheduleMethod : public CTimedEventBase
{
public:
    explicit CTimedEventScheduleMethod(CInst* target) : CTimedEventBase(target, 0.0) {}
    int32_t GetKind() const override { return kTimedEventValue; }
    std::string GetKindName() const override { return "ScheduleMethod"; }
    void Execute() override;

    std::string m_methodName;
    ScriptValue m_arguments = kScriptNil;
    int32_t m_pendingKey = -1;
};

class CTimedEventSetViewSize : public CTimedEventBase
{
public:
    // The component's view input at the index, as it is when the event runs: the editor may
    // remove or move the input meanwhile.
    CTimedEventSetViewSize(double time, CInst* component, int32_t inputIndex,
                           int32_t connectorIndex, const platform::RectF& area, bool positionGiven)
        : CTimedEventBase(component, time), m_inputIndex(inputIndex),
          m_connectorIndex(connectorIndex), m_area(area), m_positionGiven(positionGiven)
    {
    }
    int32_t GetKind() const override { return kTimedEventTrigger; }
    std::string GetKindName() const override { return "SetViewSize"; }
    // Without a given position the panel keeps its own x and y.
    void Execute() override;

    int32_t m_inputIndex;
    int32_t m_connectorIndex;
    platform::RectF m_area;
    bool m_positionGiven;
};

class CTimedEventSetShowInParent : public CTimedEventBase
{
public:
    // The component's view input at the index, as it is when the event runs.
    CTimedEventSetShowInParent(double time, CInst* component, int32_t inputIndex,
                               int32_t connectorIndex, int32_t show)
        : CTimedEventBase(component, time), m_inputIndex(inputIndex),
          m_connectorIndex(connectorIndex), m_show(show)
    {
    }
    int32_t GetKind() const override { return kTimedEventTrigger; }
    std::string GetKindName() const override { return "SetShowInParent"; }
    void Execute() override;

    int32_t m_inputIndex;
    int32_t m_connectorIndex;
    int32_t m_show;
};
