#include "registry/FactoryTable.h"
#include "streams/InstMidiVst.h"
#include "streams/InstStreamVstInput.h"
#include "streams/InstStreamVstOutput.h"
#include "streams/InstVSTEditorOpen.h"
#include "streams/InstVoicesToPoly.h"

namespace
{

// These classes know their own type id.
template <typename T> CInst* Make(int, CInstCustom* parent, platform::PointF position)
{
    return new T(parent, position);
}

} // namespace

// Factories of the audio stream and device components; the factory table calls this once when it
// fills itself.
void RegisterStreamFactories(CFactoryTable& table)
{
    table.Register<CInstVoicesToPoly>(610);
    table.Register(CInstMidiVstInput::kTypeId, &Make<CInstMidiVstInput>);
    table.Register(CInstStreamVstInput::kTypeId, &Make<CInstStreamVstInput>);
    table.Register(CInstMidiVstOutput::kTypeId, &Make<CInstMidiVstOutput>);
    table.Register(CInstStreamVstOutput::kTypeId, &Make<CInstStreamVstOutput>);
    table.Register(CInstVSTEditorOpen::kTypeId, &Make<CInstVSTEditorOpen>);
}
