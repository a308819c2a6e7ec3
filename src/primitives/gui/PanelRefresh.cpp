/*
 * Refreshes the schematic's side panels, if that window exists, then requests a redraw; without a
 * synth it does neither.
 */
#include "primitives/gui/PanelRefresh.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"

void RefreshAfterPanelChoice(CInst& component)
{
    CSynth* synth = component.GetSynth();
    if (synth == nullptr)
        return;
    if (synth->m_schematicWnd != nullptr)
        synth->m_schematicWnd->GetCanvas().RefreshSidePanels(0, false);
    synth->RequestRedraw(nullptr, nullptr, false);
}
