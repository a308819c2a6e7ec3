/*
 * Implements a value edit in which one class serves Float, Int, Boolean and String, keeping a
 * typed value beside the display text. Typed text, undo and MIDI go from text to value; drags,
 * clicks, triggers, pulls and the property control set the value and then the text. Pass ids mark
 * what was handled last, so that a change does not circle back to where it began. Value and text
 * are shared between threads under the audio mutex, and m_suppress holds back triggers while the
 * code itself changes the text.
 */
#include "primitives/gui/InstAllEdit.h"

#include "editor/schematic/EditFinishedNotify.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/widgets/EditAutoClose.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "engine/Helpers.h"
#include "engine/MidiMessage.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/draw/Font.h"
#include "platform/draw/StringFormat.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/EditStateData.h"
#include "primitives/gui/PropertyControls.h"
#include "primitives/gui/TextValues.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/PaintTool.h"
#include "primitives/gui/draw/StyleParsers.h"
#include "primitives/system/MathEvaluator.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/PrimitiveSymbolTable.h"
#include "style/ConfigValue.h"
#include "style/SchematicStyle.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{

// Resource ids of the property controls.
// The in-place edit: a visible child with automatic horizontal scrolling.
constexpr uint32_t kInPlaceEditStyle = 0x50000080;
// The child window id given to the in-place edit when it is created.
constexpr uint32_t kInPlaceEditId = 1;
// The widest body a stored record may give (the output offsets are 16-bit).
constexpr float kMaximumBodyWidth = 32000;
// Cursor codes of the mouse target: the drag cursor and the I-beam.
constexpr int32_t kDragCursor = 0;
constexpr int32_t kTextCursor = 1;

// Ties a value type to the component id that stands for it and to the ids of its name and help
// texts; the title is passed along with either text id.
struct ValueTypeRow
{
    int32_t valueType;
    int16_t typeId;
    const char* title;
    unsigned nameId;
    unsigned helpId;
};

// Searched by value type and by component id, and the first match wins, so neither column may hold
// a duplicate. A new type also needs its case in the switches that apply, show, save, load and
// store the value.
constexpr ValueTypeRow kValueTypes[] = {
    {kCtFloat, CInstAllEdit::kFloatTypeId, "Float", 20106, 20102},
    {kCtInt, CInstAllEdit::kIntTypeId, "Int", 20107, 20103},
    {kCtBoolean, CInstAllEdit::kBooleanTypeId, "Boolean", 20108, 20104},
    {kCtString, CInstAllEdit::kStringTypeId, "String", 20109, 20105},
};

// Null means a type this component cannot hold. SetValueType uses that to refuse the type, and the
// name and help texts become empty.
const ValueTypeRow* FindValueType(int32_t valueType)
{
    for (const ValueTypeRow& row : kValueTypes)
        if (row.valueType == valueType)
            return &row;
    return nullptr;
}

// An id outside the table counts as String, so the constructor always has a type that SetValueType
// accepts.
int32_t ValueTypeOfId(int typeId)
{
    for (const ValueTypeRow& row : kValueTypes)
        if (row.typeId == typeId)
            return row.valueType;
    return kCtString;
}

// A double truncated toward zero into the int range; NaN gives 0.
int32_t TruncatedInt(double value)
{
    // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
    // whose result is undefined for it.
    if (std::isnan(value))
        return 0;
    // The bounds are tested as doubles before the cast, because converting a double outside the
    // int range is undefined. 3e9 gives 2147483647.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2.
    return int32_t(value);
}

// Numbers are typed as expressions, so "2+3" gives 5. Empty text and text that fails to parse or
// evaluate both give 0, with no error passed to the caller.
double EvaluateText(const std::string& text)
{
    if (text.empty())
        return 0;
    MathEvaluator evaluator(false);
    double result = 0;
    if (!evaluator.Parse(text) || !evaluator.Evaluate(result))
        return 0;
    return result;
}

// The left and top edges belong to the rectangle and the right and bottom ones do not, so a point
// on the border between the edit area and the drag area hits just one of them.
bool Inside(const platform::RectF& rect, platform::PointF point)
{
    return point.X >= rect.X && point.Y >= rect.Y && point.X < rect.X + rect.Width &&
           point.Y < rect.Y + rect.Height;
}

bool IsKeyHeld(uint32_t virtualKey)
{
    return platform::IsKeyDown(virtualKey);
}

} // namespace

// The value type follows from the component id, and setting it also looks up the symbol that the
// width below is taken from, so that call must come first.
CInstAllEdit::CInstAllEdit(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstProperty(typeId, parent, position)
{
    SetValueType(ValueTypeOfId(typeId));
    // Takes off the 4 units that GetRect adds back, so a new component is as wide as its symbol: a
    // body 14 wide gives 10 here and 14 again there.
    if (m_symbol != nullptr)
        m_bodyWidth = m_symbol->GetBody().Width - 4;
}

CInstAllEdit::~CInstAllEdit() = default;

std::string CInstAllEdit::GetName()
{
    const ValueTypeRow* row = FindValueType(m_valueType);
    return row != nullptr ? ComponentText(row->nameId, row->title) : std::string();
}

std::string CInstAllEdit::GetHelpText()
{
    const ValueTypeRow* row = FindValueType(m_valueType);
    return row != nullptr ? ComponentText(row->helpId, row->title) : std::string();
}

// Keeps the display text and reads it anew as the new type, so "3.7" changed from Float to Int
// becomes 3 and shows "3". A type that is unknown or already set changes nothing.
void CInstAllEdit::SetValueType(int32_t type)
{
    const ValueTypeRow* row = FindValueType(type);
    if (type == m_valueType || row == nullptr)
        return;
    m_symbol = GetPrimitiveSymbol(row->typeId);
    m_valueType = type;
    // The text is applied without triggers, because the connectors still have the old type until
    // the loops at the end have run.
    m_suppress = true;
    ApplyText();
    m_suppress = false;
    {
        // The String value is brought into line with the text whatever the new type is, so a
        // string request after the change answers what is shown.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        SetStringValue(m_displayText);
    }
    // Inputs and outputs all take the type, so the two sides of the component cannot differ.
    for (CConnectorIn* input : m_inputs)
        input->SetType(type);
    for (CConnectorOut* output : m_outputs)
        output->SetType(type);
}

void CInstAllEdit::SetArraysDirty()
{
    // The array answers are asked for with this version. Any change of the String value has to
    // move it on, or an array made from the earlier text could be answered again.
    ++m_stringVersion;
}

// Swapping keeps the time under the mutex short: the old text ends up in the parameter and is
// freed after this lock is released. Callers may already hold the mutex, so the same thread must
// be able to take it again.
void CInstAllEdit::SetStringValue(std::string value)
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    m_stringValue.swap(value);
    SetArraysDirty();
}

// The way in for text from the in-place edit, undo and MIDI. The block ends the lock before
// ApplyText, so the triggers sent from there do not run under it.
void CInstAllEdit::SetDisplayText(std::string text)
{
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_displayText.swap(text);
    }
    ApplyText();
}

// Returns a copy made under the mutex, since another thread may replace the text as soon as the
// lock is gone.
std::string CInstAllEdit::CopyDisplayText()
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    return m_displayText;
}

// Turns the text into the value and then tells the property control and the output, unless
// m_suppress is set. The value itself changes in either case.
void CInstAllEdit::ApplyText()
{
    ApplyTextToValue();
    if (m_suppress)
        return;
    if (m_inPanel && m_propertyItem != nullptr)
        m_propertyItem->L2R_TriggerId(NewPassId(), 1);
    // The pass id is stored before the output fires. Components that ask for the value during this
    // pass then get the one just set, because TakesPull refuses to ask the input again for a pass
    // it knows as the last trigger.
    m_lastTriggerPassId = NewPassId();
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(m_lastTriggerPassId);
}

// Reads the display text as the current type and then rewrites it from the result, so the text
// takes its normal form. For an Int, "2.9" is stored as 2 and shown as "2", and empty text becomes
// "0".
void CInstAllEdit::ApplyTextToValue()
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    switch (m_valueType)
    {
    case kCtFloat:
        m_floatValue = float(EvaluateText(m_displayText));
        break;
    case kCtInt:
        m_intValue = TruncatedInt(EvaluateText(m_displayText));
        break;
    case kCtBoolean:
        // The comparison is exact, so "true" or "1" gives false and the text is then rewritten as
        // "False".
        m_boolValue = m_displayText == "True";
        break;
    case kCtString:
        // An unchanged text is not stored again, which keeps the version and with it the arrays
        // already built.
        if (m_stringValue != m_displayText)
            SetStringValue(m_displayText);
        break;
    default:
        break;
    }
    UpdateText();
}

// The reverse of ApplyTextToValue: the text is made from the value, and the value is left alone.
// Code that stores a value directly calls this afterwards, or the edit would go on showing the old
// one.
void CInstAllEdit::UpdateText()
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    switch (m_valueType)
    {
    case kCtFloat:
        // The text may hold fewer digits than the value. One third shows as 0.333333 with "%g" and
        // as 0.33333334 with "%.8g", while m_floatValue keeps its full precision.
        m_displayText =
            platform::Format(GetPreferences().m_displayExactFloats ? "%.8g" : "%g", m_floatValue);
        break;
    case kCtInt:
        m_displayText = platform::Format("%d", m_intValue);
        break;
    case kCtBoolean:
        m_displayText = m_boolValue ? "True" : "False";
        break;
    case kCtString:
        // For a String the value wins over the text here, unlike in ApplyTextToValue, which copies
        // the text into the value before it calls this.
        if (m_stringValue != m_displayText)
        {
            m_displayText = m_stringValue;
            SetArraysDirty();
        }
        break;
    default:
        break;
    }
}

// Loading and saving ---------------------------------------------------------------------------

void CInstAllEdit::Save(platform::Archive& archive)
{
    // The width comes before the base class's part and the value after it. Load reads in the same
    // order, so a change here needs the same change there.
    archive << m_bodyWidth;
    CInstProperty::Save(archive);
    // Triggers of any thread change the value under the audio mutex.
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    switch (m_valueType)
    {
    case kCtFloat:
        archive << m_floatValue;
        break;
    case kCtInt:
        archive << m_intValue;
        break;
    case kCtBoolean:
        // A Boolean is written as a single byte, 1 or 0, and Load takes any other non-zero byte as
        // true too.
        archive << uint8_t(m_boolValue ? 1 : 0);
        break;
    default:
        archive << m_stringValue;
        break;
    }
}

void CInstAllEdit::Load(platform::Archive& archive, int version)
{
    const float bodyWidth = archive.Get<float>();
    // A width the body's 16-bit offsets cannot hold, or no number, is a damaged record.
    if (!std::isfinite(bodyWidth) || std::fabs(bodyWidth) > kMaximumBodyWidth)
        platform::ThrowFileCorrupted();
    // Resize takes the 4 units off again, rounds the width and moves the outputs, so a loaded
    // width goes through the same limits as one set by hand. A stored width of 0 or less becomes
    // 1.
    Resize({bodyWidth + 4, 4});
    CInstProperty::Load(archive, version);
    switch (m_valueType)
    {
    case kCtFloat:
        // The kind of value read follows the current type, which therefore has to be the one the
        // record was saved with.
        m_floatValue = archive.Get<float>();
        break;
    case kCtInt:
        m_intValue = archive.Get<int32_t>();
        break;
    case kCtBoolean:
        m_boolValue = archive.Get<uint8_t>() != 0;
        break;
    default:
        SetStringValue(archive.Get<std::string>());
        break;
    }
    // The text is not in the record, so it is made here from the loaded value. No trigger is sent.
    UpdateText();
}

// Geometry --------------------------------------------------------------------------------------

bool CInstAllEdit::Resize(platform::PointF size)
{
    // The given size is the whole component's, and its height is ignored. A width of 14 gives a
    // body of 10, and the body never gets narrower than 1 unit.
    const float width = std::round(std::max(size.X - 4, 1.0f));
    const bool changed = width != m_bodyWidth;
    m_bodyWidth = width;
    // Outputs sit at the right end and have to move with it: a body of 10 puts them at 12. The
    // offset is 16-bit, which is why Load limits the width it accepts.
    for (CConnectorOut* output : m_outputs)
        output->m_xOffset = int16_t(width + 2);
    return changed;
}

platform::RectF CInstAllEdit::GetRect(float zoom)
{
    // Position and height come from the symbol, while the width is this component's own, since
    // each edit can be resized. Everything is scaled by the zoom at the end.
    const platform::RectF body = m_symbol != nullptr ? m_symbol->GetBody() : platform::RectF();
    return {(body.X + float(m_x)) * zoom, (body.Y + float(m_y)) * zoom, (m_bodyWidth + 4) * zoom,
            body.Height * zoom};
}

platform::RectF CInstAllEdit::GetLabelRect(platform::PointF point)
{
    // The label's box is 2 units high and starts 1.5 above the given point, so it reaches 0.5
    // below it. Its width is the component's, cut to whole units.
    return {point.X, point.Y - 1.5f, std::trunc(m_bodyWidth + 4), 2};
}

// The part that shows the text, relative to the component's position. An empty rectangle says that
// the symbol has no such part, and the callers test for that.
platform::RectF CInstAllEdit::GetEditAreaRect()
{
    if (m_symbol == nullptr || m_symbol->FindGraphic(CGOEditPrimitiveEditArea::kKind) == nullptr)
        return {};
    const bool hasDragArea = m_symbol->FindGraphic(CGOEditPrimitiveDragArea::kKind) != nullptr;
    // The drag area's 1.25 units are taken from the text, so both layouts end at the same place.
    // With a body of 10, the text runs from 1.25 to 9.5 beside a drag area and to 10.75 without
    // one.
    const float width = hasDragArea ? m_bodyWidth - 1.25f : m_bodyWidth;
    return {1.25f, 0, width - 0.5f, 2};
}

// The strip to the right of the text, where a number can be dragged up or down. It starts exactly
// where the edit area ends, so it follows any change made there.
platform::RectF CInstAllEdit::GetDragAreaRect()
{
    if (m_symbol == nullptr || m_symbol->FindGraphic(CGOEditPrimitiveDragArea::kKind) == nullptr)
        return {};
    const platform::RectF edit = GetEditAreaRect();
    // A very narrow body leaves the text no room: a width of 1 gives an edit width of -0.75. There
    // is then no drag area either.
    if (!(edit.Width > FLT_EPSILON && edit.Height > FLT_EPSILON))
        return {};
    return {edit.X + edit.Width, edit.Y, 1.25f, edit.Height};
}

// Types -----------------------------------------------------------------------------------------

void CInstAllEdit::SetInputType(int, int type)
{
    // Setting the type of one connector changes the whole component, because input, output and
    // value share a single type.
    SetValueType(type);
}

void CInstAllEdit::SetOutputType(int, int type)
{
    SetValueType(type);
}

void CInstAllEdit::GetInputTypes(std::vector<int>& types, int index)
{
    // For any other index the caller's list is left as it was, not cleared.
    if (index == 0)
        types = {kCtFloat, kCtInt, kCtString, kCtBoolean};
}

void CInstAllEdit::GetOutputTypes(std::vector<int>& types, int index)
{
    GetInputTypes(types, index);
}

// Drawing and the mouse -------------------------------------------------------------------------

void CInstAllEdit::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                          const platform::RectF* clip, uint32_t flags)
{
    if (m_symbol != nullptr)
    {
        // The symbol's graphics are fitted to this component's width, text and drag state before
        // the base class draws them. The background reaches 0.4 units above and below the 2 units
        // of the text.
        if (CGraphicsObj* background = m_symbol->FindGraphic(CGOEditPrimitiveBackground::kKind))
            background->SetRect({0, -0.4f, m_bodyWidth + 2, 2.8f});
        if (auto* area = dynamic_cast<CGOEditPrimitiveEditArea*>(
                m_symbol->FindGraphic(CGOEditPrimitiveEditArea::kKind)))
        {
            // The text changes under the audio mutex, which a paint may only try: while it is
            // busy the text painted last stays, and a later paint shows the new one.
            {
                // Painting must not wait for the audio mutex, so the lock is tried once.
                // m_paintedText belongs to the painting and can be read below without the lock.
                std::unique_lock audio(GetAudioEngineMutex(), std::try_to_lock);
                if (audio.owns_lock())
                    m_paintedText = m_displayText;
                else
                    InvalidateEditArea();
            }
            // Handed over on each paint, also when the lock failed, so the graphic shows this
            // component's last known text.
            area->SetText(m_paintedText);
            area->SetRect(GetEditAreaRect());
        }
        if (auto* drag = dynamic_cast<CGOEditPrimitiveDragArea*>(
                m_symbol->FindGraphic(CGOEditPrimitiveDragArea::kKind)))
        {
            drag->SetRect(GetDragAreaRect());
            drag->SetDragDown(m_dragging);
        }
    }
    CInstProperty::DrawAt(graphics, position, zoom, clip, flags);
}

// The point is relative to the component. Only numbers offer the drag cursor, and the answer
// points to a member that the next call rewrites.
CMouseTarget* CInstAllEdit::GetMouseTarget(platform::PointF point)
{
    if ((m_valueType == kCtFloat || m_valueType == kCtInt) && Inside(GetDragAreaRect(), point))
    {
        m_mouseTarget.m_code = kDragCursor;
        return &m_mouseTarget;
    }
    if (Inside(GetEditAreaRect(), point))
    {
        m_mouseTarget.m_code = kTextCursor;
        return &m_mouseTarget;
    }
    return nullptr;
}

// For numbers, a press in the drag area starts a drag and a press elsewhere opens the in-place
// edit. A Boolean flips on a press, and a String goes straight to the in-place edit.
void CInstAllEdit::OnMouse(CMouseEventInfo& event)
{
    CSynth* synth = GetSynth();
    switch (m_valueType)
    {
    case kCtFloat:
    case kCtInt:
        // A press is ignored while this edit is being dragged or the mouse is already captured, so
        // two drags cannot overlap.
        if (event.m_kind == kMouseLeftDown && !m_dragging &&
            (synth == nullptr || synth->m_mouseCaptures.empty()))
        {
            const platform::PointF local{event.m_point.X - float(m_x),
                                         event.m_point.Y - float(m_y)};
            if (Inside(GetDragAreaRect(), local))
            {
                if (synth != nullptr)
                    synth->CaptureMouse();
                m_dragging = true;
                m_dragStep = 0;
                // The starting value and point are fixed here, and ApplyDrag works from them for
                // the whole drag. The value is read under the mutex because a trigger may be
                // changing it.
                OptionalAudioEngineGuard lock(GetSynth() != nullptr);
                m_dragStartValue = m_valueType == kCtInt ? float(m_intValue) : m_floatValue;
                m_dragStartPoint = event.m_point;
            }
            else
                OpenInPlaceEdit();
        }
        else if (event.m_kind == kMouseCaptureEnded && m_dragging)
        {
            // Cleared before the capture is released, so a further capture event arriving
            // meanwhile finds no drag in progress. The end point is still applied afterwards.
            m_dragging = false;
            if (synth != nullptr && synth->m_schematicWnd != nullptr)
                synth->m_schematicWnd->ReleaseCapture();
            ApplyDrag(event);
        }
        else if (event.m_kind == kMouseCapturedMove && m_dragging)
            ApplyDrag(event);
        return;
    case kCtBoolean:
        if (event.m_kind != kMouseLeftDown)
            return;
        {
            std::string before;
            std::string after;
            {
                // The flip and both copies of the text are made under one lock, so the recorded
                // states belong to this click even if a trigger changes the value right after it.
                OptionalAudioEngineGuard lock(GetSynth() != nullptr);
                before = m_displayText;
                m_boolValue = !m_boolValue;
                m_displayText = m_boolValue ? "True" : "False";
                after = m_displayText;
            }
            // The trigger and the undo record come after the lock has ended, since both run code
            // outside this component.
            TriggerChange();
            RecordChange(before, after, 0, 0);
            return;
        }
    default:
        if (event.m_kind == kMouseLeftDown)
            OpenInPlaceEdit();
        return;
    }
}

// Vertical movement changes the value and horizontal movement sets the size of the step. The
// result is worked out from the start of the drag each time, so many small mouse events do not add
// up rounding errors.
void CInstAllEdit::ApplyDrag(const CMouseEventInfo& event)
{
    const float zoom = m_parent != nullptr ? m_parent->m_zoom : 1.0f;
    const platform::PointF delta =
        ScalePointF({event.m_point.X - m_dragStartPoint.X, event.m_point.Y - m_dragStartPoint.Y},
                    zoom * 0.125f);
    const float dx = delta.X;
    const float dy = delta.Y;
    float step = 0;
    // Small vertical movement leaves the step at 0 and so the value at its start, which keeps a
    // plain press and release from changing the number.
    if (std::fabs(dy) > 1)
    {
        const bool control = IsKeyHeld(platform::kVkControl);
        // With Control held the step moves through powers of ten, one for every 4 units sideways.
        // A dx of 9 gives q = 2 and so a step of 100; a dx of -9 gives q = -2 and a Float step of
        // 0.01.
        const int q = int(std::trunc(dx)) / 4;
        if (m_valueType == kCtFloat && control)
        {
            // The powers are capped on both sides, so a Float step stays between 0.000001 and
            // 100000 however far the mouse goes.
            if (dx > 0)
                step = float(std::min(std::pow(10.0, q), 100000.0));
            else if (dx == 0)
                step = 1;
            else
                step = float(1.0 / std::min(std::pow(10.0, -q), 1000000.0));
        }
        else if (m_valueType == kCtFloat)
        {
            // Without Control the step changes smoothly. To the right it is the distance itself;
            // to the left it shrinks tenfold for every 10 units, so a dx of -10 gives 0.1 and -20
            // gives 0.01.
            if (dx > 0)
                step = dx;
            else if (dx < 0)
                step = float(1.0 / std::pow(10.0, std::fabs(dx) / 10));
        }
        else if (control)
        {
            // An Int has no steps below 1. The loop stops at 100000, so the multiplication cannot
            // overflow however large q is, and a negative q leaves the power at 1.
            int32_t power = 1;
            for (int i = 0; i < q && power < 100000; ++i)
                power *= 10;
            step = dx > 0 ? float(std::min(power, 100000)) : 1;
        }
        else
            step = dx > 0 ? float(std::min(std::pow(10.0, dx / 4), 100000.0)) : 1;
    }
    // Shift holds the step reached so far, so the mouse can wander sideways during a long vertical
    // drag without changing it.
    if (IsKeyHeld(platform::kVkShift))
        step = m_dragStep;
    m_dragStep = step;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        if (m_valueType == kCtFloat)
        {
            // Screen coordinates grow downwards, so moving up gives a negative dy and raises the
            // value. From 5, a dy of -3.4 with a step of 0.1 gives 5.3.
            m_floatValue = m_dragStartValue - std::trunc(dy) * step;
            UpdateText();
        }
        else
        {
            // TruncatedInt keeps the result inside the int range, so a long drag with a large step
            // stops at the limit instead of overflowing.
            m_intValue = TruncatedInt(m_dragStartValue - std::trunc(std::trunc(dy) * step - 0.5f));
            m_displayText = platform::Format("%d", m_intValue);
        }
    }
    TriggerChange();
    InvalidateEditArea();
}

// Sends a change made by the mouse to the output and the property control in one pass. The id is
// stored first: OnPropertyValue then ignores the control reporting this same pass, and a pull
// during it does not replace the new value from the input.
void CInstAllEdit::TriggerChange()
{
    m_lastTriggerPassId = NewPassId();
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(m_lastTriggerPassId);
    TriggerPropertyControl(m_lastTriggerPassId);
}

// Does nothing unless the edit is in a property panel and has its item, so callers need not test
// for either.
void CInstAllEdit::TriggerPropertyControl(int32_t passId)
{
    if (m_inPanel && m_propertyItem != nullptr)
        m_propertyItem->L2R_TriggerId(passId, 1);
}

void CInstAllEdit::InvalidateEditArea()
{
    Invalidate(GetEditAreaRect());
}

// Reports a finished change with its texts before and after, so the window can record it for undo.
// Without a synth there is no window to tell and nothing is recorded.
void CInstAllEdit::RecordChange(const std::string& before, const std::string& after,
                                uint8_t moveNext, uint8_t rePress)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    auto record = std::make_unique<CEditFinishedNotify>();
    record->component = this;
    record->moveNext = moveNext;
    record->rePress = rePress;
    record->before = std::make_unique<CEditStateData>(before);
    record->after = std::make_unique<CEditStateData>(after);
    // While the window handles the record, text changes that come back here send no triggers. The
    // flag is then set to false, not to its earlier state, so this must not be called inside
    // another suppressed stretch that still needs it.
    m_suppress = true;
    SendEditFinished(synth->m_schematicWnd, CEditFinishedNotify::kInPlaceEdit, std::move(record));
    m_suppress = false;
}

// The in-place edit -----------------------------------------------------------------------------

void CInstAllEdit::OpenInPlaceEdit()
{
    // A body too narrow for text has no usable edit area, and then no edit window is opened.
    const platform::RectF edit = GetEditAreaRect();
    CSynth* synth = GetSynth();
    if (!(edit.Width > FLT_EPSILON && edit.Height > FLT_EPSILON) || synth == nullptr ||
        synth->m_schematicWnd == nullptr)
        return;
    // The window needs pixels of the schematic view: the component's position is added in grid
    // units, then the zoom is applied, then the view origin is taken off. Without a parent, the
    // zoom is 1 and the origin 0.
    const float zoom = m_parent != nullptr ? m_parent->m_zoom : 1.0f;
    const float originX = m_parent != nullptr ? m_parent->m_viewOriginX : 0.0f;
    const float originY = m_parent != nullptr ? m_parent->m_viewOriginY : 0.0f;
    const float x = (edit.X + float(m_x)) * zoom - originX;
    const float y = (edit.Y + float(m_y)) * zoom - originY;
    const float w = edit.Width * zoom;
    const float h = edit.Height * zoom;
    // Rounding goes inwards and leaves a margin of at least one pixel, so the frame around the
    // text stays visible. A left edge of 10.2 with a width of 50 gives 12 to 59.
    const platform::WindowRect rect{int32_t(std::ceil(x + 1)), int32_t(std::ceil(y + 1)),
                                    int32_t(std::trunc(x + w)) - 1, int32_t(std::trunc(y + h)) - 1};
    if (!m_inPlaceEdit)
        m_inPlaceEdit = std::make_unique<CEditAutoClose>(this);
    // The old window goes before the flag is set. If closing it reports a finished edit,
    // RecordChange sets m_suppress to false, which would undo the protection needed below.
    if (m_inPlaceEdit->Exists())
        m_inPlaceEdit->Destroy();
    m_suppress = true;
    if (m_inPlaceEdit->CreateEdit(kInPlaceEditStyle, rect, synth->m_schematicWnd->GetHandle(),
                                  kInPlaceEditId))
    {
        m_inPlaceEdit->SetTextColor(
            GetSchematicSetting(kStyleColorEditPrimitiveEditActiveText)->colour);
        m_inPlaceEdit->SetBackgroundColor(
            GetSchematicSetting(kStyleColorEditPrimitiveEditActiveBackground)->colour);
        // Set while m_suppress is true, so the notification this causes is dropped in
        // OnEditChanged. With the whole text selected afterwards, the first key typed replaces it.
        m_inPlaceEdit->SetText(CopyDisplayText());
        m_inPlaceEdit->SetFocus();
        m_inPlaceEdit->SelectAll();
    }
    m_suppress = false;
}

// Each change is applied at once, so the value and the output follow the typing before the edit is
// closed.
void CInstAllEdit::OnEditChanged(const std::string& text)
{
    // The edit's own notification for the text it is opened with changes nothing: applying the
    // shown text would round a Float to its "%g" form (1234567 shown as 1.23457e+006 would become
    // 1234570) without the user typing anything.
    if (m_suppress)
        return;
    SetDisplayText(text);
}

// The value was already set by OnEditChanged, so this just passes on the texts from the start and
// the end of the edit for the undo record.
void CInstAllEdit::OnEditFinished(const std::string& startText, const std::string& finalText,
                                  bool moveNext, bool second)
{
    // The window records only a changed text; Tab moves on to the next edit either way.
    RecordChange(startText, finalText, moveNext ? 1 : 0, second ? 1 : 0);
}

// Puts back a recorded text by the same path as typed text, so the output is triggered unless
// m_suppress is set. A state of another kind is ignored.
void CInstAllEdit::SetData(CStateData* stateData)
{
    if (auto* state = dynamic_cast<CEditStateData*>(stateData))
        SetDisplayText(state->m_text);
}

// The state is newly made and not kept here, so the caller has to take ownership of it.
CStateData* CInstAllEdit::GetData()
{
    return new CEditStateData(CopyDisplayText());
}

// The property control --------------------------------------------------------------------------

void CInstAllEdit::CreatePropertyControl()
{
    // A module that is already there is kept, so calling this again does not build a second
    // control.
    if (m_propertyItem == nullptr || m_propertyItem->GetModule() != nullptr)
        return;
    // The resource has to be registered before LoadFromResource below can find it. A Boolean gets
    // the check box, and the other three types share the edit control.
    if (m_valueType == kCtBoolean)
        RegisterCheckBoxResource();
    else
        RegisterEditControlResource();
    auto* module = new CInstCustom(1, nullptr, {0, 0}, GetSynth());
    module->LoadFromResource(m_valueType == kCtBoolean ? kCheckBoxResource : kEditControlResource);
    m_propertyItem->SetModule(module);
}

// Takes a value the user set in the property control. It is read, shown and sent on to the output
// in the same pass, but not sent back to the control it came from.
void CInstAllEdit::OnPropertyValue(int32_t passId, int)
{
    // A report in the pass this edit sent last is the control answering our own trigger. Reading
    // it would start the same change again.
    if (m_propertyItem == nullptr || passId == m_lastTriggerPassId)
        return;
    m_lastTriggerPassId = passId;
    ReadEmbeddedControl(passId);
    UpdateText();
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
    InvalidateEditArea();
}

// The item is used without a test, so the caller must have made sure that it exists.
void CInstAllEdit::ReadEmbeddedControl(int32_t passId)
{
    CEmbeddedModule& item = *m_propertyItem;
    PutValue([&] { return item.R2L_GetFloat(passId, 0); },
             [&] { return item.R2L_GetInt(passId, 0); },
             [&] { return item.R2L_GetBoolean(passId, 0); },
             [&] { return item.R2L_GetString(passId, 0); });
}

// Stores a value from either the input or the property control. Just the function for the current
// type is called, so the source is asked once and in the right type.
template <typename Float, typename Int, typename Boolean, typename Text>
void CInstAllEdit::PutValue(const Float& askFloat, const Int& askInt, const Boolean& askBoolean,
                            const Text& askText)
{
    // The value is asked outside the audio mutex and put in place under it.
    switch (m_valueType)
    {
    case kCtFloat:
    {
        const float value = askFloat();
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_floatValue = value;
        break;
    }
    case kCtInt:
    {
        const int32_t value = askInt();
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_intValue = value;
        break;
    }
    case kCtBoolean:
    {
        const bool value = askBoolean();
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_boolValue = value;
        break;
    }
    default:
        // No lock is taken here, because SetStringValue takes it once the text has been fetched.
        SetStringValue(askText());
        break;
    }
}

// Triggers, pulls and MIDI ----------------------------------------------------------------------

void CInstAllEdit::ReadInput(int32_t passId)
{
    CConnectorIn* input = GetInput(0);
    if (input == nullptr)
        return;
    // Asking the input may run other components, and PutValue does that before it takes the mutex.
    PutValue([&] { return input->GetFloat(passId); }, [&] { return input->GetInt(passId); },
             [&] { return input->GetBoolean(passId); }, [&] { return input->GetString(passId); });
}

// A trigger reads the input, refreshes the text and passes on to the output and the property
// control. The pass id is stored first, so if reading the input leads back here in a loop, the
// held value is answered instead of the input being asked again.
void CInstAllEdit::L2R_TriggerId(int32_t passId, int)
{
    m_lastTriggerPassId = passId;
    ReadInput(passId);
    UpdateText();
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(passId);
    TriggerPropertyControl(passId);
    InvalidateEditArea();
}

// Decides whether a request for the value should first fetch a new one from the input. It also
// marks the pass as seen, so it must be called just once for a request.
bool CInstAllEdit::TakesPull(int32_t passId)
{
    if (passId == m_lastPullPassId)
        return false;
    // Stored before the other tests, so a second request in this pass gets the held value. That
    // also ends a loop of links that leads back to this component.
    m_lastPullPassId = passId;
    if (passId == m_lastTriggerPassId || !IsInTrigger())
        return false;
    // Without a link the edit is the source of the value, and a pull must not overwrite what the
    // user typed.
    CConnectorIn* input = GetInput(0);
    return input != nullptr && input->HasLinks();
}

// A request reads, and a pull changes, the value under the audio mutex, under which every other
// change is made (a paint only tries it, and while it is busy answers its earlier value); what
// a request builds from the String value goes into an answer of the requesting thread's own,
// kept until that thread asks again.

template <typename T, typename Pull>
T CInstAllEdit::PulledValue(CPaintKept<T>& painted, int32_t passId, const T& value,
                            const Pull& pull)
{
    // The value has to be a reference to the member itself. It is returned after the pull has
    // changed that member, so a copy made earlier would answer the old value.
    return painted.Read(GetSynth(),
                        [&]
                        {
                            if (TakesPull(passId))
                            {
                                pull(*GetInput(0));
                                // Keeps the shown text in step with a value that arrived by a
                                // pull, without sending a trigger.
                                UpdateText();
                            }
                            return value;
                        });
}

float CInstAllEdit::R2L_GetFloat(int32_t passId, int)
{
    return PulledValue(m_paintedFloat, passId, m_floatValue,
                       [&](CConnectorIn& input) { m_floatValue = input.GetFloat(passId); });
}

int32_t CInstAllEdit::R2L_GetInt(int32_t passId, int)
{
    return PulledValue(m_paintedInt, passId, m_intValue,
                       [&](CConnectorIn& input) { m_intValue = input.GetInt(passId); });
}

bool CInstAllEdit::R2L_GetBoolean(int32_t passId, int)
{
    return PulledValue(m_paintedBoolean, passId, m_boolValue,
                       [&](CConnectorIn& input) { m_boolValue = input.GetBoolean(passId); });
}

std::string CInstAllEdit::R2L_GetString(int32_t passId, int)
{
    return StringValue(passId);
}

// The common source for the requests that parse text, so an area, a point, a colour or a font also
// brings the String value up to date from the input first.
std::string CInstAllEdit::StringValue(int32_t passId)
{
    return PulledValue(m_paintedString, passId, m_stringValue,
                       [&](CConnectorIn& input) { SetStringValue(input.GetString(passId)); });
}

platform::RectF* CInstAllEdit::R2L_GetArea(int32_t passId, int)
{
    // The area is parsed from the comma-separated text on each request and kept among this
    // thread's answers, because the caller gets a pointer and not a copy.
    platform::RectF area = AreaFromParts(TextParts(StringValue(passId), ",", false));
    return m_answers.areas.Keep(GetSynth(), area);
}

platform::PointF CInstAllEdit::R2L_GetPoint(int32_t passId, int)
{
    return PointFromParts(TextParts(StringValue(passId), ",", false));
}

platform::Color* CInstAllEdit::R2L_GetColor(int32_t passId, int)
{
    platform::Color colour(ParseColorText(StringValue(passId)));
    return m_answers.colours.Keep(GetSynth(), colour);
}

CPaintTool* CInstAllEdit::R2L_GetPaintTool(int32_t passId, int)
{
    std::unique_ptr<CPaintTool> tool = PaintToolFromStyleText(StringValue(passId));
    // The pointer stays owned by the kept answer, so the caller must not delete it. The colours,
    // fonts and formats are handed out in the same way.
    return m_answers.paintTools.Keep(GetSynth(), tool)->get();
}

platform::Font* CInstAllEdit::R2L_GetFont(int32_t passId, float zoom, int)
{
    // Face, size and style; a part the text does not have keeps Arial, 1 or plain.
    const std::vector<std::string> parts = TextParts(StringValue(passId), ",", false);
    // The size needs a second part and the style a third: "Arial,12" gives size 12 with no style
    // part, and "Arial" alone gives size 1.
    std::unique_ptr<platform::Font> font = FontFromParts(
        parts.empty() ? std::string("Arial") : parts[0],
        parts.size() < 2 ? 1.0f : TextPartFloat(parts[1]), TextPartAt(parts, 2), zoom);
    return m_answers.fonts.Keep(GetSynth(), font)->get();
}

platform::StringFormat* CInstAllEdit::R2L_GetStringFormat(int32_t passId, int)
{
    std::unique_ptr<platform::StringFormat> format =
        StringFormatFromParts(TextParts(StringValue(passId), ",", false));
    return m_answers.formats.Keep(GetSynth(), format)->get();
}

// Splits the String value at its commas and converts each part with the given function. The
// version goes along with the text, so an answer is tied to the text it was built from.
template <typename A, typename Element>
A* CInstAllEdit::ArrayAnswer(CThreadAnswers<CVersionedAnswer<A>>& answers, const Element& element)
{
    // An empty String value answers no array.
    return VersionedAnswer(GetSynth(), answers, m_stringVersion, m_stringValue,
                           [&element](const std::string& text)
                           {
                               std::unique_ptr<A> array;
                               if (text.empty())
                                   return array;
                               array = std::make_unique<A>();
                               for (const std::string& part : TextParts(text, ",", false))
                                   array->push_back(element(part));
                               return array;
                           });
}

// The array requests ignore the pass id and do not pull: they answer from the String value as it
// stands, so a new text has to arrive by a trigger or another change first.
CInst::FloatArray* CInstAllEdit::R2L_GetFloatArray(int32_t, int)
{
    return ArrayAnswer(m_answers.floatArrays,
                       [](const std::string& part) { return TextPartFloat(part); });
}

CInst::IntArray* CInstAllEdit::R2L_GetIntArray(int32_t, int)
{
    // A part is read up to the first character that does not belong to a whole number: "3.9" gives
    // 3, and "x" gives 0.
    return ArrayAnswer(m_answers.intArrays,
                       [](const std::string& part) { return int32_t(std::atoi(part.c_str())); });
}

CInst::StringArray* CInstAllEdit::R2L_GetStringArray(int32_t, int)
{
    return ArrayAnswer(m_answers.stringArrays, [](const std::string& part) { return part; });
}

CInst::PointArray* CInstAllEdit::R2L_GetPointArray(int32_t, int)
{
    // Points are parsed from the whole text and not part by part, since one point needs more than
    // one number. That is why ArrayAnswer is not used here.
    return VersionedAnswer(GetSynth(), m_answers.pointArrays, m_stringVersion, m_stringValue,
                           [](const std::string& text) {
                               return text.empty() ? nullptr
                                                   : std::make_unique<PointArray>(
                                                         PointsFromText(text, false));
                           });
}

// A String edit shows the MIDI message as text and passes it on like typed text, triggers
// included. Edits of the other types ignore it.
void CInstAllEdit::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    if (m_valueType != kCtString)
        return;
    std::string text = MidiMessageText(message);
    // A message that has no text leaves the current one standing.
    if (text.empty())
        return;
    SetDisplayText(std::move(text));
    InvalidateEditArea();
}
