/*
 * Builds the paint tools that other components fill with. CInstBrushBase runs the common sequence:
 * a trigger on any input creates a new tool, the subclass's BuildBrush reads the inputs and fills
 * it, the tool replaces the former one, and output 0 fires. R2L_GetPaintTool only answers the tool
 * in place, so a changed input has no effect until the next trigger. The two gradients depend on
 * an area and become a solid colour when it is missing or has no extent.
 */
#include "primitives/gui/InstBrush.h"

#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "platform/draw/Brush.h"
#include "platform/draw/GraphicsPath.h"
#include "platform/draw/TextureBrush.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/PtGradientBrushes.h"
#include "primitives/gui/draw/StyleParsers.h"

#include <memory>

namespace
{

// The colour that each brush here uses for an unlinked colour input, except the background of the
// hatch.
constexpr uint32_t kUnlinkedBrushColour = 0xFF000000u;
// Differs from the default foreground, so a hatch with neither colour linked still has two
// different colours.
constexpr uint32_t kUnlinkedHatchBackground = 0x00FFFFFFu;
// Gradients reach an eighth of a unit past their area, so that its edges take the end colours.
constexpr float kGradientMargin = 0.125f;

// The area of the input grown by the margin; false without an area of non-zero width and
// height.
bool ReadGradientRect(CInst& component, int index, int32_t passId, platform::RectF& rect)
{
    // Null when the input gives no area; the callers then use a solid colour.
    platform::RectF* area = InputArea(component, index, passId);
    // Tested before the margin is added: a width of 0 would have grown to 0.25 and no longer be
    // recognised.
    if (area == nullptr || area->Width == 0 || area->Height == 0)
        return false;
    // The origin moves out by one margin and the size grows by two, one for each side: (0, 0, 10,
    // 5) becomes (-0.125, -0.125, 10.25, 5.25).
    rect = {area->X - kGradientMargin, area->Y - kGradientMargin, area->Width + 2 * kGradientMargin,
            area->Height + 2 * kGradientMargin};
    return true;
}

} // namespace

CInstBrushBase::CInstBrushBase(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
}

void CInstBrushBase::Load(platform::Archive& archive, int version)
{
    // Loaded into a new tool that is put in place when complete, so the present one is never seen
    // partly read.
    auto tool = std::make_shared<CPaintTool>();
    tool->Load(archive, static_cast<uint16_t>(version));
    m_paintTool.Put(std::move(tool));
}

void CInstBrushBase::Save(platform::Archive& archive)
{
    // Stores the finished tool, not the inputs it came from, so a loaded brush can be used before
    // any trigger.
    m_paintTool.Read()->Save(archive);
}

void CInstBrushBase::L2R_TriggerId(int32_t passId, int)
{
    // Each trigger starts from a new tool. Nothing of the former brush carries over, and a
    // subclass that sets nothing leaves the tool as constructed.
    auto tool = std::make_shared<CPaintTool>();
    BuildBrush(passId, *tool);
    // Must come before the trigger: a component that asks for the tool while output 0 fires has to
    // get the new one.
    m_paintTool.Put(std::move(tool));
    TriggerOutput(*this, 0, passId);
}

CPaintTool* CInstBrushBase::R2L_GetPaintTool(int32_t, int)
{
    return m_paintTool.Read();
}

// CInstBrushSolid ------------------------------------------------------------------------------

CInstBrushSolid::CInstBrushSolid(CInstCustom* parent, platform::PointF position)
    : CInstBrushBase(kTypeId, parent, position)
{
}

std::string CInstBrushSolid::GetName()
{
    return ComponentText(24726, "Solid Brush");
}

std::string CInstBrushSolid::GetHelpText()
{
    return ComponentText(24727, "A brush that fills with one colour.");
}

void CInstBrushSolid::BuildBrush(int32_t passId, CPaintTool& tool)
{
    // Needs no area and no brush object; the tool is made from the colour directly.
    tool.FromColor(InputColour(*this, 0, passId, kUnlinkedBrushColour));
}

// CInstBrushLinearGradient ---------------------------------------------------------------------

CInstBrushLinearGradient::CInstBrushLinearGradient(CInstCustom* parent, platform::PointF position)
    : CInstBrushBase(kTypeId, parent, position)
{
}

std::string CInstBrushLinearGradient::GetName()
{
    return ComponentText(24732, "Linear Gradient Brush");
}

std::string CInstBrushLinearGradient::GetHelpText()
{
    return ComponentText(24733, "A brush that blends two colours across an area at an angle.");
}

void CInstBrushLinearGradient::BuildBrush(int32_t passId, CPaintTool& tool)
{
    // Read ahead of the area because the start colour is also the fallback.
    const uint32_t start = InputColour(*this, 0, passId, kUnlinkedBrushColour);
    const uint32_t end = InputColour(*this, 1, passId, kUnlinkedBrushColour);
    platform::RectF rect;
    // No gradient can be laid over an area without width or height, so the brush fills with the
    // start colour alone.
    if (!ReadGradientRect(*this, 2, passId, rect))
    {
        tool.FromColor(start);
        return;
    }
    auto brush = std::make_unique<CPtLinearGradientBrush>(
        rect, platform::Color(start), platform::Color(end), InputFloat(*this, 3, passId), false);
    // Decides how the gradient goes on outside its area.
    brush->SetWrapMode(ParseWrapMode(InputString(*this, 4, passId)));
    // The tool becomes the owner of the brush; the constant passed with it names the kind of brush
    // it holds.
    tool.TakeBrush(CPaintTool::kLinearGradientBrush, std::move(brush));
}

// CInstBrushRadialGradient ---------------------------------------------------------------------

CInstBrushRadialGradient::CInstBrushRadialGradient(CInstCustom* parent, platform::PointF position)
    : CInstBrushBase(kTypeId, parent, position)
{
}

std::string CInstBrushRadialGradient::GetName()
{
    return ComponentText(24746, "Radial Gradient Brush");
}

std::string CInstBrushRadialGradient::GetHelpText()
{
    return ComponentText(24747, "A brush that blends from a centre colour to a surround colour.");
}

void CInstBrushRadialGradient::BuildBrush(int32_t passId, CPaintTool& tool)
{
    const uint32_t centre = InputColour(*this, 0, passId, kUnlinkedBrushColour);
    const uint32_t surround = InputColour(*this, 1, passId, kUnlinkedBrushColour);
    platform::RectF rect;
    // As in the linear gradient, but the centre colour is the one that remains.
    if (!ReadGradientRect(*this, 2, passId, rect))
    {
        tool.FromColor(centre);
        return;
    }
    platform::GraphicsPath path;
    // Matches anywhere in the text and in either case: "Rect", "RECTANGLE" and "roundrect" all
    // give a rectangle. Text without it gives an ellipse, so a misspelt shape is not reported.
    if (LowerAscii(InputString(*this, 3, passId)).find("rect") != std::string::npos)
        path.AddRectangle(rect);
    else
        path.AddEllipse(rect);
    path.CloseFigure();

    auto brush = std::make_unique<CPtPathGradientBrush>(&path);
    platform::Color surroundColour(surround);
    // One colour serves the whole outline. The count is passed by address, so it has to be a
    // variable.
    int count = 1;
    brush->SetSurroundColors(&surroundColour, &count);
    brush->SetCenterColor(platform::Color(centre));
    brush->SetFocusScales(InputFloat(*this, 6, passId), InputFloat(*this, 7, passId));
    // With neither coordinate linked the brush keeps the centre it was built with; setting it
    // regardless would move it to whatever the unlinked inputs read as. One link is enough, and
    // the other coordinate is then still taken from its own input.
    if (IsInputConnected(*this, 4) || IsInputConnected(*this, 5))
        brush->SetCenterPoint({InputFloat(*this, 4, passId), InputFloat(*this, 5, passId)});
    tool.TakeBrush(CPaintTool::kPathGradientBrush, std::move(brush));
}

// CInstBrushHatch ------------------------------------------------------------------------------

CInstBrushHatch::CInstBrushHatch(CInstCustom* parent, platform::PointF position)
    : CInstBrushBase(kTypeId, parent, position)
{
}

std::string CInstBrushHatch::GetName()
{
    return ComponentText(24766, "Hatch Brush");
}

std::string CInstBrushHatch::GetHelpText()
{
    return ComponentText(24767, "A brush that fills with a hatch pattern of two colours.");
}

void CInstBrushHatch::BuildBrush(int32_t passId, CPaintTool& tool)
{
    // The pattern needs no area, so unlike the gradients this brush has no solid fallback.
    const uint32_t foreground = InputColour(*this, 0, passId, kUnlinkedBrushColour);
    const uint32_t background = InputColour(*this, 1, passId, kUnlinkedHatchBackground);
    const platform::HatchStyle style = ParseHatchStyle(InputString(*this, 2, passId));
    tool.TakeBrush(CPaintTool::kHatchBrush,
                   std::make_unique<platform::HatchBrush>(style, platform::Color(foreground),
                                                          platform::Color(background)));
}

// CInstBrushTexture ----------------------------------------------------------------------------

CInstBrushTexture::CInstBrushTexture(CInstCustom* parent, platform::PointF position)
    : CInstBrushBase(kTypeId, parent, position)
{
}

std::string CInstBrushTexture::GetName()
{
    return ComponentText(24776, "Texture Brush");
}

std::string CInstBrushTexture::GetHelpText()
{
    return ComponentText(24777, "A brush that fills with a bitmap, repeated by the wrap mode.");
}

void CInstBrushTexture::BuildBrush(int32_t passId, CPaintTool& tool)
{
    CConnectorIn* input = GetInput(0);
    // A missing input and an input without a bitmap are treated alike.
    platform::Bitmap* bitmap = input != nullptr ? input->GetBitmap(passId) : nullptr;
    // The tool stays as constructed, and the base class still puts it in place and fires the
    // output. Triggering without a bitmap therefore takes the former texture away.
    if (bitmap == nullptr)
        return;
    tool.TakeBrush(CPaintTool::kTextureBrush,
                   std::make_unique<platform::TextureBrush>(
                       bitmap, ParseWrapMode(InputString(*this, 1, passId))));
}
