#pragma once
// The cameras of the camera component. The library installs the image library's capture on
// V4L2 devices (through the vision companion); tests install a simulated camera system.

#include "media/vision/VisionImage.h"

#include <memory>

// One open camera; closed when destroyed.
class ICamera
{
public:
    // The capture properties the camera component sets, by the library's numbers.
    enum Property
    {
        kFrameWidth = 3,
        kFrameHeight = 4,
        kConvertRgb = 16,
    };

    virtual ~ICamera() = default;
    // Grabs the next frame into a frame of its own (blue, green, red); false when none comes.
    // Library errors raise CVisionError.
    virtual bool Read(CVisionImage& frame) = 0;
    virtual void Set(Property property, double value) = 0;
};

class ICameraSystem
{
public:
    virtual ~ICameraSystem() = default;
    // The camera of the index, -1 for any; null when none opens.
    virtual std::unique_ptr<ICamera> Open(int index) = 0;
};

ICameraSystem& GetCameraSystem();
// Installs a camera system and answers the one it replaces; null puts the library's own back.
ICameraSystem* SetCameraSystem(ICameraSystem* system);
