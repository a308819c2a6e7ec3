#include "dsp/InstStreamCode.h"
#include "dsp/InstStreamEnvelope.h"
#include "registry/FactoryTable.h"

// Factories of the DSP code translator's components; the factory table calls this once when it
// fills itself.
void RegisterDspFactories(CFactoryTable& table)
{
    table.Register<CInstStreamCode>({kTypeIdAsmCode, kTypeIdDspCode});
    table.Register<CInstStreamEnvelope>(481);
}
