#include "editor/code/view/CodeViewColors.h"

namespace
{

constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

constexpr uint32_t kFixedColors[kCodeColorCount] = {
    Rgb(255, 255, 255), // background
    Rgb(0, 0, 0),       // text
    Rgb(248, 248, 248), // margin background
    Rgb(200, 200, 200), // margin text
    Rgb(230, 230, 230), // margin separator
    Rgb(50, 105, 195),  // selection background
    Rgb(255, 255, 255), // selection text
    Rgb(220, 220, 220), // bookmark marker background
    Rgb(150, 150, 150), // bookmark marker text
    Rgb(0, 0, 220),     // information marker background
    Rgb(255, 255, 255), // information marker text
    Rgb(220, 220, 0),   // warning marker background
    Rgb(0, 0, 0),       // warning marker text
    Rgb(220, 0, 0),     // error marker background
    Rgb(255, 255, 255), // error marker text
    Rgb(230, 250, 255), // current line background
    Rgb(255, 240, 240), // error line background
    kNoColor,           // error line text
    Rgb(255, 235, 110), // warning line background
    kNoColor,           // warning line text
    Rgb(210, 235, 255), // information line background
    kNoColor,           // information line text
    Rgb(235, 245, 235), // bookmarked line background
    kNoColor,           // bookmarked line text
    Rgb(240, 240, 240), // numbered-bookmark line background
    kNoColor,           // numbered-bookmark line text
};

struct LineColorRow
{
    uint32_t mask;
    LineColorIndexes indexes;
};

constexpr LineColorRow kLineColorRows[] = {
    {kLineFlagErrors, {kCodeColorErrorLineBackground, kCodeColorErrorLineText}},
    {kLineFlagWarnings, {kCodeColorWarningLineBackground, kCodeColorWarningLineText}},
    {kLineFlagInfos, {kCodeColorInfoLineBackground, kCodeColorInfoLineText}},
    {kLineFlagBookmark, {kCodeColorBookmarkLineBackground, kCodeColorBookmarkLineText}},
    {kLineFlagNumberedBookmarks,
     {kCodeColorNumberedBookmarkLineBackground, kCodeColorNumberedBookmarkLineText}},
};

} // namespace

uint32_t GetFixedColor(int index)
{
    if (index < 0 || index >= kCodeColorCount)
        return Rgb(255, 0, 0);
    return kFixedColors[index];
}

uint32_t ColorRefToArgb(uint32_t colorRef)
{
    return 0xFF000000u | ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) |
           ((colorRef >> 16) & 0xFF);
}

LineColorIndexes GetLineColorIndexes(uint32_t flags)
{
    for (const LineColorRow& row : kLineColorRows)
        if ((flags & row.mask) != 0)
            return row.indexes;
    return {};
}
