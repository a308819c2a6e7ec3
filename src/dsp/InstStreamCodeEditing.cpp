// The code component's editing side: its two editors, the checker, the colours they ask for,
// the body's drawing, the mouse, and taking a new text state.

#include "dsp/InstStreamCode.h"

#include "editor/code/CodeParser.h"
#include "editor/code/MultiLineEditor.h"
#include "editor/code/TextBody.h"
#include "editor/schematic/MouseEventInfo.h"
#include "editor/schematic/SchematicWnd.h"
#include "editor/support/graphics/GOEditPrimitive.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "registry/PrimitiveSymbol.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

namespace
{

// The editors' colour indexes, by the ending of their style entries; the entries' prefix is the
// language's ("ColorDspCode", "ColorAsmCode").
constexpr const char* kEditorColorEndings[] = {
    "Background",
    "Foreground",
    "MarginBackground",
    "MarginForeground",
    "MarginSeparator",
    "SelectionBackground",
    "SelectionForeground",
    "BookmarkBackground",
    "BookmarkForeground",
    "InfoBackground",
    "InfoForeground",
    "WarningBackground",
    "WarningForeground",
    "ErrorBackground",
    "ErrorForeground",
    "LineCurrentBackground",
    "LineErrorBackground",
    "LineErrorForeground",
    "LineWarningBackground",
    "LineWarningForeground",
    "LineInfoBackground",
    "LineInfoForeground",
    "LineBookmarkBackground",
    "LineBookmarkForeground",
    "LineNrBookmarkBackground",
    "LineNrBookmarkForeground",
};
constexpr size_t kEditorColorCount = std::size(kEditorColorEndings);

constexpr uint32_t kUnknownEditorColor = 0xFFFF0000;
constexpr uint32_t kNoFormatColor = 0x00FFFFFF;

// The editor colour ids of one language, looked up by name once.
using EditorColorIds = std::array<int32_t, kEditorColorCount>;

EditorColorIds MakeEditorColorIds(const std::string& language)
{
    EditorColorIds ids{};
    for (size_t i = 0; i < kEditorColorCount; ++i)
        ids[i] = FindSchematicSettingId("Color" + language + "Code" + kEditorColorEndings[i]);
    return ids;
}

const EditorColorIds& GetEditorColorIds(int language)
{
    static const EditorColorIds dsp = MakeEditorColorIds("Dsp");
    static const EditorColorIds assembly = MakeEditorColorIds("Asm");
    return language == kCodeLanguageDsp ? dsp : assembly;
}

// The mouse target's part code of the text area.
constexpr int32_t kTextAreaPart = 1;

} // namespace

CMultiLineEditorParser* CInstStreamCode::GetParser()
{
    // Only the editors colour the text: made with them, on first use.
    if (!m_parser)
        m_parser = std::make_unique<CCodeParser>(this, m_language);
    return m_parser.get();
}

float CInstStreamCode::GetFontHeight()
{
    const float zoom = GetParent() != nullptr ? GetParent()->m_zoom : 1.0f;
    return 2 * zoom;
}

uint32_t CInstStreamCode::GetColor(int index)
{
    if (index < 0 || size_t(index) >= kEditorColorCount)
        return kUnknownEditorColor;
    return GetSchematicSetting(GetEditorColorIds(m_language)[size_t(index)])->colour;
}

uint32_t CInstStreamCode::GetFormatColor(int style, bool background)
{
    const int32_t id = GetCodeFormatSettingId(m_language == kCodeLanguageDsp, style, background);
    return id < 0 ? kNoFormatColor : GetSchematicSetting(id)->colour;
}

void CInstStreamCode::AnnounceText()
{
    if (GetSynth() == nullptr)
        return;
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

// A new editor takes the component's state unchecked, as a loaded text is: the display
// editor checks it at the first draw, the editing editor when it opens.
CMultiLineEditor& CInstStreamCode::GetDisplayEditor()
{
    return TextBodyEditor(m_displayEditor, this, m_state);
}

CMultiLineEditor& CInstStreamCode::GetEditingEditor()
{
    return TextBodyEditor(m_editingEditor, this, m_state);
}

void CInstStreamCode::OnEditChanged()
{
    GetEditingEditor().GetState(m_state);
    TakeSourceText();
    const bool compileAsYouType = GetPreferences().m_compileAsYouType;
    if (compileAsYouType)
        Recompile();
    GetEditingEditor().Reparse();
    AnnounceText();
    CSynth* synth = GetSynth();
    if (compileAsYouType && synth != nullptr)
    {
        synth->RefreshSchematic(true, false, true);
        if (CSchematicWnd* window = synth->m_schematicWnd)
        {
            window->m_fullRepaint = true;
            window->Repaint();
        }
    }
}

void CInstStreamCode::OnEditFinished(const CMultiLineStateData& oldState,
                                     const CMultiLineStateData& newState)
{
    // The edit is over: its window goes out of sight (and is made anew by the next edit).
    GetEditingEditor().Show(false);
    GetDisplayEditor().SetState(newState);
    // New code runs only once the audio code is built again.
    RecordTextBodyEdit(*this, oldState, newState, true);
}

void CInstStreamCode::SetData(CStateData* stateData)
{
    auto* state = dynamic_cast<CMultiLineStateData*>(stateData);
    if (state == nullptr)
        return;
    if (state != &m_state)
    {
        m_state.text = state->text;
        m_state.markers = state->markers;
        m_state.firstLine = state->firstLine;
    }
    // New text (from the editor or an undo) is checked at once in both editors, which marks
    // the component's errors; a loaded text gets no editor before it is drawn or edited.
    for (CMultiLineEditor* editor : {&GetDisplayEditor(), &GetEditingEditor()})
    {
        editor->SetState(m_state);
        editor->Reparse();
    }
    TakeSourceText();
    Recompile();
    AnnounceText();
}

void CInstStreamCode::OpenEditor(platform::PointF point)
{
    CMultiLineEditor& editor = GetEditingEditor();
    if (editor.HasWindow() && editor.IsShown())
        return;
    // The window of an edit that ended is hidden by then; a new edit makes it anew.
    editor.Destroy();
    editor.SetState(m_state);
    editor.Reparse();
    CSynth* synth = GetSynth();
    if (synth == nullptr || synth->m_schematicWnd == nullptr || !synth->m_schematicWnd->Exists())
        return;
    const float zoom = m_parent != nullptr ? m_parent->m_zoom : 1.0f;
    const platform::PointF origin =
        m_parent != nullptr ? platform::PointF{m_parent->m_viewOriginX, m_parent->m_viewOriginY}
                            : platform::PointF{0, 0};
    if (!editor.CreateEditor(GetEditorRect({float(m_x), float(m_y)}, zoom, origin),
                             synth->m_schematicWnd->GetHandle()))
        return;
    // A press on the text puts the caret where it landed; an opening without one leaves it at
    // the start.
    if (point.X > 0 && point.Y > 0)
        PressTextBodyEditor(editor, point, zoom, origin);
}

platform::WindowRect CInstStreamCode::GetEditorRect(platform::PointF position, float zoom,
                                                    platform::PointF viewOffset)
{
    return TextBodyEditRect(position, m_width, m_height, zoom, viewOffset);
}

void CInstStreamCode::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                             const platform::RectF* clip, uint32_t flags)
{
    if (!m_firstDrawn)
    {
        GetDisplayEditor().Reparse();
        m_firstDrawn = true;
    }
    PlaceTextBodyGraphics(GetSymbol(), m_width, m_height);
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstStreamCode::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                               const platform::RectF* clip, uint32_t)
{
    const platform::WindowRect rect = GetEditorRect(position, zoom, {0, 0});
    GetDisplayEditor().Draw(graphics, rect.left, rect.top, rect.right, rect.bottom, zoom, clip);

    CPrimitiveSymbol* symbol = GetSymbol();
    if (graphics == nullptr || GetSynth() == nullptr || symbol == nullptr ||
        symbol->FindGraphic(CGOEditPrimitiveEditArea::kKind) == nullptr)
        return;
    const bool dsp = m_language == kCodeLanguageDsp;
    DrawTextBodyScrollMarks(*graphics, rect, zoom, GetDisplayEditor(),
                            dsp ? kStyleDspPrimitiveScrollUp : kStyleAsmPrimitiveScrollUp,
                            dsp ? kStyleDspPrimitiveScrollDown : kStyleAsmPrimitiveScrollDown);
}

void CInstStreamCode::OnMouse(CMouseEventInfo& event)
{
    if (event.m_kind == kMouseLeftDown)
        OpenEditor(event.m_point);
    else if (event.m_kind == kMouseWheel)
        OnMouseWheel(event);
    else
        CInst::OnMouse(event);
}

void CInstStreamCode::OnMouseWheel(CMouseEventInfo& event)
{
    CMultiLineEditor& editor = GetDisplayEditor();
    if (ScrollTextBody(editor, event.m_wheel))
    {
        m_state.firstLine = editor.GetFirstVisibleLine();
        editor.FreeBackBuffer();
        if (CSynth* synth = GetSynth())
            synth->RequestRedraw(this, nullptr, false);
    }
    event.m_handled = true;
}

CMouseTarget* CInstStreamCode::GetMouseTarget(platform::PointF point)
{
    if (point.X < 1 || point.X >= m_width + 1 || point.Y < 0 || point.Y >= m_height)
        return nullptr;
    m_mouseTarget.m_code = kTextAreaPart;
    return &m_mouseTarget;
}
