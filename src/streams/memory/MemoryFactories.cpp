/*
 * Registers the component classes for wave memory, wave arrays and float-array signals in the
 * factory table that the caller passes in, and keeps no state of its own.
 */
#include "streams/memory/MemoryFactories.h"

#include "registry/FactoryTable.h"
#include "streams/memory/InstArrayToMem.h"
#include "streams/memory/InstBiquadCurve.h"
#include "streams/memory/InstCreateWaveTable.h"
#include "streams/memory/InstFloatArrayPair.h"
#include "streams/memory/InstFloatArrayPeak.h"
#include "streams/memory/InstFloatArrayResample.h"
#include "streams/memory/InstMemArraySetAt.h"
#include "streams/memory/InstMemBytes.h"
#include "streams/memory/InstMemCreate.h"
#include "streams/memory/InstMemMinMax.h"
#include "streams/memory/InstMemSection.h"
#include "streams/memory/InstMemToMemArray.h"
#include "streams/memory/InstMemToMipmap.h"

// No id is passed with a registration: the class is the template argument, so its full definition
// has to be included above. One header can bring several classes, which is why 13 component
// headers serve 26 registrations. A new component needs its line here, and an include only when
// its header is not yet among them.
void RegisterMemoryFactories(CFactoryTable& table)
{
    table.RegisterOwnId<CInstMemCreate>();
    table.RegisterOwnId<CInstMemInfo>();
    table.RegisterOwnId<CInstMemReadByte>();
    table.RegisterOwnId<CInstMemWriteByte>();
    table.RegisterOwnId<CInstMemCopy>();
    table.RegisterOwnId<CInstMemSection>();
    table.RegisterOwnId<CInstMemToFloatArray>();
    table.RegisterOwnId<CInstMemMinMax>();
    table.RegisterOwnId<CInstFloatArrayToFloatMem>();
    table.RegisterOwnId<CInstIntArrayToFloatMem>();
    table.RegisterOwnId<CInstIntArrayToIntMem>();
    table.RegisterOwnId<CInstMemArraySetAt>();
    table.RegisterOwnId<CInstMemToMemArray>();
    table.RegisterOwnId<CInstMemArrayGetAt>();
    table.RegisterOwnId<CInstMemToMipmap>();
    table.RegisterOwnId<CInstFloatArrayFFT>();
    table.RegisterOwnId<CInstFloatArrayIFFT>();
    table.RegisterOwnId<CInstFloatArrayToMagPhase>();
    table.RegisterOwnId<CInstFloatArrayFromMagPhase>();
    table.RegisterOwnId<CInstFloatArrayMax>();
    table.RegisterOwnId<CInstFloatArrayMin>();
    table.RegisterOwnId<CInstFloatArrayNorm>();
    table.RegisterOwnId<CInstFloatArrayResample>();
    table.RegisterOwnId<CInstBiquadFreq>();
    table.RegisterOwnId<CInstBiquadPhase>();
    table.RegisterOwnId<CInstCreateWaveTable>();
}
