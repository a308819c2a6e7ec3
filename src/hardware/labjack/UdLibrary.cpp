/*
 * Fills the one process-wide Library by binding each member to the export of the same name, then
 * hands it to the boards.
 */
#include "hardware/labjack/UdLibrary.h"

namespace labjack
{

namespace
{

#define VELMORANT_BIND_UD(name) library.name.Bind(handle, #name)

void BindAll(Library& library, platform::LibraryHandle handle)
{
    VELMORANT_BIND_UD(OpenLabJack);
    VELMORANT_BIND_UD(ePut);
    VELMORANT_BIND_UD(eTCConfig);
    VELMORANT_BIND_UD(eTCValues);
    VELMORANT_BIND_UD(AddRequest);
    VELMORANT_BIND_UD(GoOne);
    VELMORANT_BIND_UD(GetResult);
    VELMORANT_BIND_UD(eDAC);
    VELMORANT_BIND_UD(eDO);
}

#undef VELMORANT_BIND_UD

} // namespace

const Library* LibraryIfPresent()
{
    // Created on the first call and never deleted, so a pointer to it stays valid during static
    // destruction.
    static CVendorLibrary<Library>& library = *new CVendorLibrary<Library>(
        DriverCheck::LabJack, platform::DriverLibrarySet::LabJack, BindAll);
    return library.IfPresent();
}

} // namespace labjack
