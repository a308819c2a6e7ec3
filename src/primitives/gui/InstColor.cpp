/*
 * Holds one ARGB colour that can be changed by the input, the panel's control, the chooser or an
 * alpha drag. The input and SetData store the colour, tell the control and then fire output 0; a
 * value from the control is stored and fired without being sent back. Chooser and slider results
 * go through ApplyStateChange as CColorEditStateData, the type that SetData accepts. During a drag
 * m_colour holds a preview, and m_dragStartColour keeps the colour to go back to.
 */
#include "primitives/gui/InstColor.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/EmbeddedModule.h"
#include "graph/InstCustom.h"
#include "graph/OutputTrigger.h"
#include "graph/StateChange.h"
#include "platform/Archive.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/WindowSystem.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/PropertyControls.h"
#include "primitives/gui/draw/DrawGeometry.h"
#include "primitives/gui/draw/DrawShapes.h"
#include "style/SchematicStyle.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint32_t kSwatchCheckerForeground = 0xFFC8C8C8u;
constexpr uint32_t kSwatchCheckerBackground = 0xFFFFFFFFu;
// Swatch and slider in grid units relative to the component.
constexpr platform::RectF kPickerSwatch{1.375f, 2, 2.25f, 2};
constexpr platform::RectF kPickerSlider{0.75f, 4.75f, 3.5f, 0.75f};
constexpr platform::RectF kPickerSliderHit{0.375f, 4.5f, 4.25f, 1.25f};
// Alpha steps per grid unit of drag.
constexpr float kPickerAlphaPerUnit = 40;

// The position is added before scaling, so it must be in grid units too: at position X 10 the
// swatch's left edge goes in as 11.375 units, which is 91 at zoom 8.
platform::RectF ScaledPickerRect(const platform::RectF& rect, platform::PointF position, float zoom)
{
    return ScaleRectF({position.X + rect.X, position.Y + rect.Y, rect.Width, rect.Height}, zoom,
                      true);
}

// Replaces the top byte and keeps the other three: 0xFF336699 with alpha 0x80 gives 0x80336699.
uint32_t ColourWithAlpha(uint32_t colour, uint32_t alpha)
{
    return (alpha & 0xFF) << 24 | (colour & 0x00FFFFFFu);
}

} // namespace

CInstColor::CInstColor(CInstCustom* parent, platform::PointF position)
    : CInstProperty(kTypeId, parent, position)
{
}

std::string CInstColor::GetName()
{
    return ComponentText(20918, "Colour");
}

std::string CInstColor::GetHelpText()
{
    return ComponentText(20919, "Holds a colour, picked with the colour chooser and an alpha "
                                "slider.");
}

void CInstColor::Load(platform::Archive& archive, int version)
{
    // The property part comes first because Save writes it first; the two methods must change
    // together.
    CInstProperty::Load(archive, version);
    // Each byte is read into a local of its own because C++ does not fix the order in which call
    // arguments are evaluated, and reads inside the constructor call could swap the channels.
    const uint8_t alpha = archive.Get<uint8_t>();
    const uint8_t red = archive.Get<uint8_t>();
    const uint8_t green = archive.Get<uint8_t>();
    const uint8_t blue = archive.Get<uint8_t>();
    m_colour = platform::Color(alpha, red, green, blue);
}

void CInstColor::Save(platform::Archive& archive)
{
    CInstProperty::Save(archive);
    archive << m_colour.GetA() << m_colour.GetR() << m_colour.GetG() << m_colour.GetB();
}

void CInstColor::ForwardToControl()
{
    // Input 1 of the property item is triggered under a new pass id, and only while the component
    // is in the panel.
    if (m_inPanel && m_propertyItem != nullptr)
        m_propertyItem->L2R_TriggerId(NewPassId(), 1);
}

void CInstColor::RedrawComponentWhenShown()
{
    CSynth* synth = GetSynth();
    if (synth != nullptr && IsInRootModule())
        synth->RequestRedraw(this, nullptr, false);
}

void CInstColor::RedrawWindowWhenShown()
{
    CSynth* synth = GetSynth();
    if (synth != nullptr && IsInRootModule())
        synth->RequestRedraw(nullptr, nullptr, false);
}

void CInstColor::L2R_TriggerId(int32_t passId, int)
{
    // The colour is stored before anything is told, since the control and the receivers of output
    // 0 can pull it through R2L_GetColor in answer to their triggers.
    m_colour.SetValue(InputColour(*this, 0, passId, 0xFF000000u));
    ForwardToControl();
    TriggerOutput(*this, 0, NewPassId());
    RedrawComponentWhenShown();
}

platform::Color* CInstColor::R2L_GetColor(int32_t, int)
{
    // Points at the live member, so a reader sees later changes too, including the preview during
    // a drag.
    return &m_colour;
}

void CInstColor::OnPropertyValue(int32_t passId, int)
{
    // The check against m_controlPassId keeps a repeat of the same pass from firing the output
    // again.
    if (m_propertyItem == nullptr || !IsNewPass(passId, m_controlPassId))
        return;
    // Without an answer from the control the old colour stays, yet the output still fires.
    if (platform::Color* colour = m_propertyItem->R2L_GetColor(passId, 0))
        m_colour = *colour;
    TriggerOutput(*this, 0, passId);
    RedrawComponentWhenShown();
}

void CInstColor::SetData(CStateData* stateData)
{
    // State data of another type, or null, leaves the colour alone and fires nothing.
    auto* data = dynamic_cast<CColorEditStateData*>(stateData);
    if (data == nullptr)
        return;
    m_colour.SetValue(data->m_colour);
    // No redraw is requested here, so OnMouse asks for one itself after applying a change.
    ForwardToControl();
    TriggerOutput(*this, 0, NewPassId());
}

CStateData* CInstColor::GetData()
{
    // A new object on each call, holding the value as it is now; later edits of m_colour do not
    // reach it.
    return new CColorEditStateData(m_colour.GetValue());
}

void CInstColor::CreatePropertyControl()
{
    if (m_propertyItem == nullptr || m_propertyItem->GetModule() != nullptr)
        return;
    RegisterColourControlResource();
    auto* module = new CInstCustom(1, nullptr, {0, 0}, GetSynth());
    module->LoadFromResource(kColourControlResource);
    m_propertyItem->SetModule(module);
}

void CInstColor::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                          const platform::RectF*, uint32_t)
{
    if (graphics == nullptr)
        return;
    const platform::RectF swatch = ScaledPickerRect(kPickerSwatch, position, zoom);
    platform::HatchBrush checker{platform::HatchStyle::LargeCheckerBoard,
                                 platform::Color(kSwatchCheckerForeground),
                                 platform::Color(kSwatchCheckerBackground)};
    // The checker is inset by one pixel on each side so that it does not show around the rounded
    // edge of the fill. It becomes visible through the fill as alpha drops below 255.
    const platform::RectF inner{swatch.X + 1, swatch.Y + 1, swatch.Width - 2, swatch.Height - 2};
    FillRoundRect(*graphics, &checker, inner, zoom, zoom, zoom, zoom);
    platform::SolidBrush fill{m_colour};
    FillRoundRect(*graphics, &fill, swatch, zoom, zoom, zoom, zoom);

    const platform::RectF track = ScaledPickerRect(kPickerSlider, position, zoom);
    // Alpha 0 puts the handle at the left end of the track and 255 at the right; 51 gives 0.2,
    // which is 0.7 units along the 3.5 unit track.
    const float share = float(m_colour.GetA()) / 255.0f;
    platform::Pen trackPen{
        platform::Color(GetSchematicSetting(kStyleColorPickerAlphaTrack)->colour), zoom * 0.125f};
    graphics->DrawLine(&trackPen, track.X, track.Y, track.X + track.Width, track.Y);
    // The handle is a triangle pointing up at the track, with its apex 0.125 units below the line
    // and its base 0.75 units lower.
    const platform::PointF apex{track.X + track.Width * share, track.Y + zoom * 0.125f};
    const platform::PointF handle[] = {apex,
                                       {apex.X + zoom * 0.375f, apex.Y + zoom * 0.75f},
                                       {apex.X - zoom * 0.375f, apex.Y + zoom * 0.75f}};
    platform::SolidBrush handleBrush{
        platform::Color(GetSchematicSetting(kStyleColorPickerAlphaHandle)->colour)};
    graphics->FillPolygon(&handleBrush, handle, 3);
}

CMouseTarget* CInstColor::GetMouseTarget(platform::PointF point)
{
    if (kPickerSwatch.Contains(point))
        m_mouseTarget.m_text = ComponentText(kSwatchTipId, "Click to choose the colour");
    else if (kPickerSliderHit.Contains(point))
        m_mouseTarget.m_text = ComponentText(kSliderTipId, "Drag to change the transparency");
    else
        return nullptr;
    m_mouseTarget.m_code = -1;
    return &m_mouseTarget;
}

void CInstColor::OnMouse(CMouseEventInfo& event)
{
    if (!m_dragging)
    {
        if (event.m_kind != kMouseLeftDown)
            return;
        // The event's point includes the component's position, while the picker rectangles are
        // relative to the component.
        const platform::PointF point{event.m_point.X - float(m_x), event.m_point.Y - float(m_y)};
        if (kPickerSwatch.Contains(point))
        {
            // The colour is copied at the click because the answer comes in a later pass. The
            // chooser gets it as opaque, and its answer takes the copied alpha back: 0x80336699
            // with a choice of 0xFFCC0000 becomes 0x80CC0000.
            const uint32_t before = m_colour.GetValue();
            m_ask.Ask<std::optional<uint32_t>>(
                [before] { return platform::ShowColourDialog(before | 0xFF000000u, 0); },
                [this, before](const std::optional<uint32_t>& chosen)
                {
                    if (!chosen)
                        return;
                    ApplyStateChange(*this, std::make_unique<CColorEditStateData>(
                                                ColourWithAlpha(*chosen, before >> 24)));
                    RedrawWindowWhenShown();
                });
        }
        else if (kPickerSliderHit.Contains(point))
        {
            // With the mouse captured the drag can go on beyond the slider, which the full alpha
            // range needs: 255 steps at 40 per unit take 6.375 units.
            if (CSynth* synth = GetSynth())
                synth->CaptureMouse();
            m_dragStart = point;
            m_dragStartColour = m_colour.GetValue();
            m_dragging = true;
        }
        return;
    }
    if (event.m_kind == kMouseCapturedMove)
    {
        const float x = event.m_point.X - float(m_x);
        const int32_t startAlpha = int32_t(m_dragStartColour >> 24);
        // Counted from the start of the drag and not from the last move, so truncated fractions do
        // not add up. From alpha 100, a move of 1.5 units right gives 160, and one of 3 units left
        // gives -20, held at 0.
        const int32_t alpha = std::clamp(
            startAlpha + int32_t(std::trunc((x - m_dragStart.X) * kPickerAlphaPerUnit)), 0, 255);
        // Only a preview: neither the control nor output 0 is told until the capture ends.
        m_colour.SetValue(ColourWithAlpha(m_dragStartColour, uint32_t(alpha)));
        RedrawWindowWhenShown();
    }
    else if (event.m_kind == kMouseCaptureEnded)
    {
        m_dragging = false;
        platform::WindowSystem::Get().ReleaseCapture();
        const uint32_t dragged = m_colour.GetValue();
        // The start colour goes back in before the change is applied, so that state read through
        // GetData at that moment holds the colour from before the drag and not the preview.
        m_colour.SetValue(m_dragStartColour);
        ApplyStateChange(*this, std::make_unique<CColorEditStateData>(dragged));
        RedrawWindowWhenShown();
    }
}
