#pragma once
// The process's central tickers, one per period of 10, 25 and 40 ms. Components that need
// periodic work on the GUI thread register with the ticker of their period instead of owning
// a timer; a ticker runs a thread timer only while at least one component is registered, and
// calls every registered component on each tick. Ticks are silent while a schematic loads.
//
// Everything here runs under the GUI lock: Add and Remove take it, and the timer procedure is
// called with it held. Each tick that runs the schematic holds the audio mutex as well.

#include "engine/WindowsTimer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Components join their tickers from their base class's constructor, before the rest of them
// is built. Inside a join scope those joins wait until the thread's outermost scope ends, when
// every component made in it is whole: until then no tick of the GUI thread can reach one. The
// factory makes each component inside a scope; a component destroyed before the scope ends
// never joins.
class CTickerJoinScope
{
public:
    CTickerJoinScope();
    // The outermost scope of the thread carries out the joins put off in it, in their order.
    ~CTickerJoinScope();
    CTickerJoinScope(const CTickerJoinScope&) = delete;
    CTickerJoinScope& operator=(const CTickerJoinScope&) = delete;

    // Inside a scope of this thread: keeps the join for the scope's end and answers true.
    static bool Defer(const void* ticker, std::function<void()> join);
    // Drops the joins of the ticker still waiting in this thread's scope.
    static void Cancel(const void* ticker);
};

// A component registered with the central ticker of period N.
template <int N> class IWindowsTicker
{
public:
    virtual ~IWindowsTicker() = default;
    virtual void Tick() = 0;
    // Whether the tick runs the schematic, and so holds the audio mutex for it; work of the
    // ticker's own under locks of its own says no.
    virtual bool IsSchematicPass() const { return true; }
};

template <typename TTicker> class CentralTicker;

template <int N> class CentralTicker<IWindowsTicker<N>> : public IWindowsTimer
{
public:
    using Ticker = IWindowsTicker<N>;
    static constexpr uint32_t kPeriodMilliseconds = N;

    // The process's ticker of period N.
    static CentralTicker& Get();

    CentralTicker() = default;
    // Frees the list and stops the timer if one still runs.
    ~CentralTicker() override;
    CentralTicker(const CentralTicker&) = delete;
    CentralTicker& operator=(const CentralTicker&) = delete;

    // Appends the ticker (no duplicate check); starts the timer when none runs. Inside a join
    // scope, when the scope ends.
    void Add(Ticker* ticker);
    // Removes every occurrence of the ticker; stops the timer once the list is empty.
    void Remove(Ticker* ticker);
    // Ticks every registered ticker in list order. The walk goes over a copy of the list, so a
    // tick may add or remove tickers; one removed during the walk is not ticked.
    void OnTimer(CWindowsTimer* timer) override;
    // Each tick holds the audio mutex on its own.
    bool IsSchematicPass() const override { return false; }

    bool IsTimerRunning() const;
    size_t GetTickerCount() const;
    size_t CountRegistrations(const Ticker* ticker) const;

private:
    std::vector<Ticker*> m_tickers;
    std::unique_ptr<CWindowsTimer> m_timer;
    // Raised by every removal, so that a walk knows whether to look its entries up again.
    uint64_t m_removals = 0;
};

extern template class CentralTicker<IWindowsTicker<10>>;
extern template class CentralTicker<IWindowsTicker<25>>;
extern template class CentralTicker<IWindowsTicker<40>>;
