#include "registry/FactoryTable.h"
#include "streams/InstVoicesToPoly.h"

// Factories of the audio stream and device components; the factory table calls this once when it
// fills itself.
void RegisterStreamFactories(CFactoryTable& table)
{
    table.Register<CInstVoicesToPoly>(610);
}
