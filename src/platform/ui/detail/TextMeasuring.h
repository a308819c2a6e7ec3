#pragma once
// What the text controls of the window layer share to lay out one line of text: a graphics to
// measure with (measuring needs no surface) and the format of a single unclipped line that
// counts trailing spaces.

namespace platform
{

class Graphics;
class StringFormat;

namespace detail
{

Graphics& MeasuringGraphics();
const StringFormat& SingleLineFormat();

} // namespace detail

} // namespace platform
