#pragma once
// What the engine's timed events ask of a script component: its error state, its pending
// values, its code editor and the dialogs it opens over its views. The script component
// implements this beside its component base; events reach it only through
// IEngineGraphSeam::AsScriptComponent, never by casting a component pointer.

#include "script/RubyThreadEvent.h"

#include <cstdint>
#include <string>
#include <vector>

// The font a script asks an in-place edit to use.
struct ScriptEditFont
{
    std::string family;
    float size = 0.0f;
    int32_t style = 0;
};

class IScriptComponent
{
public:
    virtual ~IScriptComponent() = default;
    // Sets or clears the error state; nothing when it is already so.
    virtual void SetErrorState(bool set, bool notify) = 0;
    // Before the engine closes, on the closing thread, holding none of the engine's locks:
    // scripts reach the component no more, and the Ruby threads its script started end (the
    // wait for the interpreter is bounded), so that the schematic's deletion, under the locks,
    // does not wait for them again.
    virtual void StopScriptThreadsBeforeClose() {}
    // Sends the event to the interpreter for this component (skipped in the error state unless
    // the event allows it).
    virtual void RunThreadEvent(CRubyThreadEvent& event) = 0;
    // Drops the value kept alive under the key.
    virtual void ReleasePendingValue(int32_t key) = 0;
    // Interpreter thread: calls the script method with the elements of the Array, as many as
    // it takes; nil when the method is not defined or failed.
    virtual ScriptValue CallMethodWithArray(const std::string& name, ScriptValue arguments) = 0;
    // Brings the code editor's text and scroll position up to date.
    virtual void RefreshEditor() = 0;
    // A modal message box (see ShowScriptMessageBox); when the component asks for replies the
    // script method "messageBoxFinished" gets the reply value and the answer.
    virtual void ShowMessageBox(ScriptValue replyValue, const std::string& text,
                                const std::string& caption, uint32_t style) = 0;
    // A pop-up menu over the view on the input; the choice goes back to the script.
    virtual void ShowDropList(int32_t viewInputIndex, int32_t id, float x, float y,
                              const std::string& items, int32_t selectedIndex,
                              const std::string& styleText, const std::vector<int32_t>& greyed) = 0;
    // An in-place edit over the view on the input; font may be null ("Arial").
    virtual void ShowEdit(int32_t viewInputIndex, int32_t id, const float rect[4],
                          const std::string& text, const ScriptEditFont* font, uint32_t textColour,
                          uint32_t backgroundColour, bool multiLine, bool password) = 0;
};

// Shows a script's message box through the platform's message box and returns the answer as
// the script sees it: "ok", "cancel", "abort", "retry", "ignore", "yes" or "no" (empty for any
// other answer).
std::string ShowScriptMessageBox(const std::string& text, const std::string& caption,
                                 uint32_t style);
// The script's word for a message-box answer id (1 ok ... 7 no).
std::string GetScriptMessageBoxAnswer(int answer);
