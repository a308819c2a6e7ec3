// CSchematicWnd: renaming a component's label or a connector's name in the window's in-place
// edit, and the undo step its end makes.

#include "editor/schematic/SchematicWnd.h"

#include "editor/support/TextMeasurer.h"
#include "editor/support/undo/SchematicPropertyActions.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowSystem.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

// The name edit: a visible child with automatic horizontal scrolling.
constexpr uint32_t kNameEditStyle =
    platform::kWsChild | platform::kWsVisible | platform::kEsAutoHScroll;
constexpr uint32_t kNameEditId = 2;

} // namespace

bool CSchematicWnd::IsNameEditOpen() const
{
    return m_edit != nullptr && m_edit->Exists();
}

void CSchematicWnd::BeginRename()
{
    if (IsNameEditOpen() || m_nameTarget.IsNull())
        return;
    const float zoom = m_canvas.GetZoom();
    const float k = std::max(zoom / 8, 1.0f);
    platform::RectF rect;
    uint32_t background = 0;
    uint32_t textColour = 0;
    std::string text;
    if (m_nameIndex < 0)
    {
        platform::RectF area;
        const CMeasuringGraphicsScope graphics;
        if (graphics.Get() != nullptr)
            area = m_nameTarget.GetLabelArea(*graphics.Get(), zoom);
        const float f = 0.23f * zoom + k - 1;
        rect = {area.X + 0.3f * zoom, area.Y + f + k - 1, area.Width - 0.6f * zoom,
                area.Height - 2 * f};
        background = GetSchematicColour(kStyleCaptionActiveBackground);
        textColour = GetSchematicColour(kStyleCaptionActiveText);
        text = m_nameTarget.GetCaption();
    }
    else
    {
        if (!m_canvas.IsSelected(m_nameTarget.Get()))
        {
            m_canvas.SetSelected(m_nameTarget, true);
            RedrawAll(false);
        }
        const platform::RectF label = m_canvas.GetConnectorLabelRect(m_nameTarget, m_nameIndex);
        const bool input = m_nameIndex < m_nameTarget.GetInputCount();
        const float f = 0.2f * zoom + k - 1;
        rect.X = input ? label.X + label.Height / 3.25f : label.X + label.Height / 8;
        rect.Width = input ? label.Width - label.Height / 3.25f : label.Width - label.Height / 3;
        rect.Y = label.Y + f + std::max(8 / zoom, 1.0f) - 1;
        rect.Height = label.Height - 2 * f;
        background = GetSchematicColour(kStyleConnectorLongLabelActiveBackground);
        textColour = GetSchematicColour(kStyleConnectorLongLabelActiveText);
        text = m_nameTarget.GetConnectorName(m_nameIndex);
    }
    const platform::RectF client = m_canvas.ContentRectToClient(rect);
    const int32_t left = int32_t(std::lround(client.X));
    const int32_t top = int32_t(std::lround(client.Y));
    const platform::WindowRect pixels{left, top, left + int32_t(std::lround(client.Width)),
                                      top + int32_t(std::lround(client.Height))};
    if (m_edit == nullptr)
        m_edit = std::make_unique<CEditAutoClose>(this);
    if (!m_edit->CreateEdit(kNameEditStyle, pixels, GetHandle(), kNameEditId))
        return;
    m_edit->SetBackgroundColor(background);
    m_edit->SetTextColor(textColour);
    m_edit->SetText(text);
    m_edit->SetFocus();
    m_edit->SelectAll();
}

void CSchematicWnd::OnEditChanged(const std::string& text)
{
    (void)text;
}

void CSchematicWnd::OnEditFinished(const std::string& startText, const std::string& finalText,
                                   bool moveNext, bool second)
{
    (void)startText;
    (void)second;
    const CInstHandle target = m_nameTarget;
    if (target.IsNull())
        return;
    const int index = m_nameIndex;
    const std::string current = index < 0 ? target.GetLabel() : target.GetConnectorName(index);
    if (finalText != current)
    {
        if (index < 0)
            RunAction(std::make_unique<CSchematicActionRenameItem>(&m_canvas, target, finalText));
        else
            RunAction(std::make_unique<CSchematicActionRenameConnector>(&m_canvas, target, index,
                                                                        finalText));
    }
    const bool backwards = platform::WindowSystem::Get().IsKeyDown(platform::kVkShift);
    if (index < 0)
    {
        m_nameTarget = CInstHandle();
        if (!moveNext)
        {
            RedrawAll(false);
            return;
        }
        m_captureHolder = CInstHandle();
        m_nameTarget =
            backwards ? m_canvas.GetPreviousEditHandle(target) : m_canvas.GetNextEditHandle(target);
        RedrawAll(false);
        BeginRename();
        return;
    }
    m_captureHolder = CInstHandle();
    if (!moveNext)
    {
        m_nameIndex = -1;
        RedrawAll(false);
        return;
    }
    const int count = target.GetConnectorCount();
    if (count > 0)
        m_nameIndex = backwards ? (index + count - 1) % count : (index + 1) % count;
    RedrawAll(false);
    BeginRename();
}
