#pragma once
// The base of the ticker components: a component that joins the central ticker of period N
// (10, 25 or 40 ms) while it has an engine and is attached, and leaves it when it detaches,
// when its engine is about to close, and when it is destroyed. Subclasses give Tick its work.
//
// The component base class joins this one as its first base when the component graph is
// there; the operations below are the ticker's half of the component's Attach, Detach and
// destructor, and the engine given here is the component's engine.

#include "engine/CentralTicker.h"
#include "graph/EngineListeners.h"

class CSynth;

template <int N> class CInstTickerBase : public IWindowsTicker<N>, public IAboutToCloseListener
{
public:
    // Registers the about-to-close listener and, with an engine, joins the ticker.
    explicit CInstTickerBase(CSynth* engine);
    // Leaves the ticker and the about-to-close listeners.
    ~CInstTickerBase() override;
    CInstTickerBase(const CInstTickerBase&) = delete;
    CInstTickerBase& operator=(const CInstTickerBase&) = delete;

    // The ticker's part of detaching a component: OnDetach, then the listener unregisters.
    virtual void Detach();
    // The ticker's part of attaching a component: OnAttach, then the listener registers.
    virtual void Attach();
    // Leaves the ticker.
    virtual void OnDetach();
    // With an engine: stores it and joins the ticker.
    virtual void OnAttach();

    // The engine is about to close: the component leaves its ticker.
    void OnAboutToClose() override;
    bool IsBusy() override { return false; }

    CSynth* GetComponentEngine() const { return m_componentEngine; }

protected:
    static CentralTicker<IWindowsTicker<N>>& Ticker()
    {
        return CentralTicker<IWindowsTicker<N>>::Get();
    }

    // The component's engine.
    CSynth* m_componentEngine;
    // The engine taken when the component joined its ticker; null before.
    CSynth* m_engine = nullptr;
};

extern template class CInstTickerBase<10>;
extern template class CInstTickerBase<25>;
extern template class CInstTickerBase<40>;
