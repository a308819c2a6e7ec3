#pragma once
// Text measuring for the layout of the editor's graphics objects. The drawing layer installs
// a measurer that measures with its own graphics; until one is installed the null measurer
// makes no measuring graphics and answers 0, so layouts that need text widths are skipped.

#include "platform/draw/Geometry.h"

#include <string>

class ITextMeasurer
{
public:
    // The fonts of the descriptor texts.
    enum class Font
    {
        kTitle,
        kLabel,
    };

    virtual ~ITextMeasurer() = default;
    // A graphics object to measure with, or null when none can be made.
    virtual platform::Graphics* CreateMeasuringGraphics() = 0;
    virtual void DeleteMeasuringGraphics(platform::Graphics* graphics) = 0;
    // The width of the text in the font, in grid units.
    virtual float MeasureTextWidth(platform::Graphics* graphics, const std::string& text,
                                   Font font) = 0;
};

// The installed measurer; the null measurer when none is installed.
ITextMeasurer& GetTextMeasurer();
// Installs a measurer (not owned); null installs the null measurer again.
void SetTextMeasurer(ITextMeasurer* measurer);
