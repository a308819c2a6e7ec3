/*
 * Changes the clip for the rest of the view chain by keeping two clip scopes open across the
 * relayed draw.
 */
#include "primitives/gui/InstDrawClip.h"

#include "graph/ComponentTexts.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Region.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawScopes.h"

platform::CombineMode ClipCombineMode(int32_t mode)
{
    using enum platform::CombineMode;
    constexpr platform::CombineMode kModes[] = {Intersect, Union, Complement, Exclude, Xor};
    // Modes outside the table are clamped to its ends: -3 picks Intersect and 9 picks Xor.
    return kModes[mode <= 0 ? 0 : mode >= 4 ? 4 : mode];
}

CInstDrawClip::CInstDrawClip(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInstViewBase(typeId, parent, position)
{
}

std::string CInstDrawClip::GetName()
{
    return ComponentText(21422, "Clip");
}

std::string CInstDrawClip::GetHelpText()
{
    return ComponentText(21421, "Limits what is drawn after it to an area");
}

void CInstDrawClip::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                             float zoom, const platform::RectF& clip, uint32_t flags, int)
{
    const platform::RectF* area = InputArea(*this, 1, passId);
    if (area == nullptr || graphics == nullptr)
    {
        RelayDraw(passId, graphics, origin, zoom, clip, flags);
        return;
    }
    platform::Region before;
    graphics->GetClip(&before);
    const platform::CombineMode mode = ClipCombineMode(InputInt(*this, 2, passId));
    // The scopes end in reverse order: the combined clip first, then the one from before.
    CClipRectScope combined(*graphics, ViewRectToPixels(*area, origin, zoom), mode);
    // Modes such as union can reach beyond the earlier clip, so the result is cut back to it: a
    // span of 0 to 100 united with 50 to 150 gives 0 to 150, and this makes it 0 to 100 again. The
    // earlier region therefore has to be fetched ahead of the first scope.
    CClipRegionScope limited(*graphics, &before, platform::CombineMode::Intersect);
    RelayDraw(passId, graphics, origin, zoom, clip, flags);
}
