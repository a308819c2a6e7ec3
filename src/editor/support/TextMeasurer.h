#pragma once
// Text measuring for the layout of the editor's graphics objects. The library installs the
// font measurer, which measures with the editor's fonts on a graphics that paints nothing;
// tests may install their own.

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
        kGroupLabel,
    };

    virtual ~ITextMeasurer() = default;
    // A graphics object to measure with, or null when none can be made.
    virtual platform::Graphics* CreateMeasuringGraphics() = 0;
    virtual void DeleteMeasuringGraphics(platform::Graphics* graphics) = 0;
    // The width of the text in the font, in grid units; 0 without a graphics.
    virtual float MeasureTextWidth(platform::Graphics* graphics, const std::string& text,
                                   Font font) = 0;
    // The height of the text's lines in the font, in grid units; 0 without a graphics.
    virtual float MeasureTextHeight(platform::Graphics* graphics, const std::string& text,
                                    Font font) = 0;
};

// The installed measurer; the font measurer unless another is installed.
ITextMeasurer& GetTextMeasurer();
// Installs a measurer (not owned); null installs the font measurer again.
void SetTextMeasurer(ITextMeasurer* measurer);

// A measuring graphics of the installed measurer for the life of the scope (none when not
// asked for, or when the measurer makes none).
class CMeasuringGraphicsScope
{
public:
    explicit CMeasuringGraphicsScope(bool make = true)
        : m_graphics(make ? GetTextMeasurer().CreateMeasuringGraphics() : nullptr)
    {
    }
    ~CMeasuringGraphicsScope()
    {
        if (m_graphics != nullptr)
            GetTextMeasurer().DeleteMeasuringGraphics(m_graphics);
    }
    CMeasuringGraphicsScope(const CMeasuringGraphicsScope&) = delete;
    CMeasuringGraphicsScope& operator=(const CMeasuringGraphicsScope&) = delete;
    platform::Graphics* Get() const { return m_graphics; }

private:
    platform::Graphics* m_graphics;
};
