/*
 * Routes camera requests to an installed system or, when none is installed, to the library's own,
 * through one atomic pointer that threads may read and swap without a lock.
 */
#include "media/vision/CameraSystem.h"

#include "media/vision/VisionLibrary.h"

#include <atomic>

namespace
{

// The image library's cameras, through the vision companion.
class LibraryCameraSystem : public ICameraSystem
{
public:
    std::unique_ptr<ICamera> Open(int index) override
    {
        IVisionLibrary* library = GetVisionLibrary();
        return library != nullptr ? library->OpenCamera(index) : nullptr;
    }
};

ICameraSystem& LibrarySystem()
{
    // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
    static LibraryCameraSystem& system = *new LibraryCameraSystem;
    return system;
}

std::atomic<ICameraSystem*> g_installed{nullptr};

} // namespace

ICameraSystem& GetCameraSystem()
{
    ICameraSystem* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : LibrarySystem();
}

ICameraSystem* SetCameraSystem(ICameraSystem* system)
{
    ICameraSystem* previous = g_installed.exchange(system, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &LibrarySystem();
}
