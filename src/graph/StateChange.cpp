/*
 * Hands a component's new state to the schematic window of its engine; a state that no window
 * takes is freed on return.
 */
#include "graph/StateChange.h"

#include "editor/schematic/SchematicWnd.h"
#include "editor/schematic/StateData.h"
#include "engine/Synth.h"
#include "graph/Inst.h"

void ApplyStateChange(CInst& component, std::unique_ptr<CStateData> newState)
{
    CSynth* synth = component.GetSynth();
    if (synth == nullptr || synth->m_schematicWnd == nullptr || newState == nullptr)
        return;
    synth->m_schematicWnd->ChangeComponentData(&component, std::move(newState));
}
