/*
 * Puts an object on the central ticker of its period and takes it off again, alongside its
 * registration as an about-to-close listener. The constructor and OnAttach join only when there is
 * an engine. Detaching, the engine's closing and destruction each remove it, so Remove can be
 * reached for an object that has already left.
 */
#include "engine/InstTickerBase.h"

template <int N>
CInstTickerBase<N>::CInstTickerBase(CSynth* engine)
    : IAboutToCloseListener(engine), m_componentEngine(engine)
{
    IAboutToCloseListener::Register();
    if (m_componentEngine)
    {
        m_engine = m_componentEngine;
        Ticker().Add(this);
    }
}

template <int N> CInstTickerBase<N>::~CInstTickerBase()
{
    Ticker().Remove(this);
    IAboutToCloseListener::Unregister();
}

template <int N> void CInstTickerBase<N>::Detach()
{
    // Virtual, so a subclass's override runs here and must call the base version to leave the
    // ticker.
    OnDetach();
    IAboutToCloseListener::Unregister();
}

template <int N> void CInstTickerBase<N>::Attach()
{
    OnAttach();
    IAboutToCloseListener::Register();
}

template <int N> void CInstTickerBase<N>::OnDetach()
{
    Ticker().Remove(this);
}

template <int N> void CInstTickerBase<N>::OnAttach()
{
    if (m_componentEngine)
    {
        m_engine = m_componentEngine;
        Ticker().Add(this);
    }
}

template <int N> void CInstTickerBase<N>::OnAboutToClose()
{
    // Only the ticker is left here; the listener stays registered until Detach or the destructor.
    Ticker().Remove(this);
}

template class CInstTickerBase<10>;
template class CInstTickerBase<25>;
template class CInstTickerBase<40>;
