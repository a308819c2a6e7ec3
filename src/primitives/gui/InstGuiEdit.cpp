/*
 * Draws a text on a front panel and lets the user change it in an edit window placed over the same
 * area. The text is an immutable string replaced whole by loading, by input 5 and by each change
 * in the edit window. Input 7 starts editing, which stops L2R_Draw from painting until
 * OnEditFinished turns painting on again. Output 1 carries the text, and output 2 tells whether
 * the edit window is open. Input 6 decides whether output 1 fires at each change or once at the
 * end.
 */
#include "primitives/gui/InstGuiEdit.h"

#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/OutputTrigger.h"
#include "graph/SchematicControlArea.h"
#include "platform/Archive.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/Window.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/PanelRefresh.h"
#include "primitives/gui/draw/TextDrawing.h"

namespace
{

constexpr const char* kFieldFace = "Arial";
constexpr uint32_t kDefaultTextColour = 0xFF000000;
// The edit paints a background of all bits set white.
constexpr uint32_t kWhiteBackground = 0xFFFFFFFF;
constexpr uint32_t kChildVisible = 0x50000000;
constexpr int32_t kTextPart = 1;

} // namespace

CInstGuiEdit::CInstGuiEdit(CInstCustom* parent, platform::PointF position)
    : CInstViewAreaControl(kTypeId, parent, position, kTextPart)
{
}

CInstGuiEdit::~CInstGuiEdit() = default;

std::string CInstGuiEdit::GetName()
{
    return ComponentText(22399, "Edit");
}

std::string CInstGuiEdit::GetHelpText()
{
    return ComponentText(22400, "A text field on a front panel.");
}

void CInstGuiEdit::Load(platform::Archive& archive, int)
{
    SetText(archive.ReadString());
}

void CInstGuiEdit::Save(platform::Archive& archive)
{
    archive.WriteString(*Text());
}

bool CInstGuiEdit::R2L_GetBoolean(int32_t, int index)
{
    // The edit can still exist after it was closed, so both conditions are needed to report it as
    // open.
    return index == 2 && m_edit.Exists() && !m_edit.IsClosed();
}

std::string CInstGuiEdit::R2L_GetString(int32_t, int index)
{
    return index == 1 ? *Text() : std::string();
}

void CInstGuiEdit::L2R_TriggerId(int32_t passId, int index)
{
    // The text is read once for each pass: a second trigger on input 5 with the same pass id is
    // ignored.
    if (index == 5 && passId != m_textPassId)
    {
        m_textPassId = passId;
        SetText(InputString(*this, 5, passId));
    }
    else if (index == 7 && !m_handOver.Defer(*this, index))
    {
        StartEditing(passId);
    }
}

void CInstGuiEdit::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                            float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    // While the edit window shows the text, nothing is painted here and the draw isn't relayed
    // either.
    if (m_edit.Exists() && !m_showText)
        return;
    const platform::RectF* area = InputArea(*this, 1, passId);
    if (area == nullptr)
        return;
    // Without graphics only the painting is left out; the draw is still relayed below.
    if (graphics != nullptr)
    {
        // Scales the area from grid units and moves the top edge down by an eighth of a unit. With
        // zoom 8 and origin 0, an area at 2, 1 sized 10 by 3 gives a rectangle at 16, 9 sized 80
        // by 23.
        const platform::RectF rect{area->X * zoom - origin.X, area->Y * zoom - origin.Y + zoom / 8,
                                   area->Width * zoom, area->Height * zoom - zoom / 8};
        std::string family = kFieldFace;
        int32_t style = platform::FontStyleRegular;
        // Without a usable font size the text follows the field's height: 23 - 4 + 1 = 20 pixels
        // at zoom 8 for a height of 23.
        float size = rect.Height - zoom / 2 + zoom / 8;
        CConnectorIn* fontInput = GetInput(2);
        if (const platform::Font* font =
                fontInput != nullptr ? fontInput->R2L_GetFont(passId, 1.0f) : nullptr)
        {
            family = font->GetFamily().GetFamilyName();
            style = font->GetStyle();
            // The font was asked for at zoom 1, so the zoom is applied here, once.
            if (font->GetSize() > 0)
                size = font->GetSize() * zoom;
        }
        const platform::Font font(family, size, style, platform::Unit::Pixel);
        const bool password = InputBoolean(*this, 9, passId);
        const bool multiLine = InputBoolean(*this, 8, passId);
        int32_t formatFlags = 0;
        // Password goes before multi-line, as in EditStyle, so a field with both set is drawn
        // without wrapping.
        if (password)
            formatFlags =
                platform::StringFormatFlagsNoWrap | platform::StringFormatFlagsDisplayFormatControl;
        else if (!multiLine)
            formatFlags = platform::StringFormatFlagsNoWrap;
        platform::StringFormat format(formatFlags);
        SetTabStopWidth(format, &font, 4);
        const platform::SolidBrush brush(
            platform::Color(InputColour(*this, 3, passId, kDefaultTextColour)));
        // Holding the pointer keeps this string alive through the drawing, even if a trigger
        // replaces the text meanwhile.
        const std::shared_ptr<const std::string> text = Text();
        if (password)
        {
            // One black circle (U+25CF) per character.
            std::u8string circles;
            for (size_t i = 0; i < text->size(); ++i)
                circles += u8"\u25CF";
            graphics->DrawString(circles, &font, rect, &format, &brush);
        }
        else
            graphics->DrawString(*text, &font, rect, &format, &brush);
    }
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

uint32_t CInstGuiEdit::EditStyle(bool password, bool multiLine)
{
    // Password wins when both are set, which gives a single-line field.
    if (password)
        return kChildVisible | platform::kEsPassword | platform::kEsAutoHScroll;
    if (multiLine)
        return kChildVisible | platform::kEsMultiline | platform::kEsAutoVScroll;
    return kChildVisible | platform::kEsAutoHScroll;
}

void CInstGuiEdit::StartEditing(int32_t passId)
{
    CSynth* synth = GetSynth();
    const platform::RectF* area = InputArea(*this, 1, passId);
    // A second request while an edit exists does nothing, so the one in use isn't replaced.
    if (synth == nullptr || area == nullptr || m_edit.Exists())
        return;
    CSchematicControlArea* control = nullptr;
    platform::Window* window = HostWindow(passId, *area, control);
    if (window == nullptr)
        return;
    const platform::RectF pixels = control->GetRect();
    // Rounds to whole pixels and insets each side by one: from X 10 and width 100 the left edge is
    // 11 and the right edge 109.
    const platform::WindowRect rect{int32_t(pixels.X + 1.5f), int32_t(pixels.Y + 1.5f),
                                    int32_t(pixels.X + pixels.Width - 0.5f),
                                    int32_t(pixels.Y + pixels.Height - 0.5f)};
    const bool password = InputBoolean(*this, 9, passId);
    const bool multiLine = InputBoolean(*this, 8, passId);
    if (!m_edit.CreateEdit(EditStyle(password, multiLine), rect, window->GetHandle(),
                           kEditControlId))
        return;

    CConnectorIn* fontInput = GetInput(2);
    if (const platform::Font* font =
            fontInput != nullptr ? fontInput->R2L_GetFont(passId, 1.0f) : nullptr)
    {
        std::string face = font->GetFamily().GetFamilyName();
        if (face.empty())
            face = kFieldFace;
        const float rootZoom =
            synth->m_rootContainer != nullptr ? synth->m_rootContainer->m_zoom : 1.0f;
        // The font was requested at zoom 1, so the root container's zoom and the control's scale
        // are applied here. A size of 12 at root zoom 1 and scale 2 becomes 12.25 * 2 = 24.5.
        m_edit.SetFontSpec(face, font->GetStyle(),
                           (font->GetSize() + 0.25f) * rootZoom * control->GetScale());
    }
    else
    {
        m_edit.SetFontSpec(kFieldFace, 0, 0);
    }
    m_edit.SetTextColor(InputColour(*this, 3, passId, kDefaultTextColour));
    m_edit.SetBackgroundColor(IsInputConnected(*this, 4)
                                  ? InputColour(*this, 4, passId, kWhiteBackground)
                                  : kWhiteBackground);

    // Set before the text is filled in, so that a change reported for this initial text doesn't
    // fire output 1.
    m_suppressChange = true;
    m_edit.SetText(*Text());
    m_edit.SetFocus();
    m_edit.SelectAll();
    // When input 6 is true, changes are stored silently and output 1 fires once at the end; when
    // false, each change fires it and the end doesn't. This has to follow SetText, as it may lift
    // the suppression set above.
    m_sendOnFinish = m_suppressChange = InputBoolean(*this, 6, passId);
    m_showText = false;
    TriggerOutput(*this, 2, NewPassId());
}

// Stores a new string instead of altering the old one, so a reader that already took the old one
// can finish with it.
void CInstGuiEdit::SetText(std::string text)
{
    m_text.store(std::make_shared<const std::string>(std::move(text)));
}

void CInstGuiEdit::OnEditChanged(const std::string& text)
{
    // Stored before the trigger, so a reader answering output 1 gets the new text.
    SetText(text);
    if (!m_suppressChange)
        TriggerOutput(*this, 1, NewPassId());
    RefreshAfterPanelChoice(*this);
}

// The arguments aren't used: output 1 gives the text last stored, by OnEditChanged or another
// caller of SetText.
void CInstGuiEdit::OnEditFinished(const std::string&, const std::string&, bool, bool)
{
    if (m_sendOnFinish)
    {
        m_suppressChange = false;
        TriggerOutput(*this, 1, NewPassId());
    }
    // Painting is allowed again before the redraw is requested; otherwise L2R_Draw would skip the
    // text for as long as the edit still exists.
    m_showText = true;
    TriggerOutput(*this, 2, NewPassId());
    if (CSynth* synth = GetSynth())
        synth->RequestRedraw(nullptr, nullptr, false);
}
