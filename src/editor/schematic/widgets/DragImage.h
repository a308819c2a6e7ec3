#pragma once
// The picture of the selected modules that follows the pointer while they are dragged over
// the toolbox's list: the window layer's drag image, made from the picture.

#include "platform/draw/Bitmap.h"
#include "platform/ui/DragImage.h"

class CDragImage : public platform::DragImage
{
public:
    explicit CDragImage(const platform::Bitmap& image) { SetImage(image); }
};
