#pragma once
// Components that draw a view chain into a bitmap they own: a new empty bitmap of a size
// (CInstBitmapCreate), or a copy of the bitmap on their input (CInstBitmapDrawToBitmap). The
// chain hangs off output 1 (View) and draws at origin (0, 0) with the scale as its zoom.

#include "graph/RequestLock.h"
#include "primitives/gui/InstOwnedBitmap.h"

#include <cstdint>
#include <memory>

class CInstBitmapCreate : public CInstOwnedBitmap
{
public:
    static constexpr int16_t kTypeId = 282;
    CInstBitmapCreate(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapCreate(CInstCustom* parent, platform::PointF position)
        : CInstBitmapCreate(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // For the View output: (0, 0, width / scale, height / scale), so that an area of that size
    // covers the whole bitmap; none unless width, height and scale are above 0.
    platform::RectF* R2L_GetViewArea(int32_t passId, int index) override;
    // Input 3 makes a new bitmap of the width and height (inputs 0 and 1) and draws the chain
    // at the scale (input 2) into it; input 4 draws the chain again over the bitmap there is.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The bitmap itself for the audio thread; any other thread is answered a copy of its own,
    // taken again only after a drawing, into the same bitmap while the size stays.
    platform::Bitmap* R2L_GetBitmap(int32_t passId, int index) override;

private:
    // A reader's copy of the bitmap, and the drawing it was copied at.
    struct Copy
    {
        uint64_t drawing = 0;
        std::unique_ptr<platform::Bitmap> bitmap;
    };

    // The drawings made, counted under the audio mutex, under which a drawing draws over the
    // bitmap in place, so that a reader's copy is never of a picture half drawn.
    uint64_t m_drawings = 0;
    CThreadAnswers<Copy> m_copies;
    CThreadAnswers<platform::RectF> m_viewAreas;
};

class CInstBitmapDrawToBitmap : public CInstOwnedBitmap
{
public:
    static constexpr int16_t kTypeId = 278;
    CInstBitmapDrawToBitmap(int16_t typeId, CInstCustom* parent, platform::PointF position);
    CInstBitmapDrawToBitmap(CInstCustom* parent, platform::PointF position)
        : CInstBitmapDrawToBitmap(kTypeId, parent, position)
    {
    }

    std::string GetName() override;
    std::string GetHelpText() override;
    // Any trigger: a copy of the bitmap on input 0 with the chain drawn over it at the scale
    // of input 1 (8 when unlinked).
    void L2R_TriggerId(int32_t passId, int index) override;
};

// The view chain on the component's output 1 drawn into the bitmap at the zoom, with
// smoothing, origin (0, 0) and the flags of bitmap drawing.
void DrawViewChainIntoBitmap(CInst& component, platform::Bitmap& bitmap, int32_t passId,
                             float zoom);

// An empty bitmap of the size. A size of 0 or less, or one past the largest picture, gives a
// failed bitmap instead: one of no pixels (0 x 0), which its component keeps and answers as
// its bitmap, so that the chain, the outputs and the area readers see the failure.
std::unique_ptr<platform::Bitmap> MakeEmptyBitmap(int32_t width, int32_t height);
