/*
 * Holds the process's one binding of the camera library and hands it out with or without a driver
 * check.
 */
#include "hardware/ximea/XimeaLibrary.h"

namespace ximea
{

namespace
{

// The member name doubles as the export name, so renaming a member breaks its binding.
#define VELMORANT_BIND_XIMEA(name) library.name.Bind(handle, #name)

void BindAll(Library& library, platform::LibraryHandle handle)
{
    VELMORANT_BIND_XIMEA(xiOpenDevice);
    VELMORANT_BIND_XIMEA(xiCloseDevice);
    VELMORANT_BIND_XIMEA(xiSetParam);
    VELMORANT_BIND_XIMEA(xiGetImage);
}

#undef VELMORANT_BIND_XIMEA

CVendorLibrary<Library>& TheLibrary()
{
    // Never deleted, so it outlives other statics at exit.
    static CVendorLibrary<Library>& library = *new CVendorLibrary<Library>(
        DriverCheck::Ximea, platform::DriverLibrarySet::Ximea, BindAll);
    return library;
}

} // namespace

const Library* LibraryIfPresent()
{
    return TheLibrary().IfPresent();
}

const Library* BoundLibrary()
{
    return TheLibrary().Bound();
}

} // namespace ximea
