/*
 * Joins a graph component to a central ticker, so that a tick triggers output 0 with a fresh pass
 * id. Attach restores the links before it joins the ticker, and Detach leaves the ticker before
 * the links go, so the links are in place around the ticking.
 */
#include "engine/InstTicker.h"

#include "graph/ConnectorOut.h"
#include "platform/StringTable.h"

// CInst is the first base and is built first, which is why GetSynth can supply the engine for the
// ticker part.
template <int N>
CInstTicker<N>::CInstTicker(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position), CInstTickerBase<N>(CInst::GetSynth())
{
    AddToModuleAttachList();
}

template <int N> CInstTicker<N>::~CInstTicker()
{
    // Leave the ticker before the ticker part is torn down: a tick waiting for the GUI lock
    // would otherwise reach a Tick that no longer exists.
    CInstTickerBase<N>::Ticker().Remove(this);
    RemoveFromModuleAttachList();
}

template <int N> void CInstTicker<N>::Detach()
{
    // This calls the virtual OnDetach, which comes back through the override below to the ticker
    // base and leaves the ticker.
    CInstTickerBase<N>::Detach();
    RemoveFromModuleAttachList();
    CInst::Detach();
}

template <int N> void CInstTicker<N>::Attach()
{
    CInst::Attach();
    CInstTickerBase<N>::Attach();
    AddToModuleAttachList();
}

template <int N> void CInstTicker<N>::OnDetach()
{
    CInstTickerBase<N>::OnDetach();
}

template <int N> void CInstTicker<N>::OnAttach()
{
    CInstTickerBase<N>::OnAttach();
}

template <int N> void CInstTicker<N>::Tick()
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_TriggerId(NewPassId());
}

// The template bodies live in this source file, so a further period needs its own instantiation
// here.
template class CInstTicker<10>;
template class CInstTicker<25>;
template class CInstTicker<40>;

template <int N, int NameId, int HelpId>
std::string CInstTickerOfPeriod<N, NameId, HelpId>::GetName()
{
    return platform::LoadResourceString(NameId);
}

template <int N, int NameId, int HelpId>
std::string CInstTickerOfPeriod<N, NameId, HelpId>::GetHelpText()
{
    return platform::LoadResourceString(HelpId);
}

template class CInstTickerOfPeriod<10, 25732, 25731>;
template class CInstTickerOfPeriod<25, 25736, 25737>;
template class CInstTickerOfPeriod<40, 25741, 25742>;
