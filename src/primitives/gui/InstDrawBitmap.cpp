/*
 * Draws a bitmap, or a section of it, as one step of a view chain and then relays the draw call,
 * even when an input it needs is missing. CInstDrawBitmap and CInstDrawBitmapRC both draw through
 * DrawWholeBitmap and differ in the image attributes they give it: an alpha factor or a colour
 * matrix. CInstDrawBitmapArea maps a source rectangle in bitmap pixels onto a destination in the
 * view. Null attributes mean a plain draw, which is how ReadColorMatrixAttributes answers for an
 * unlinked matrix input.
 */
#include "primitives/gui/InstDrawBitmap.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/ImageAttributes.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawGeometry.h"

#include <cstring>

namespace
{

// A bitmap drawn without an area keeps its pixel size at zoom 8.
constexpr float kPixelSizeZoom = 0.125f;

} // namespace

std::unique_ptr<platform::ImageAttributes> ReadColorMatrixAttributes(CInst& component, int input,
                                                                     int32_t passId)
{
    CConnectorIn* connector = component.GetInput(input);
    if (connector == nullptr || !connector->HasLinks())
        return nullptr;
    const float* values = connector->R2L_GetColorMatrix(passId);
    if (values == nullptr)
        return nullptr;
    platform::ColorMatrix matrix;
    // The values are copied at once because the array belongs to the upstream side, which may
    // overwrite it at a later request. It must hold as many floats as matrix.m, in the same row
    // order.
    std::memcpy(matrix.m, values, sizeof matrix.m);
    auto attributes = std::make_unique<platform::ImageAttributes>();
    attributes->SetColorMatrix(&matrix);
    return attributes;
}

CInstDrawBitmap::CInstDrawBitmap(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewBase(typeId, parent, position)
{
}

std::string CInstDrawBitmap::GetName()
{
    return ComponentText(21416, "Draw Bitmap");
}

std::string CInstDrawBitmap::GetHelpText()
{
    return ComponentText(21415, "Draws a bitmap at an area, or at its pixel size");
}

void CInstDrawBitmap::DrawWholeBitmap(int32_t passId, platform::Graphics* graphics,
                                      platform::PointF origin, float zoom,
                                      const platform::ImageAttributes* attributes)
{
    platform::Bitmap* bitmap = InputBitmap(*this, 2, passId);
    if (bitmap == nullptr || graphics == nullptr)
        return;
    const platform::RectF* area = InputArea(*this, 1, passId);
    // Without an area the top left corner sits at view position 0, 0, hence the negated origin. A
    // bitmap 64 pixels wide comes out 64 * 8 * 0.125 = 64 wide at zoom 8 and 128 at zoom 16.
    const platform::RectF destination =
        area != nullptr
            ? ViewRectToPixels(*area, origin, zoom)
            : platform::RectF{-origin.X, -origin.Y, bitmap->GetWidth() * zoom * kPixelSizeZoom,
                              bitmap->GetHeight() * zoom * kPixelSizeZoom};
    graphics->DrawImage(bitmap, destination, 0, 0, float(bitmap->GetWidth()),
                        float(bitmap->GetHeight()), platform::Unit::Pixel, attributes);
}

void CInstDrawBitmap::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                               platform::PointF origin, float zoom, const platform::RectF& clip,
                               uint32_t flags, int)
{
    const int32_t opacity = IsInputConnected(*this, 3) ? InputInt(*this, 3, passId) : 255;
    if (opacity == 255)
        DrawWholeBitmap(passId, graphics, origin, zoom, nullptr);
    else
    {
        // Built up as the identity, so red, green and blue stay as they are and only the alpha
        // factor differs: opacity 51 gives 51 / 255 = 0.2. At 255 it would be the plain identity,
        // so the branch above does without attributes.
        platform::ColorMatrix matrix{};
        for (int i = 0; i < 5; ++i)
            matrix.m[i][i] = 1.0f;
        matrix.m[3][3] = float(opacity) / 255.0f;
        platform::ImageAttributes attributes;
        attributes.SetColorMatrix(&matrix);
        DrawWholeBitmap(passId, graphics, origin, zoom, &attributes);
    }
    // Relaying after the draw puts what the following components paint on top of the bitmap.
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

CInstDrawBitmapRC::CInstDrawBitmapRC(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstDrawBitmap(typeId, parent, position)
{
}

std::string CInstDrawBitmapRC::GetName()
{
    return ComponentText(21420, "Draw Bitmap (Colour Matrix)");
}

std::string CInstDrawBitmapRC::GetHelpText()
{
    return ComponentText(21419, "Draws a bitmap with its colours changed by a matrix");
}

void CInstDrawBitmapRC::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                                 platform::PointF origin, float zoom, const platform::RectF& clip,
                                 uint32_t flags, int)
{
    // The owner stays alive until the draw has used the raw pointer; an empty one yields null.
    std::unique_ptr<platform::ImageAttributes> attributes =
        ReadColorMatrixAttributes(*this, 3, passId);
    DrawWholeBitmap(passId, graphics, origin, zoom, attributes.get());
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}

CInstDrawBitmapArea::CInstDrawBitmapArea(int16_t typeId, CInstCustom* parent,
                                         platform::PointF position)
    : CInstViewBase(typeId, parent, position)
{
}

std::string CInstDrawBitmapArea::GetName()
{
    return ComponentText(21418, "Draw Bitmap Section");
}

std::string CInstDrawBitmapArea::GetHelpText()
{
    return ComponentText(21417, "Draws a section of a bitmap stretched over an area");
}

void CInstDrawBitmapArea::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                                   platform::PointF origin, float zoom, const platform::RectF& clip,
                                   uint32_t flags, int)
{
    // Both area inputs must be linked before the bitmap or an area is asked for. A linked input
    // may still answer null, so the pointers are tested again below.
    if (graphics != nullptr && IsInputConnected(*this, 2) && IsInputConnected(*this, 3))
    {
        platform::Bitmap* bitmap = InputBitmap(*this, 1, passId);
        const platform::RectF* source = InputArea(*this, 2, passId);
        const platform::RectF* destination = InputArea(*this, 3, passId);
        if (bitmap != nullptr && source != nullptr && destination != nullptr)
        {
            // The origin is in pixels, so it comes off after the scaling; taken off before, it
            // would be multiplied by the zoom too.
            platform::RectF target = ScaleRectF(*destination, zoom, true);
            target.X -= origin.X;
            target.Y -= origin.Y;
            std::unique_ptr<platform::ImageAttributes> attributes =
                ReadColorMatrixAttributes(*this, 4, passId);
            // The source stays in bitmap pixels, so a change of zoom resizes the target but picks
            // the same section.
            graphics->DrawImage(bitmap, target, source->X, source->Y, source->Width, source->Height,
                                platform::Unit::Pixel, attributes.get());
        }
    }
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}
