/*
 * Creates one graphics over a 1x1 bitmap and one line format on first use, then hands each caller
 * the same object.
 */
#include "platform/ui/detail/TextMeasuring.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"

namespace platform::detail
{

Graphics& MeasuringGraphics()
{
    // Never destroyed, so the reference outlasts other static objects.
    static Bitmap& bitmap = *new Bitmap(1, 1);
    static Graphics& graphics = *new Graphics(&bitmap);
    return graphics;
}

const StringFormat& SingleLineFormat()
{
    static const StringFormat& format = *new StringFormat(
        StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces | StringFormatFlagsNoClip);
    return format;
}

} // namespace platform::detail
