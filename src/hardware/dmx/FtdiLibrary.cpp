/*
 * Binds the FTDI functions by name into one process-wide table and hands it out, either after the
 * driver check or as already bound.
 */
#include "hardware/dmx/FtdiLibrary.h"

namespace ftdi
{

namespace
{

// The name serves as both the member and the export looked up, so the two must be spelled alike.
#define VELMORANT_BIND_FTDI(name) library.name.Bind(handle, #name)

void BindAll(Library& library, platform::LibraryHandle handle)
{
    VELMORANT_BIND_FTDI(FT_Open);
    VELMORANT_BIND_FTDI(FT_Close);
    VELMORANT_BIND_FTDI(FT_Write);
    VELMORANT_BIND_FTDI(FT_ResetDevice);
    VELMORANT_BIND_FTDI(FT_SetDataCharacteristics);
    VELMORANT_BIND_FTDI(FT_SetFlowControl);
    VELMORANT_BIND_FTDI(FT_ClrRts);
    VELMORANT_BIND_FTDI(FT_Purge);
    VELMORANT_BIND_FTDI(FT_SetBreakOn);
    VELMORANT_BIND_FTDI(FT_SetBreakOff);
    VELMORANT_BIND_FTDI(FT_SetDivisor);
}

#undef VELMORANT_BIND_FTDI

CVendorLibrary<Library>& TheLibrary()
{
    // Created on first use and never deleted, so code still running at process exit can use it.
    static CVendorLibrary<Library>& library =
        *new CVendorLibrary<Library>(DriverCheck::Dmx, platform::DriverLibrarySet::Dmx, BindAll);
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

} // namespace ftdi
