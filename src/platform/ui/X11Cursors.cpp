// The X cursors of the cursor ids: the system's cursors and the program's own (5001 to 5025)
// as cursors of the X cursor font where one shows what the id's name says, else as pictures of
// our own; 5019 shows nothing.

#include "platform/ui/detail/X11Cursors.h"

#include "platform/ui/WindowMessages.h"

#include <array>
#include <cstddef>

// Xlib's headers come last; this file is built on its own.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

namespace platform::detail
{

namespace
{

struct FontCursor
{
    uint32_t cursorId;
    unsigned int shape;
};

// The ids that the X cursor font shows as their names say.
constexpr FontCursor kFontCursors[] = {
    {5001, XC_fleur},             // bending a link
    {5002, XC_hand2},             // a bend point or a panel item
    {5003, XC_crosshair},         // "crosshair"
    {5007, XC_hand2},             // "handpointer"
    {5009, XC_plus},              // a new link over a connector
    {5010, XC_target},            // a connector with its ring
    {5011, XC_left_ptr},          // the default cursor
    {5012, XC_fleur},             // "move"
    {5014, XC_sizing},            // an item that can be moved
    {5017, XC_exchange},          // measurement and alignment toggles
    {5020, XC_question_arrow},    // a module's properties button
    {5024, XC_sb_h_double_arrow}, // straightening a link
    {5025, XC_icon},              // a new link making a read-out
    {kIdcArrow, XC_left_ptr},
    {kIdcIBeam, XC_xterm},
    {kIdcWait, XC_watch},
    {kIdcCross, XC_tcross},
    {kIdcUpArrow, XC_sb_up_arrow},
    {kIdcSizeNwse, XC_bottom_right_corner},
    {kIdcSizeNesw, XC_bottom_left_corner},
    {kIdcSizeWe, XC_sb_h_double_arrow},
    {kIdcSizeNs, XC_sb_v_double_arrow},
    {kIdcSizeAll, XC_fleur},
    {kIdcHand, XC_hand2},
    {kIdcAppStarting, XC_watch},
    {kIdcHelp, XC_question_arrow},
};

constexpr int kPictureSize = 16;

constexpr int kBadgeSize = 7;
using PictureRows = std::array<const char*, kPictureSize>;
using BadgeRows = std::array<const char*, kBadgeSize>;

// A picture of our own: 'X' black, '.' white, blanks transparent; the hot spot in pixels; a
// badge drawn over its lower right corner, or none.
struct CursorPicture
{
    uint32_t cursorId;
    int hotX;
    int hotY;
    PictureRows rows;
    const BadgeRows* badge = nullptr;
};

// The arrow of "pointeradd" and "pointerdel", and their badges.
constexpr PictureRows kArrow = {
    "X               ", "XX              ", "X.X             ", "X..X            ",
    "X...X           ", "X....X          ", "X.....X         ", "X......X        ",
    "X...XXXXX       ", "X..X            ", "X.X             ", "XX              ",
    "X               ", "                ", "                ", "                ",
};
constexpr BadgeRows kPlus = {
    "XXXXXXX", "X.....X", "X..X..X", "X.XXX.X", "X..X..X", "X.....X", "XXXXXXX",
};
constexpr BadgeRows kMinus = {
    "XXXXXXX", "X.....X", "X.....X", "X.XXX.X", "X.....X", "X.....X", "XXXXXXX",
};

constexpr CursorPicture kPictures[] = {
    // "deny": a barred circle
    {5004,
     7,
     7,
     {
         "     XXXXXX     ",
         "   XX......XX   ",
         "  X..XXXXXX..X  ",
         " X.XXX    X...X ",
         " X.XX    X..X.X ",
         "X.XX    X..XX.X ",
         "X.X    X..X X.X ",
         "X.X   X..X  X.X ",
         "X.X  X..X   X.X ",
         "X.X X..X    X.X ",
         "X.XX..X    XX.X ",
         " X.X.X    XX.X  ",
         " X...X    XXX.X ",
         "  X..XXXXXX..X  ",
         "   XX......XX   ",
         "     XXXXXX     ",
     }},
    // "handclosed": a fist
    {5005,
     8,
     8,
     {
         "                ",
         "                ",
         "                ",
         "                ",
         "                ",
         "    XX XX XX    ",
         "   X..X..X..XX  ",
         "   X..X..X..X.X ",
         "  XX..........X ",
         " X.X..........X ",
         " X...........X  ",
         "  X..........X  ",
         "   X........X   ",
         "    X.......X   ",
         "    X.......X   ",
         "    XXXXXXXXX   ",
     }},
    // "handopen": a hand with spread fingers
    {5006,
     8,
     8,
     {
         "       XX       ",
         "   XX X..X      ",
         "  X..XX..X XX   ",
         "  X..XX..XX..X  ",
         "   X..X..X..X   ",
         "   X..X..X..X XX",
         " XX X.......XX.X",
         "X..XX.......X..X",
         "X...X..........X",
         " X............X ",
         "  X...........X ",
         "  X..........X  ",
         "   X.........X  ",
         "    X.......X   ",
         "     X......X   ",
         "     XXXXXXXX   ",
     }},
    // "smallpointer": a small arrow
    {5008,
     0,
     0,
     {
         "X               ",
         "XX              ",
         "X.X             ",
         "X..X            ",
         "X...X           ",
         "X....X          ",
         "X..XXX          ",
         "X.X             ",
         "XX              ",
         "X               ",
         "                ",
         "                ",
         "                ",
         "                ",
         "                ",
         "                ",
     }},
    // "pointeradd": the arrow with a plus
    {5018, 0, 0, kArrow, &kPlus},
    // "pointerdel": the arrow with a minus
    {5021, 0, 0, kArrow, &kMinus},
    // "splitew": a split bar with arrows to the west and east
    {5022,
     7,
     7,
     {
         "      X  X      ",
         "      X..X      ",
         "      X..X      ",
         "      X..X      ",
         "   X  X..X  X   ",
         "  XX  X..X  XX  ",
         " X.XXXX..XXXX.X ",
         "X..............X",
         " X.XXXX..XXXX.X ",
         "  XX  X..X  XX  ",
         "   X  X..X  X   ",
         "      X..X      ",
         "      X..X      ",
         "      X..X      ",
         "      X  X      ",
         "                ",
     }},
    // "splitns": a split bar with arrows to the north and south
    {5023,
     7,
     7,
     {
         "       X        ",
         "      X.X       ",
         "     X...X      ",
         "    XXX.XXX     ",
         "      X.X       ",
         "      X.X       ",
         "XXXXXXX.XXXXXXX ",
         " .............  ",
         " .............  ",
         "XXXXXXX.XXXXXXX ",
         "      X.X       ",
         "      X.X       ",
         "    XXX.XXX     ",
         "     X...X      ",
         "      X.X       ",
         "       X        ",
     }},
};

template <typename Rows> constexpr bool RowsAreWhole(const Rows& rows, int width)
{
    for (const char* row : rows)
        for (int x = 0; x <= width; ++x)
            if ((row[x] == '\0') != (x == width))
                return false;
    return true;
}

constexpr bool PicturesAreWhole()
{
    for (const CursorPicture& picture : kPictures)
        if (!RowsAreWhole(picture.rows, kPictureSize) ||
            (picture.badge != nullptr && !RowsAreWhole(*picture.badge, kBadgeSize)))
            return false;
    return true;
}
static_assert(PicturesAreWhole(), "every row of a cursor picture or badge is whole");

// The pixel of the picture, its badge's in the lower right corner.
char PixelOf(const CursorPicture& picture, int x, int y)
{
    constexpr int kBadgeStart = kPictureSize - kBadgeSize;
    if (picture.badge != nullptr && x >= kBadgeStart && y >= kBadgeStart)
        return (*picture.badge)[size_t(y - kBadgeStart)][x - kBadgeStart];
    return picture.rows[size_t(y)][x];
}

// The no-entry sign of the system stands for the same as "deny".
constexpr uint32_t kDenyCursor = 5004;

const CursorPicture* FindPicture(uint32_t cursorId)
{
    if (cursorId == kIdcNo)
        cursorId = kDenyCursor;
    for (const CursorPicture& picture : kPictures)
        if (picture.cursorId == cursorId)
            return &picture;
    return nullptr;
}

unsigned long CreatePictureCursor(::Display* display, const CursorPicture& picture)
{
    // One bit per pixel, rows padded to whole bytes, the lowest bit first.
    constexpr int kRowBytes = (kPictureSize + 7) / 8;
    char black[kRowBytes * kPictureSize] = {};
    char shown[kRowBytes * kPictureSize] = {};
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x)
        {
            const char pixel = PixelOf(picture, x, y);
            const char bit = char(1 << (x % 8));
            if (pixel == 'X')
                black[y * kRowBytes + x / 8] |= bit;
            if (pixel != ' ')
                shown[y * kRowBytes + x / 8] |= bit;
        }
    const ::Window root = DefaultRootWindow(display);
    Pixmap source = XCreateBitmapFromData(display, root, black, kPictureSize, kPictureSize);
    Pixmap mask = XCreateBitmapFromData(display, root, shown, kPictureSize, kPictureSize);
    XColor foreground{};
    XColor background{};
    background.red = background.green = background.blue = 0xFFFF;
    const unsigned long cursor =
        XCreatePixmapCursor(display, source, mask, &foreground, &background, unsigned(picture.hotX),
                            unsigned(picture.hotY));
    XFreePixmap(display, source);
    XFreePixmap(display, mask);
    return cursor;
}

} // namespace

unsigned long CreateEmptyXCursor(::Display* display)
{
    // One pixel whose mask is clear: nothing of it shows.
    const char bits[1] = {0};
    Pixmap pixel = XCreateBitmapFromData(display, DefaultRootWindow(display), bits, 1, 1);
    XColor black{};
    const unsigned long cursor = XCreatePixmapCursor(display, pixel, pixel, &black, &black, 0, 0);
    XFreePixmap(display, pixel);
    return cursor;
}

unsigned long CreateXCursor(::Display* display, uint32_t cursorId)
{
    if (cursorId == kHiddenCursor)
        return CreateEmptyXCursor(display);
    if (const CursorPicture* picture = FindPicture(cursorId))
        return CreatePictureCursor(display, *picture);
    for (const FontCursor& cursor : kFontCursors)
        if (cursor.cursorId == cursorId)
            return XCreateFontCursor(display, cursor.shape);
    return XCreateFontCursor(display, XC_left_ptr);
}

} // namespace platform::detail
