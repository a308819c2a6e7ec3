/*
 * Draws the filter controls into a back buffer and copies that to the window, so an ordinary
 * repaint needs no new rendering. Paint renders only when the buffer has nothing to copy, and
 * Redraw(true) releases the buffer to force that. OnSize passes the new size to the buffer, and
 * OnPaint goes straight to Paint.
 */
#include "editor/support/toolbox/ToolboxFilterPane.h"

#include "platform/draw/Brush.h"
#include "primitives/gui/draw/DrawScopes.h"
#include "style/ConfigValue.h"
#include "style/UiStyle.h"

namespace
{

constexpr int32_t kColorToolboxFilterBackground = 202;

void DrawIfVisible(CGraphicsObj* object, platform::Graphics& graphics)
{
    if (object != nullptr && object->IsVisible())
        object->Draw(&graphics, 1.0f, {0, 0});
}

} // namespace

void CToolboxFilterPane::SetSingleObjects(std::unique_ptr<CGraphicsObj> first,
                                          std::unique_ptr<CGraphicsObj> second)
{
    m_firstSingle = std::move(first);
    m_secondSingle = std::move(second);
}

void CToolboxFilterPane::Redraw(bool now)
{
    // The button lists must hold no null pointers, since they are used here without a check.
    for (auto& button : m_firstButtons)
        button->SetChecked(false);
    for (auto& button : m_secondButtons)
        button->SetChecked(false);
    if (!now)
        return;
    // Must precede Update, or Paint would copy the old picture and return. A hidden pane renders
    // afresh at its next paint.
    m_buffer.Release();
    if (Exists() && IsShown())
    {
        Invalidate(false);
        Update();
    }
}

void CToolboxFilterPane::Paint(platform::Graphics& graphics)
{
    if (m_buffer.DrawTo(graphics))
        return;
    platform::Graphics* buffer = m_buffer.GetGraphics();
    if (buffer == nullptr)
        return;
    const platform::WindowRect client = GetClientRect();
    platform::SolidBrush background(
        platform::Color(GetUiSetting(kColorToolboxFilterBackground)->colour));
    buffer->FillRectangle(&background, 0.0f, 0.0f, float(client.Width()), float(client.Height()));
    {
        CSmoothingScope smoothing(*buffer, false);
        // Drawing order is stacking order: later objects cover earlier ones where they overlap.
        for (auto& button : m_secondButtons)
            DrawIfVisible(button.get(), *buffer);
        for (auto& button : m_firstButtons)
            DrawIfVisible(button.get(), *buffer);
        DrawIfVisible(m_firstSingle.get(), *buffer);
        DrawIfVisible(m_secondSingle.get(), *buffer);
    }
    m_buffer.DrawTo(graphics);
}

void CToolboxFilterPane::OnSize(int32_t width, int32_t height)
{
    m_buffer.SetSize(width, height);
}

bool CToolboxFilterPane::OnEraseBackground(platform::Graphics& graphics)
{
    (void)graphics;
    // Reports the background as done; Paint fills the whole client area itself.
    return true;
}

void CToolboxFilterPane::OnPaint(platform::Graphics& graphics, const platform::WindowRect& area)
{
    (void)area;
    Paint(graphics);
}
