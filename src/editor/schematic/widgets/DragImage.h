#pragma once
// The picture of the selected modules that follows the pointer while they are dragged over
// the toolbox's list: the window layer's drag image with the picture's size kept beside it.

#include "platform/draw/Bitmap.h"
#include "platform/ui/DragImage.h"

#include <cstdint>

class CDragImage : public platform::DragImage
{
public:
    explicit CDragImage(const platform::Bitmap& image) { SetImage(image); }

    // Ends a drag that runs and takes a copy of the picture.
    void SetImage(const platform::Bitmap& image)
    {
        platform::DragImage::SetImage(image);
        m_width = image.GetWidth();
        m_height = image.GetHeight();
    }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
};
