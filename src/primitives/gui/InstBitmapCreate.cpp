/*
 * Two bitmap makers share one drawing step here. A trigger prepares the component's own bitmap,
 * DrawViewChainIntoBitmap sends a draw message down the chain on the View output, and
 * TriggerBitmapOutputs then tells the components linked to the other outputs. CInstBitmapCreate
 * also counts its drawings, and R2L_GetBitmap compares that count with the one in a reader's copy
 * to decide whether the copy is out of date.
 */
#include "primitives/gui/InstBitmapCreate.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorOut.h"
#include "platform/AudioThread.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/BitmapFiles.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawScopes.h"

#include <new>

namespace
{

// The flags of a draw message that paints into a bitmap.
constexpr uint32_t kBitmapDrawFlags = 4;

// Lies between the two outputs that TriggerBitmapOutputs fires: the chain here receives draw
// messages, no bitmap triggers.
constexpr int kViewOutput = 1;

void TriggerBitmapOutputs(CInst& component, int32_t passId)
{
    if (CConnectorOut* output = component.GetOutput(0))
        output->L2R_TriggerId(passId);
    if (CConnectorOut* output = component.GetOutput(2))
        output->L2R_TriggerId(passId);
}

} // namespace

std::unique_ptr<platform::Bitmap> MakeEmptyBitmap(int32_t width, int32_t height)
{
    // The product is taken in 64 bits: 65536 x 65536 is 0 in 32 bits and would pass the limit.
    if (width > 0 && height > 0 && int64_t(width) * height <= platform::Bitmap::kMaxPixels)
    {
        try
        {
            return std::make_unique<platform::Bitmap>(width, height);
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    // Too little memory ends here as well. The result is never null, which the drawing code relies
    // on when it dereferences it at once.
    return std::make_unique<platform::Bitmap>(0, 0);
}

void DrawViewChainIntoBitmap(CInst& component, platform::Bitmap& bitmap, int32_t passId, float zoom)
{
    CConnectorOut* output = component.GetOutput(kViewOutput);
    if (output == nullptr)
        return;
    platform::Graphics graphics(&bitmap);
    CSmoothingScope smoothing(graphics, false);
    // In bitmap pixels, not divided by the zoom: a 200 x 100 bitmap at zoom 8 passes 200 x 100
    // here, while R2L_GetViewArea answers 25 x 12.5.
    const platform::RectF whole{0, 0, float(bitmap.GetWidth()), float(bitmap.GetHeight())};
    output->L2R_Draw(passId, &graphics, {0, 0}, zoom, whole, kBitmapDrawFlags);
}

CInstBitmapCreate::CInstBitmapCreate(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstOwnedBitmap(typeId, parent, position)
{
}

std::string CInstBitmapCreate::GetName()
{
    return ComponentText(20529, "Create Bitmap");
}

std::string CInstBitmapCreate::GetHelpText()
{
    return ComponentText(20528, "Draws a view chain into a new bitmap of a size");
}

platform::RectF* CInstBitmapCreate::R2L_GetViewArea(int32_t, int index)
{
    if (index != kViewOutput)
        return nullptr;
    const float width = float(InputInt(*this, 0, NewPassId()));
    const float height = float(InputInt(*this, 1, NewPassId()));
    const float scale = InputFloat(*this, 2, NewPassId());
    // Written as a negation so that a scale that is not a number fails too; it also keeps the
    // divisions below from dividing by zero.
    if (!(width > 0 && height > 0 && scale > 0))
        return nullptr;
    platform::RectF area{0, 0, width / scale, height / scale};
    // The caller gets a pointer, so the area is kept in a member; the local one ends with this
    // call.
    return m_viewAreas.Keep(GetSynth(), area);
}

void CInstBitmapCreate::L2R_TriggerId(int32_t passId, int index)
{
    // Input 4 needs a bitmap to draw over. A failed 0 x 0 bitmap counts as one, since only the
    // pointer is tested.
    if (index != 3 && (index != 4 || !m_bitmap))
        return;
    {
        // Making, drawing and counting stay under one lock, so the count and the picture change
        // together. The outputs fire after it is released.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        if (index == 3)
            m_bitmap = MakeEmptyBitmap(InputInt(*this, 0, passId), InputInt(*this, 1, passId));
        DrawViewChainIntoBitmap(*this, *m_bitmap, passId, InputFloat(*this, 2, passId));
        ++m_drawings;
    }
    TriggerBitmapOutputs(*this, passId);
}

platform::Bitmap* CInstBitmapCreate::R2L_GetBitmap(int32_t, int index)
{
    if (index != 0)
        return nullptr;
    CSynth* engine = GetSynth();
    {
        CRequestLock lock(engine);
        if (engine == nullptr || platform::IsAudioThread())
            return m_bitmap.get();
    }
    return m_copies
        .Copy(engine,
              [this](Copy& mine)
              {
                  // Both counts start at 0, so a reader that asks before the first drawing leaves
                  // here with an empty copy.
                  if (mine.drawing == m_drawings)
                      return;
                  mine.drawing = m_drawings;
                  // At an equal size the pixels are assigned in place and the reader's pointer
                  // stays the same; at another size the old copy is freed and the pointer changes.
                  if (m_bitmap == nullptr)
                      mine.bitmap.reset();
                  else if (mine.bitmap != nullptr &&
                           mine.bitmap->GetWidth() == m_bitmap->GetWidth() &&
                           mine.bitmap->GetHeight() == m_bitmap->GetHeight())
                      *mine.bitmap = *m_bitmap;
                  else
                      mine.bitmap = std::make_unique<platform::Bitmap>(*m_bitmap);
              })
        ->bitmap.get();
}

CInstBitmapDrawToBitmap::CInstBitmapDrawToBitmap(int16_t typeId, CInstCustom* parent,
                                                 platform::PointF position)
    : CInstOwnedBitmap(typeId, parent, position)
{
}

std::string CInstBitmapDrawToBitmap::GetName()
{
    return ComponentText(20556, "Draw To Bitmap");
}

std::string CInstBitmapDrawToBitmap::GetHelpText()
{
    return ComponentText(20555, "Draws a view chain over a copy of a bitmap");
}

void CInstBitmapDrawToBitmap::L2R_TriggerId(int32_t passId, int)
{
    platform::Bitmap* bitmap = InputBitmap(*this, 0, passId);
    if (bitmap == nullptr)
        return;
    const float scale = IsInputConnected(*this, 1) ? InputFloat(*this, 1, passId) : 8.0f;
    // The copy is complete before the assignment lets the old bitmap go, and the chain draws on
    // the copy, so the input's bitmap stays as it was.
    m_bitmap = PremultipliedCopy(*bitmap);
    // The inputs were read under the trigger's pass; the drawing and the outputs share this new
    // one.
    const int32_t drawPassId = NewPassId();
    DrawViewChainIntoBitmap(*this, *m_bitmap, drawPassId, scale);
    TriggerBitmapOutputs(*this, drawPassId);
}
