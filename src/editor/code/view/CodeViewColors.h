#pragma once
// The colours and line flags of the code views. The views ask for colours by index (0 to
// 25); the owner of a code editor answers with its style settings, and views without an owner
// use the fixed defaults. The text buffer keeps one flag word per line: error, warning and
// information marks and bookmarks, which pick a line's colours and its margin marker.

#include <cstdint>

enum CodeColorIndex : int
{
    kCodeColorBackground = 0,
    kCodeColorText = 1,
    kCodeColorMarginBackground = 2,
    kCodeColorMarginText = 3,
    kCodeColorMarginSeparator = 4,
    kCodeColorSelectionBackground = 5,
    kCodeColorSelectionText = 6,
    kCodeColorBookmarkMarkerBackground = 7,
    kCodeColorBookmarkMarkerText = 8,
    kCodeColorInfoMarkerBackground = 9,
    kCodeColorInfoMarkerText = 10,
    kCodeColorWarningMarkerBackground = 11,
    kCodeColorWarningMarkerText = 12,
    kCodeColorErrorMarkerBackground = 13,
    kCodeColorErrorMarkerText = 14,
    kCodeColorCurrentLineBackground = 15,
    kCodeColorErrorLineBackground = 16,
    kCodeColorErrorLineText = 17,
    kCodeColorWarningLineBackground = 18,
    kCodeColorWarningLineText = 19,
    kCodeColorInfoLineBackground = 20,
    kCodeColorInfoLineText = 21,
    kCodeColorBookmarkLineBackground = 22,
    kCodeColorBookmarkLineText = 23,
    kCodeColorNumberedBookmarkLineBackground = 24,
    kCodeColorNumberedBookmarkLineText = 25,
    kCodeColorCount = 26,
};

// Groups of a line's flag word.
constexpr uint32_t kLineFlagErrors = 0x000000FF;            // bit n: error mark of kind n
constexpr uint32_t kLineFlagWarnings = 0x0000FF00;          // warning marks
constexpr uint32_t kLineFlagInfos = 0x001F0000;             // information marks
constexpr uint32_t kLineFlagNumberedBookmarks = 0x7FE00000; // bit 21 + n: bookmark n
constexpr uint32_t kLineFlagBookmark = 0x80000000;          // the plain bookmark
constexpr uint32_t kLineFlagAnyBookmark = kLineFlagNumberedBookmarks | kLineFlagBookmark;
constexpr int kFirstNumberedBookmarkBit = 21;

// A Windows colour value (red in the low byte) that stands for no colour.
constexpr uint32_t kNoColor = 0xFFFFFFFF;
// No colour as an ARGB value: alpha 0, and white once made opaque, as kNoColor is.
constexpr uint32_t kNoArgbColor = 0x00FFFFFF;

// The fixed default of a colour index as a Windows colour value; kNoColor for the line text
// colours, which have none; red for an index outside the table.
uint32_t GetFixedColor(int index);
// A Windows colour value as an opaque ARGB colour.
uint32_t ColorRefToArgb(uint32_t colorRef);

// The colour indexes a line's flags give its background and its text, in the order errors,
// warnings, information, the plain bookmark, a numbered bookmark; -1 where a line has none.
struct LineColorIndexes
{
    int background = -1;
    int text = -1;
};
LineColorIndexes GetLineColorIndexes(uint32_t flags);
