#pragma once
// Painting without flicker: drawing goes to a memory picture of the painted rectangle, which
// is filled with the background colour first and copied onto the destination in one step
// when the object ends.

#include "platform/draw/Bitmap.h"
#include "platform/draw/Color.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Graphics.h"

#include <memory>

class CFlickerFreeDC
{
public:
    static constexpr uint32_t kDefaultBackground = 0xFFFFFFFFu;

    // The destination's clip bounds without a rectangle.
    explicit CFlickerFreeDC(platform::Graphics& destination, const platform::RectF* rect = nullptr,
                            platform::Color background = platform::Color(kDefaultBackground));
    CFlickerFreeDC(const CFlickerFreeDC&) = delete;
    CFlickerFreeDC& operator=(const CFlickerFreeDC&) = delete;
    ~CFlickerFreeDC();

    // Draws in the destination's coordinates; none for an empty rectangle.
    platform::Graphics* GetGraphics() const { return m_graphics.get(); }
    const platform::RectF& GetRect() const { return m_rect; }

private:
    platform::Graphics& m_destination;
    platform::RectF m_rect;
    std::unique_ptr<platform::Bitmap> m_bitmap;
    std::unique_ptr<platform::Graphics> m_graphics;
};
