/*
 * Keeps one block of text, paints it through a body editor, edits it in a second editor with its
 * own window, and answers it parsed as many value types. New text comes from a trigger, a MIDI
 * message, the in-place editor, SetData or Load; all but Load fire output 0 afterwards, and
 * readers then pull the value through the R2L methods. Single values are parsed at each request,
 * while arrays are kept per thread until m_textVersion moves on. The GUI thread publishes in
 * m_editing whether an edit is open, and SetText yields to it.
 */
#include "primitives/gui/InstMultiLineEdit.h"

#include "editor/code/MultiLineEditor.h"
#include "editor/code/TextBody.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "engine/Helpers.h"
#include "engine/InstAudioDeferred.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/OutputTrigger.h"
#include "graph/StoredGeometry.h"
#include "platform/Archive.h"
#include "platform/draw/Font.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/TextValues.h"
#include "primitives/gui/draw/PaintTool.h"
#include "primitives/gui/draw/StyleParsers.h"
#include "registry/PrimitiveSymbol.h"
#include "style/SchematicStyle.h"

#include <cmath>

namespace
{

// Upper case only, because R2L_GetBoolean compares them with the text turned to upper case.
constexpr const char* kTrueWords[] = {"TRUE", "YES", "T", "Y", "ON"};
constexpr int32_t kScrollUpStyle = 198;
constexpr int32_t kScrollDownStyle = 199;
constexpr uint32_t kUnknownColour = 0xFFFF0000;
constexpr int32_t kTextAreaPart = 1;

} // namespace

// The base is given kTypeId whatever id was asked for, so a component made under the retired id
// acts as the present type. The id asked for is kept so that Load can choose the stored layout.
CInstMultiLineEdit::CInstMultiLineEdit(int16_t typeId, CInstCustom* parent,
                                       platform::PointF position)
    : CInst(kTypeId, parent, position), m_createdTypeId(typeId)
{
}

CInstMultiLineEdit::~CInstMultiLineEdit() = default;

std::string CInstMultiLineEdit::GetName()
{
    return ComponentText(23645, "Multi-line Edit");
}

std::string CInstMultiLineEdit::GetHelpText()
{
    return ComponentText(23644, "A text box on the schematic that hands its text on.");
}

void CInstMultiLineEdit::Load(platform::Archive& archive, int version)
{
    // The retired layout holds no size and no markers, so a new component keeps its default 10 by
    // 14.
    if (m_createdTypeId == kRetiredTypeId)
    {
        m_state.text = archive.ReadString();
    }
    else
    {
        // The reads must follow the order in which Save writes: width, height, text, markers.
        m_width = ReadStoredGridValue(archive);
        m_height = ReadStoredGridValue(archive);
        m_state.text = archive.ReadString();
        LoadLineMarkers(archive, version, m_state.markers);
    }
    m_state.firstLine = 0;
    // Resize takes the outer size and subtracts the same 4 and 2, so a stored width of 100 goes in
    // as 104 and comes out as 100. Going through it also rounds the size, applies the minimum and
    // places the outputs.
    Resize({m_width + 4, m_height + 2});
    MarkStale();
    // No editor is made just for loading; GetBodyEditor passes m_state along when one is first
    // asked for.
    if (m_bodyEditor)
        m_bodyEditor->SetState(m_state);
}

void CInstMultiLineEdit::Save(platform::Archive& archive)
{
    // Working from a copy keeps the audio mutex free while the archive is written.
    const CMultiLineStateData state = CopyState();
    archive << m_width << m_height;
    archive.WriteString(state.text);
    SaveLineMarkers(archive, state.markers);
}

CMultiLineStateData CInstMultiLineEdit::CopyState()
{
    OptionalAudioEngineGuard lock(GetSynth() != nullptr);
    return m_state;
}

// Converts an outer size to the text area's size and reports whether that changed. A size of 104
// by 52 gives 100 by 50 with the outputs at offset 102; a size of 3 by 1 is raised to the minimum
// of 1 by 2.
bool CInstMultiLineEdit::Resize(platform::PointF size)
{
    const float width = std::round(std::max(size.X - 4, 1.0f));
    const float height = std::round(std::max(size.Y - 2, 2.0f));
    const bool changed = width != m_width || height != m_height;
    m_width = width;
    m_height = height;
    for (CConnectorOut* output : m_outputs)
        output->m_xOffset = int16_t(m_width + 2);
    return changed;
}

bool CInstMultiLineEdit::HasBodyControl()
{
    return true;
}

platform::RectF CInstMultiLineEdit::GetRect(float zoom)
{
    return TextBodyRect({float(m_x), float(m_y)}, m_width, m_height, zoom);
}

platform::RectF CInstMultiLineEdit::GetLabelRect(platform::PointF point)
{
    return TextBodyLabelRect(point, m_width);
}

CMultiLineEditor& CInstMultiLineEdit::GetBodyEditor()
{
    return TextBodyEditor(m_bodyEditor, this, m_state);
}

CMultiLineEditor& CInstMultiLineEdit::GetEditingEditor()
{
    return TextBodyEditor(m_editingEditor, this, m_state);
}

bool CInstMultiLineEdit::IsEditorShown() const
{
    return m_editingEditor && m_editingEditor->HasWindow() && m_editingEditor->IsShown();
}

// A caller that holds the GUI state asks the window and refreshes m_editing on the way, which is
// why that field is mutable. Another thread must not ask the window and takes the last published
// value, which may lag behind until the GUI thread looks again.
bool CInstMultiLineEdit::IsEditing() const
{
    if (!CInstAudioDeferred::HoldsGuiState())
        return m_editing.load(std::memory_order_acquire);
    const bool editing = IsEditorShown();
    m_editing.store(editing, std::memory_order_release);
    return editing;
}

void CInstMultiLineEdit::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                                const platform::RectF* clip, uint32_t flags)
{
    if (m_reload.load(std::memory_order_relaxed))
    {
        // The text changes under the audio mutex, which a paint may only try: while it is busy
        // a later paint takes the new text.
        std::unique_lock audio(GetAudioEngineMutex(), std::try_to_lock);
        if (audio.owns_lock())
        {
            // Cleared while the mutex is held. SetText raises the flag after it has changed the
            // text, so a text that arrives after this copy raises it again and is taken by a later
            // paint.
            m_reload.store(false, std::memory_order_relaxed);
            const CMultiLineStateData state = m_state;
            // Released before the editor takes the text, so other users of the audio mutex do not
            // wait for that work.
            audio.unlock();
            GetBodyEditor().SetState(state);
        }
        else
        {
            // Asks for the later paint; without it the old text could stay on show until something
            // else caused one.
            Invalidate({1, 0, m_width, m_height});
        }
    }
    PlaceTextBodyGraphics(GetSymbol(), m_width, m_height);
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstMultiLineEdit::DrawBody(platform::Graphics* graphics, platform::PointF position,
                                  float zoom, const platform::RectF* clip, uint32_t)
{
    const platform::WindowRect rect = TextBodyEditRect(position, m_width, m_height, zoom, {0, 0});
    CMultiLineEditor& editor = GetBodyEditor();
    editor.Draw(graphics, rect.left, rect.top, rect.right, rect.bottom, zoom, clip);
    CPrimitiveSymbol* symbol = GetSymbol();
    // The text is already painted here; only the scroll marks depend on the symbol having an edit
    // area graphic.
    if (graphics == nullptr || GetSynth() == nullptr || symbol == nullptr ||
        symbol->FindGraphic(CGOEditPrimitiveEditArea::kKind) == nullptr)
        return;
    DrawTextBodyScrollMarks(*graphics, rect, zoom, editor, kScrollUpStyle, kScrollDownStyle);
}

void CInstMultiLineEdit::OnMouse(CMouseEventInfo& event)
{
    if (event.m_kind == kMouseLeftDown)
    {
        BeginEditing(event.m_point);
    }
    else if (event.m_kind == kMouseWheel)
    {
        CMultiLineEditor& editor = GetBodyEditor();
        if (ScrollTextBody(editor, event.m_wheel))
        {
            {
                // The scroll position is part of the state, so Save's copy, GetData and the next
                // in-place edit see the line the wheel reached.
                OptionalAudioEngineGuard lock(GetSynth() != nullptr);
                m_state.firstLine = editor.GetFirstVisibleLine();
            }
            editor.FreeBackBuffer();
            Invalidate({1, 0, m_width, m_height});
        }
        // Claimed even when the text did not scroll.
        event.m_claimed = true;
    }
    else
    {
        CInst::OnMouse(event);
    }
}

// The text area starts one unit in from the left: with the default 10 by 14, x runs from 1 up to
// but not including 11, and y from 0 up to but not including 14. The Invalidate calls name the
// same rectangle. The result points to a member that is reused, so the caller must not free it.
CMouseTarget* CInstMultiLineEdit::GetMouseTarget(platform::PointF point)
{
    if (point.X < 1 || point.X >= m_width + 1 || point.Y < 0 || point.Y >= m_height)
        return nullptr;
    m_target.m_code = kTextAreaPart;
    return &m_target;
}

void CInstMultiLineEdit::BeginEditing(platform::PointF point)
{
    CSynth* synth = GetSynth();
    // A press while an edit is open changes nothing here, so the text being typed is not replaced
    // by a fresh copy of the state.
    if (IsEditing() || synth == nullptr || synth->m_schematicWnd == nullptr ||
        !synth->m_schematicWnd->Exists())
        return;
    CMultiLineEditor& editor = GetEditingEditor();
    // The window of an edit that ended is hidden by then; a new edit makes it anew.
    editor.Destroy();
    editor.SetState(CopyState());
    // The editor is placed in window coordinates, hence the module's zoom and view origin; without
    // a parent they are 1 and zero.
    const float zoom = m_parent != nullptr ? m_parent->m_zoom : 1.0f;
    const platform::PointF offset =
        m_parent != nullptr ? platform::PointF{m_parent->m_viewOriginX, m_parent->m_viewOriginY}
                            : platform::PointF{0, 0};
    const platform::WindowRect rect =
        TextBodyEditRect({float(m_x), float(m_y)}, m_width, m_height, zoom, offset);
    if (!editor.CreateEditor(rect, synth->m_schematicWnd->GetHandle()))
        return;
    // Published at once, so that triggers on other threads leave the text alone from now on.
    m_editing.store(IsEditorShown(), std::memory_order_release);
    // A press inside the text puts the caret where it landed.
    if (point.X > float(m_x) && point.Y > float(m_y))
        PressTextBodyEditor(editor, point, zoom, offset);
}

void CInstMultiLineEdit::SetData(CStateData* stateData)
{
    auto* state = dynamic_cast<CMultiLineStateData*>(stateData);
    // The cast gives null both for a null pointer and for a state of another kind; either leaves
    // the text as it is.
    if (state == nullptr)
        return;
    const CMultiLineStateData taken = *state;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_state = taken;
        MarkStale();
    }
    // Both editors take the state, so an edit in progress does not go on with the text from
    // before.
    GetBodyEditor().SetState(taken);
    GetEditingEditor().SetState(taken);
    TriggerOutput(*this, 0, NewPassId());
}

CStateData* CInstMultiLineEdit::GetData()
{
    // Made with new and not kept here, so the object belongs to the caller.
    return new CMultiLineStateData(CopyState());
}

bool CInstMultiLineEdit::IsMidiDeferred()
{
    return true;
}

// Must follow each change of the text, under the same lock. The array answers compare this count,
// and without the step their readers would go on getting arrays parsed from the old text.
void CInstMultiLineEdit::MarkStale()
{
    ++m_textVersion;
}

void CInstMultiLineEdit::SetText(const std::string& text, int32_t passId)
{
    // The text is dropped, not queued, and the output does not fire: the user's edit wins.
    if (IsEditing())
        return;
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        // An unchanged text also fires nothing, so sending the same text repeatedly causes no
        // passes downstream.
        if (text == m_state.text)
            return;
        m_state.text = text;
        // Markers and scroll position refer to lines of the old text, so they go with it.
        m_state.markers.clear();
        m_state.firstLine = 0;
        MarkStale();
    }
    // This may run on a thread other than the GUI thread, so the body's editor is not touched
    // here; DrawAt hands it the text at the next paint.
    m_reload.store(true, std::memory_order_relaxed);
    TriggerOutput(*this, 0, passId);
    Invalidate({1, 0, m_width, m_height});
}

void CInstMultiLineEdit::L2R_TriggerId(int32_t passId, int index)
{
    if (index == 0)
        if (CConnectorIn* input = GetInput(0))
            SetText(input->GetString(passId), passId);
}

void CInstMultiLineEdit::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int)
{
    const std::string text = MidiMessageText(message);
    // A message without a description leaves the present text in place.
    if (!text.empty())
        SetText(text, passId);
}

// Reading the text as values -------------------------------------------------------------------

namespace
{

std::vector<std::string> PartsOf(const std::string& text)
{
    // Line breaks are brought to one form before the split, so the parts do not depend on which
    // kind the text came with.
    std::vector<std::string> parts;
    SplitString(WithCrLfLineBreaks(text), parts, ",", true, true);
    return parts;
}

} // namespace

std::string CInstMultiLineEdit::Text()
{
    return m_paintedText.Read(GetSynth(), [this] { return m_state.text; });
}

// The whole text must be one of the words, with ASCII case ignored: "on" and "Yes" are true, while
// "1" and an empty text are false.
bool CInstMultiLineEdit::R2L_GetBoolean(int32_t, int)
{
    const std::string upper = UpperAscii(Text());
    for (const char* word : kTrueWords)
        if (upper == word)
            return true;
    return false;
}

std::string CInstMultiLineEdit::R2L_GetString(int32_t, int)
{
    return Text();
}

platform::RectF* CInstMultiLineEdit::R2L_GetArea(int32_t, int)
{
    platform::RectF area = AreaFromParts(PartsOf(Text()));
    return m_answers.areas.Keep(GetSynth(), area);
}

platform::PointF CInstMultiLineEdit::R2L_GetPoint(int32_t, int)
{
    return PointFromParts(PartsOf(Text()));
}

platform::StringFormat* CInstMultiLineEdit::R2L_GetStringFormat(int32_t, int)
{
    std::unique_ptr<platform::StringFormat> format = StringFormatFromParts(PartsOf(Text()));
    // The kept unique_ptr still owns the format; the caller borrows the raw pointer and must not
    // delete it. The paint tool and the font are lent in the same way.
    return m_answers.formats.Keep(GetSynth(), format)->get();
}

platform::Color* CInstMultiLineEdit::R2L_GetColor(int32_t, int)
{
    platform::Color colour(ParseColorText(Text()));
    return m_answers.colours.Keep(GetSynth(), colour);
}

CPaintTool* CInstMultiLineEdit::R2L_GetPaintTool(int32_t, int)
{
    std::unique_ptr<CPaintTool> tool = PaintToolFromStyleText(Text());
    return m_answers.paintTools.Keep(GetSynth(), tool)->get();
}

platform::Font* CInstMultiLineEdit::R2L_GetFont(int32_t, float zoom, int)
{
    const std::vector<std::string> parts = PartsOf(Text());
    // A name counts only together with a size: "Georgia,12" gives that font at 12, but "Georgia"
    // alone falls back to Arial at size 1.
    const bool named = parts.size() >= 2;
    std::unique_ptr<platform::Font> font =
        FontFromParts(named ? parts[0] : std::string("Arial"),
                      named ? TextPartFloat(parts[1]) : 1.0f, TextPartAt(parts, 2), zoom);
    return m_answers.fonts.Keep(GetSynth(), font)->get();
}

// The builder returns its array by value and the lambda moves it to the heap, where the thread's
// answer owns it. Asking again while the version is unchanged gives back that array without
// parsing.
template <typename A, typename Build>
A* CInstMultiLineEdit::ArrayAnswer(CThreadAnswers<CVersionedAnswer<A>>& answers, const Build& build)
{
    return VersionedAnswer(GetSynth(), answers, m_textVersion, m_state.text,
                           [&build](const std::string& text)
                           { return std::make_unique<A>(build(text)); });
}

CInst::FloatArray* CInstMultiLineEdit::R2L_GetFloatArray(int32_t, int)
{
    return ArrayAnswer(m_answers.floatArrays,
                       [](const std::string& text)
                       {
                           FloatArray values;
                           for (const std::string& part : PartsOf(text))
                               values.push_back(TextPartFloat(part));
                           return values;
                       });
}

CInst::IntArray* CInstMultiLineEdit::R2L_GetIntArray(int32_t, int)
{
    return ArrayAnswer(m_answers.intArrays,
                       [](const std::string& text)
                       {
                           IntArray values;
                           for (const std::string& part : PartsOf(text))
                               values.push_back(std::atoi(part.c_str()));
                           return values;
                       });
}

CInst::StringArray* CInstMultiLineEdit::R2L_GetStringArray(int32_t, int)
{
    return ArrayAnswer(m_answers.stringArrays, PartsOf);
}

CInst::PointArray* CInstMultiLineEdit::R2L_GetPointArray(int32_t, int)
{
    // Works on the text itself rather than on PartsOf, since PointsFromText does its own
    // splitting.
    return ArrayAnswer(m_answers.pointArrays, [](const std::string& text)
                       { return PointsFromText(WithCrLfLineBreaks(text), true); });
}

// The editors ------------------------------------------------------------------------------------

float CInstMultiLineEdit::GetFontHeight()
{
    // Follows the module's zoom: 2 at zoom 1, 3 at zoom 1.5.
    return 2 * (m_parent != nullptr ? m_parent->m_zoom : 1.0f);
}

// Passes an edit on while it is still going: the state is replaced and the output fires at each
// reported change. The body's editor is left alone until OnEditFinished.
void CInstMultiLineEdit::OnEditChanged()
{
    // Starting from the present state keeps whatever the editor's GetState does not fill in.
    CMultiLineStateData state = CopyState();
    GetEditingEditor().GetState(state);
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_state = state;
        MarkStale();
    }
    if (GetSynth() != nullptr)
        TriggerOutput(*this, 0, NewPassId());
}

void CInstMultiLineEdit::OnEditFinished(const CMultiLineStateData& oldState,
                                        const CMultiLineStateData& newState)
{
    GetBodyEditor().SetState(newState);
    // The edit is over: its window goes out of sight (and is made anew by the next edit).
    GetEditingEditor().Show(false);
    // From here on SetText accepts text from other threads again.
    m_editing.store(false, std::memory_order_release);
    RecordTextBodyEdit(*this, oldState, newState, false);
}

uint32_t CInstMultiLineEdit::GetColor(int index)
{
    const int32_t id = EditorColourStyleId(kStyleMultiLineGroup, index);
    // An index without a style id gets the fixed colour instead of a lookup with a negative id.
    return id < 0 ? kUnknownColour : GetSchematicColour(id);
}
