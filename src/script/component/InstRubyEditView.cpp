// The script component in a view chain: drawing, mouse events, position questions, view
// sizes, keys and the results of script drop lists reach the script's callbacks, and every
// message also goes on to what lies behind the component's View outputs.

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/DropListItems.h"
#include "graph/Link.h"
#include "platform/draw/Graphics.h"
#include "platform/sys/GuiThread.h"
#include "primitives/gui/draw/CursorNames.h"
#include "registry/ConnectorTypes.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptView.h"
#include "script/component/InstRubyEdit.h"

namespace
{

// Files dragged over the view, the drag leaving it, files dropped.
constexpr int32_t kFilesOverView = kMouseDragEnter;
constexpr int32_t kFilesLeftView = kMouseDragOver;
constexpr int32_t kFilesDroppedOnView = kMouseDrop;

// The callback of each plain mouse kind (0 to 10), in kind order.
constexpr ScriptCallback kMouseCallbacks[] = {
    ScriptCallback::MouseLDown,         ScriptCallback::MouseLUp,
    ScriptCallback::MouseLUpCaptured,   ScriptCallback::MouseMove,
    ScriptCallback::MouseMoveCaptured,  ScriptCallback::MouseRDown,
    ScriptCallback::MouseRUp,           ScriptCallback::MouseLDouble,
    ScriptCallback::MouseRDouble,       ScriptCallback::MouseWheel,
    ScriptCallback::MouseWheelCaptured,
};

// These kinds skip the hit test in L2R_Mouse, because a captured drag goes on outside the shape
// where it began.
bool IsCapturedKind(int32_t kind)
{
    return kind == kMouseCaptureEnded || kind == kMouseCapturedMove || kind == kMouseCapturedWheel;
}

// The point is relative to the area's own corner, so the area's X and Y play no part. The far
// edges are outside: with a width of 10, x 9.9 is in and x 10 is out.
bool IsInside(const platform::RectF& area, platform::PointF point)
{
    return point.X >= 0 && point.X < area.Width && point.Y >= 0 && point.Y < area.Height;
}

} // namespace

// Helpers ----------------------------------------------------------------------------------------

CScriptArg CInstRubyEdit::ConnectorArgument(int index)
{
    // An index without an input still gives an argument, with the index and an empty name.
    CConnectorIn* input = GetInput(index);
    CScriptArg argument;
    argument.SetConnector(index, input ? input->GetName() : std::string());
    return argument;
}

// Used for questions that can have one answer only. The order of m_inputs decides which view input
// gives it.
CConnectorIn* CInstRubyEdit::FirstViewInput() const
{
    for (CConnectorIn* input : m_inputs)
        if (input->GetType() == kCtView)
            return input;
    return nullptr;
}

// Asks the input for its area and keeps a copy for script threads that cannot ask. When there is
// no area the old copy is erased and the caller's variable stays as it was, so the result must be
// checked before the area is used.
bool CInstRubyEdit::ReadViewArea(int32_t passId, int index, platform::RectF& area)
{
    CConnectorIn* input = GetInput(index);
    const platform::RectF* found = input ? input->R2L_GetViewArea(passId) : nullptr;
    if (found)
        area = *found;
    // Taken after the question to the input, so that this lock is not held while other components
    // run.
    std::lock_guard lock(m_viewAreaLock);
    if (found)
        m_publishedViewAreas[index] = area;
    else
        m_publishedViewAreas.erase(index);
    return found != nullptr;
}

void CInstRubyEdit::ForgetPublishedViewAreas()
{
    std::lock_guard lock(m_viewAreaLock);
    m_publishedViewAreas.clear();
}

// The area for a script's own question, which may come from a thread other than the GUI's. It is
// read live where GUI state may be touched or the GUI lock is free at once; otherwise the copy
// from the last ReadViewArea answers.
bool CInstRubyEdit::ReadScriptViewArea(int index, platform::RectF& area)
{
    if (CRubyInterpreter::Instance().MayTouchGuiState())
        return ReadViewArea(NewPassId(), index, area);
    // Only tried: the GUI thread may hold the lock while it waits for the interpreter.
    std::unique_lock gui(platform::GuiThread::Get().GetGuiMutex(), std::try_to_lock);
    if (gui.owns_lock())
        return ReadViewArea(NewPassId(), index, area);
    // The GUI thread is busy, so the answer can be one change old. An index that was never
    // published, or was erased, gives false.
    std::lock_guard lock(m_viewAreaLock);
    auto published = m_publishedViewAreas.find(index);
    if (published == m_publishedViewAreas.end())
        return false;
    area = published->second;
    return true;
}

namespace
{

// The rule for a script's answer to an event: a true value or the integer 1 takes it. An integer 2
// is not accepted by the second test, unlike in the hit test, where each nonzero integer counts.
bool IsClaim(const CScriptArg& answer)
{
    return answer.GetBool() || (answer.GetType() == CScriptArg::kInt && answer.GetInt() == 1);
}

} // namespace

bool CInstRubyEdit::RunClaimingMethod(ScriptCallback which,
                                      const std::vector<CScriptArg>& arguments)
{
    return IsClaim(RunMethod(GetScriptCallbackName(which), arguments));
}

// Runs a file drag callback with the paths as a Ruby array in the last argument, after the
// connector, x and y. The arguments and paths are copied into the event and the answer is shared,
// because an event whose wait ran out can still run after this method has returned.
bool CInstRubyEdit::RunFilesMethod(ScriptCallback which, std::vector<CScriptArg> arguments,
                                   const std::vector<std::string>& files)
{
    // The list is made and used within one event, where the stack keeps it from the collector.
    auto answer = std::make_shared<CScriptArg>();
    RunThreadEvent(new CRubyThreadEventCustom(
        GetScriptCallbackName(which),
        [this, which, arguments, files, answer]() mutable
        {
            // Ruby objects may be made only while the interpreter runs this thread's code, so the
            // array is built inside the event and not by the caller.
            VALUE list = rb_ary_new();
            for (const std::string& path : files)
                rb_ary_push(list, ToValue(ToScriptString(path)));
            arguments.emplace_back().SetValue(FromValue(list));
            answer->SetFromScriptResult(CallMethod(GetScriptCallbackName(which), arguments));
            // Without the guard the compiler may drop the last reference to the array before the
            // call has ended, and the collector could free it.
            RB_GC_GUARD(list);
        },
        this));
    return IsClaim(*answer);
}

// Drawing ----------------------------------------------------------------------------------------

void CInstRubyEdit::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                             float zoom, const platform::RectF& clip, uint32_t flags, int index)
{
    // Without graphics, with a script error or without a draw callback the script's part is
    // skipped, but the pass still goes on to the outputs below.
    if (graphics && HasCallback(ScriptCallback::Draw) && !IsInErrorState())
    {
        platform::RectF area;
        bool hasArea = ReadViewArea(passId, index, area);
        // Without an area the script still draws, with a width and height of 0.
        CScriptViewPlacement placement{zoom, origin.X, origin.Y, hasArea ? area.Width : 0.0f,
                                       hasArea ? area.Height : 0.0f};
        CConnectorIn* input = GetInput(index);
        std::string name = input ? input->GetName() : std::string();
        auto surface = std::make_shared<CScriptDrawSurface>(graphics);
        // The captures are copies, apart from the component itself, so the event does not depend
        // on this call's locals if it runs late.
        RunThreadEvent(new CRubyThreadEventCustom(
            "RunDraw",
            [this, index, name, surface, placement] { RunDraw(index, name, surface, placement); },
            this));
        // The graphics are the caller's: a draw given up on (its wait ran out) runs on without
        // them.
        surface->Withdraw();
    }
    // What lies behind the component draws over the script's drawing.
    for (CConnectorOut* output : m_outputs)
        if (output->GetType() == kCtView)
            output->L2R_Draw(passId, graphics, origin, zoom, clip, flags);
}

// The interpreter's side of L2R_Draw. It finds out how many parameters the script's draw method
// takes and calls it with the view alone or with the connector in front.
void CInstRubyEdit::RunDraw(int32_t index, const std::string& inputName,
                            const std::shared_ptr<CScriptDrawSurface>& surface,
                            const CScriptViewPlacement& placement)
{
    // An event that starts after the caller has stopped waiting finds the surface withdrawn and
    // has nothing to draw on.
    if (surface->IsWithdrawn() || m_rbSelf == kScriptNil)
        return;
    long parameters = QueryParameterCount("draw");
    if (parameters == -999)
        return;
    // Made before the draw call, so that nothing raised inside it crosses a C++ object.
    VALUE connector = Qnil;
    // A draw method with one parameter gets the view only. With another count, say 2, it gets the
    // connector and then the view.
    if (parameters != 1)
    {
        CScriptArg argument;
        argument.SetConnector(index, inputName);
        connector = ToValue(argument.ToScriptValue());
    }
    RunScriptViewDraw(surface, placement,
                      [this, parameters, connector](ScriptValue view)
                      {
                          CScriptCall call{m_rbSelf, rb_intern("draw"), {}};
                          if (parameters != 1)
                              call.arguments.push_back(FromValue(connector));
                          call.arguments.push_back(view);
                          CallAndReport("draw", call);
                      });
    // The connector has to stay alive until the draw call is over; the collector finds it through
    // the reference kept on this stack.
    RB_GC_GUARD(connector);
}

// Mouse ------------------------------------------------------------------------------------------

void CInstRubyEdit::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index)
{
    // What lies behind draws over the script, so it is asked first. If it claims the event, the
    // script does not see it.
    for (CConnectorOut* output : m_outputs)
        if (output->GetType() == kCtView)
            output->L2R_Mouse(passId, event);
    if (event.m_claimed || IsInErrorState())
        return;
    const platform::PointF point = event.m_point;
    std::vector<CScriptArg> arguments = {ConnectorArgument(index), CScriptArg::OfFloat(point.X),
                                         CScriptArg::OfFloat(point.Y)};
    const int32_t kind = event.m_kind;
    // File drags have their own rules for inside and outside and return below, before the table of
    // plain mouse kinds is used.
    if (kind == kFilesOverView || kind == kFilesLeftView || kind == kFilesDroppedOnView)
    {
        platform::RectF area;
        bool inside = ReadViewArea(passId, index, area) && IsInside(area, point);
        if (kind == kFilesDroppedOnView)
        {
            // The tests run from left to right, so a drop outside the area or without a callback
            // does not start the script.
            if (inside && HasCallback(ScriptCallback::MouseDrop) &&
                RunFilesMethod(ScriptCallback::MouseDrop, arguments, event.m_files))
                event.m_claimed = true;
            m_dragHover = false;
        }
        else if (kind == kFilesLeftView)
        {
            // The drag has left the view, so the point is not tested against the area here.
            if (HasCallback(ScriptCallback::MouseDragLeave) &&
                RunFilesMethod(ScriptCallback::MouseDragLeave, arguments, event.m_files))
                event.m_claimed = true;
            m_dragHover = false;
        }
        else if (inside)
        {
            if (HasCallback(ScriptCallback::MouseDragOver) &&
                RunFilesMethod(ScriptCallback::MouseDragOver, arguments, event.m_files))
                event.m_claimed = true;
            // The event came in unclaimed, so this holds the script's own answer to the drag. It
            // decides whether the script hears of the drag leaving its area later.
            m_dragHover = event.m_claimed;
        }
        else if (m_dragHover)
        {
            // The drag is still over the view but has left this input's area. The script is told
            // once, as the flag is then cleared, and its answer does not claim an event that
            // happened outside its area.
            if (HasCallback(ScriptCallback::MouseDragLeave))
                RunFilesMethod(ScriptCallback::MouseDragLeave, arguments, event.m_files);
            m_dragHover = false;
        }
        return;
    }
    // The kind is used as an index into the table, so a value beyond its 11 entries must stop
    // here.
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kMouseCallbacks)))
        return;
    // Comes before the callback and hit tests, so that enter and leave work for a script that
    // handles no moves and at points its shape leaves out.
    if (kind == kMouseMove || kind == kMouseCapturedMove)
        TrackMouseInside(point, index, kind == kMouseCapturedMove);
    const ScriptCallback callback = kMouseCallbacks[kind];
    if (!HasCallback(callback))
        return;
    // A null result means that neither the script nor what lies behind it is at the point. The
    // question can itself run the script's hit test, cursor and tooltip callbacks.
    if (!IsCapturedKind(kind) && !L2R_GetMousePositionInfo(passId, point, index))
        return;
    // The wheel callbacks get the wheel movement as a fourth argument, after the connector, x and
    // y.
    if (kind == kMouseWheel || kind == kMouseCapturedWheel)
        arguments.push_back(CScriptArg::OfFloat(event.m_wheel));
    if (RunClaimingMethod(callback, arguments))
        event.m_claimed = true;
}

// Turns moves into enter and leave callbacks by comparing with the last known state. With an area
// 100 wide, a move from x 50 to x 120 calls leave once, and further moves outside call nothing.
void CInstRubyEdit::TrackMouseInside(platform::PointF point, int index, bool captured)
{
    platform::RectF area;
    if (!ReadViewArea(NewPassId(), index, area))
        return;
    const bool inside = IsInside(area, point);
    if (inside == m_mouseInside)
        return;
    // Stored before the captured test: a crossing during a captured drag is remembered, though no
    // callback runs for it.
    m_mouseInside = inside;
    if (captured)
        return;
    ScriptCallback which = inside ? ScriptCallback::MouseEnter : ScriptCallback::MouseLeave;
    if (HasCallback(which))
        RunMethod(GetScriptCallbackName(which), {ConnectorArgument(index)});
}

// Finds what is under the point. A captured link answers first, then the script's own hit test,
// then what lies behind. Null means that nothing was hit.
CMouseTarget* CInstRubyEdit::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                      int index)
{
    CMouseTarget* fallback = nullptr;
    // Backwards, because the outputs are drawn in forward order and the last one drawn is on top.
    // The first target found this way is kept as the fallback.
    for (auto output = m_outputs.rbegin(); output != m_outputs.rend(); ++output)
    {
        if ((*output)->GetType() != kCtView)
            continue;
        // A copy, so that a question which changes the links does not disturb this loop.
        std::vector<CLink*> links = (*output)->GetLinks();
        for (auto link = links.rbegin(); link != links.rend(); ++link)
        {
            // A link that holds the mouse decides alone, even when its answer is null; the script
            // is not asked.
            if ((*link)->m_capture)
                return (*link)->L2R_GetMousePositionInfo(passId, point);
            if (!fallback)
                fallback = (*link)->L2R_GetMousePositionInfo(passId, point);
        }
    }
    if (IsInErrorState() || !HasCallback(ScriptCallback::IsInMousePoint))
        return fallback;
    const std::vector<CScriptArg> arguments = {
        ConnectorArgument(index), CScriptArg::OfFloat(point.X), CScriptArg::OfFloat(point.Y)};
    CScriptArg hit = RunMethod(GetScriptCallbackName(ScriptCallback::IsInMousePoint), arguments);
    // A true value or a nonzero integer is a hit. Other answers leave the point to what lies
    // behind.
    if (!hit.GetBool() && !(hit.GetType() == CScriptArg::kInt && hit.GetInt() != 0))
        return fallback;
    // The target is a member that each hit fills again, so the returned pointer shows the latest
    // answer. Without this reset a cursor or tooltip from an earlier point would remain when the
    // script gives none.
    m_mouseTarget.m_code = 0;
    m_mouseTarget.m_text.clear();
    if (HasCallback(ScriptCallback::MouseCursor))
    {
        CScriptArg cursor =
            RunMethod(GetScriptCallbackName(ScriptCallback::MouseCursor), arguments);
        // The script may name the cursor by number or by text. An answer of another type leaves
        // the code at 0.
        if (cursor.GetType() == CScriptArg::kInt)
            m_mouseTarget.m_code = cursor.GetInt();
        else if (cursor.GetType() == CScriptArg::kString)
            m_mouseTarget.m_code = ParseCursorName(cursor.GetString());
    }
    if (HasCallback(ScriptCallback::MouseTooltip))
    {
        CScriptArg hint = RunMethod(GetScriptCallbackName(ScriptCallback::MouseTooltip), arguments);
        if (hint.GetType() == CScriptArg::kString)
            m_mouseTarget.m_text = hint.GetString();
    }
    return &m_mouseTarget;
}

// View sizes and the passes through
// ----------------------------------------------------------------

void CInstRubyEdit::L2R_ViewAreaChanged(int32_t passId, int index)
{
    platform::RectF area;
    // Read whether or not the script asks: the new area is published for its threads.
    if (ReadViewArea(passId, index, area) && !IsInErrorState() &&
        HasCallback(ScriptCallback::ViewSize))
        RunMethod(GetScriptCallbackName(ScriptCallback::ViewSize),
                  {ConnectorArgument(index), CScriptArg::OfFloat(area.X),
                   CScriptArg::OfFloat(area.Y), CScriptArg::OfFloat(area.Width),
                   CScriptArg::OfFloat(area.Height)});
    // Passed on whatever the script's state is, so components behind a script with an error still
    // learn of the new area.
    for (CConnectorOut* output : m_outputs)
        if (output->GetType() == kCtView)
            output->L2R_ViewAreaChanged(passId);
}

void CInstRubyEdit::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int)
{
    for (CConnectorOut* output : m_outputs)
        if (output->GetType() == kCtView)
            output->L2R_GetGuiItems(passId, items);
}

void CInstRubyEdit::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs, int)
{
    for (CConnectorOut* output : m_outputs)
        if (output->GetType() == kCtView)
            output->L2R_GetWirelessOuts(passId, outs);
}

// This and the next three methods go to each view input, since a component can appear in several
// views. The questions after them need a single answer and go to the first view input.
void CInstRubyEdit::R2L_SetView(int32_t passId, CLink*, int)
{
    for (CConnectorIn* input : m_inputs)
        if (input->GetType() == kCtView)
            input->R2L_SetView(passId);
}

void CInstRubyEdit::R2L_ClearView(int32_t passId, int)
{
    for (CConnectorIn* input : m_inputs)
        if (input->GetType() == kCtView)
            input->R2L_ClearView(passId);
}

void CInstRubyEdit::R2L_InvalidateView(int32_t passId, int)
{
    for (CConnectorIn* input : m_inputs)
        if (input->GetType() == kCtView)
            input->R2L_InvalidateView(passId);
}

void CInstRubyEdit::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int)
{
    for (CConnectorIn* input : m_inputs)
        if (input->GetType() == kCtView)
            input->R2L_InvalidateViewArea(passId, rect);
}

// Null when the component has no view input, as for the area and window questions below.
CInst* CInstRubyEdit::R2L_GetView(int32_t passId, int)
{
    CConnectorIn* input = FirstViewInput();
    return input ? input->R2L_GetView(passId) : nullptr;
}

platform::RectF* CInstRubyEdit::R2L_GetViewArea(int32_t passId, int)
{
    CConnectorIn* input = FirstViewInput();
    return input ? input->R2L_GetViewArea(passId) : nullptr;
}

CSchematicControlArea* CInstRubyEdit::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                     float scale, int)
{
    CConnectorIn* input = FirstViewInput();
    return input ? input->R2L_GetWndArea(passId, rect, scale) : nullptr;
}

// Keys -------------------------------------------------------------------------------------------

namespace
{

// Codes from 1 to 255 become a string of one byte, so 65 gives "A". Codes outside that range give
// an empty string, and the script has to look at the virtual key instead.
std::vector<CScriptArg> KeyArguments(int character, uint32_t virtualKey, uint32_t repeatCount,
                                     uint32_t keyFlags)
{
    std::string text;
    if (character > 0 && character < 256)
        text.assign(1, static_cast<char>(character));
    return {CScriptArg::OfString(text), CScriptArg::OfInt(static_cast<int32_t>(virtualKey)),
            CScriptArg::OfInt(static_cast<int32_t>(repeatCount)),
            CScriptArg::OfInt(static_cast<int32_t>(keyFlags))};
}

} // namespace

// True when the script's answer claims the key. A script with an error or without the callback
// never claims one.
bool CInstRubyEdit::OnKeyDown(int character, uint32_t virtualKey, uint32_t repeatCount,
                              uint32_t keyFlags)
{
    if (IsInErrorState() || !HasCallback(ScriptCallback::KeyDown))
        return false;
    return RunClaimingMethod(ScriptCallback::KeyDown,
                             KeyArguments(character, virtualKey, repeatCount, keyFlags));
}

bool CInstRubyEdit::OnKeyUp(int character, uint32_t virtualKey, uint32_t repeatCount,
                            uint32_t keyFlags)
{
    if (IsInErrorState() || !HasCallback(ScriptCallback::KeyUp))
        return false;
    return RunClaimingMethod(ScriptCallback::KeyUp,
                             KeyArguments(character, virtualKey, repeatCount, keyFlags));
}

// Drop-list results
// --------------------------------------------------------------------------------

void CInstRubyEdit::OnDropListResult(int32_t number)
{
    // A negative number means that the list was closed without a choice; the script then gets the
    // list's id alone.
    if (number < 0)
    {
        if (HasCallback(ScriptCallback::DropListCanceled))
            RunMethod(GetScriptCallbackName(ScriptCallback::DropListCanceled),
                      {CScriptArg::OfInt(m_dropListId)});
    }
    else if (HasCallback(ScriptCallback::DropListFinished))
    {
        CDropListItems items(m_dropListText);
        // The choice is looked up in the text the list was opened with. A number that is not found
        // there still reaches the script, with an empty text.
        const CDropListItem* item = items.FindById(number, true);
        RunMethod(GetScriptCallbackName(ScriptCallback::DropListFinished),
                  {CScriptArg::OfInt(m_dropListId), CScriptArg::OfInt(number),
                   CScriptArg::OfString(item ? item->text : std::string())});
    }
    // Asked for after both outcomes, as the callback may have changed what the script draws.
    if (CSynth* engine = GetSynth())
        engine->RequestRedraw(nullptr, nullptr, false);
    m_dropListText.clear();
}
