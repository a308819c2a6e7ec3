/*
 * Drives registered tickers from one shared timer per instantiation, which exists only while the
 * list has entries. The list, the timer and the removal count are guarded by the GUI mutex, which
 * a timer walk holds from start to end. While a join scope is open on a thread, registrations made
 * there are queued and carried out when the outermost scope closes.
 */
#include "engine/CentralTicker.h"

#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"

#include <algorithm>
#include <mutex>

namespace
{

RankedMutex& GuiMutex()
{
    return platform::GuiThread::Get().GetGuiMutex();
}

struct DeferredJoin
{
    const void* ticker;
    std::function<void()> join;
};

// The join scopes open on this thread and the joins they put off.
thread_local int t_joinScopes = 0;
// Null while no scope is open on this thread; Defer and Cancel tell by that whether there is a
// queue.
thread_local std::vector<DeferredJoin>* t_deferredJoins = nullptr;

} // namespace

CTickerJoinScope::CTickerJoinScope()
{
    if (t_joinScopes++ == 0)
        t_deferredJoins = new std::vector<DeferredJoin>();
}

CTickerJoinScope::~CTickerJoinScope()
{
    if (--t_joinScopes != 0)
        return;
    std::unique_ptr<std::vector<DeferredJoin>> joins(t_deferredJoins);
    // Cleared before the joins run: each calls Add again, whose Defer must now return false so
    // that the ticker is registered instead of queued once more.
    t_deferredJoins = nullptr;
    for (DeferredJoin& deferred : *joins)
        deferred.join();
}

bool CTickerJoinScope::Defer(const void* ticker, std::function<void()> join)
{
    if (t_deferredJoins == nullptr)
        return false;
    t_deferredJoins->push_back({ticker, std::move(join)});
    return true;
}

void CTickerJoinScope::Cancel(const void* ticker)
{
    if (t_deferredJoins == nullptr)
        return;
    std::erase_if(*t_deferredJoins,
                  [ticker](const DeferredJoin& deferred) { return deferred.ticker == ticker; });
}

template <int N> CentralTicker<IWindowsTicker<N>>& CentralTicker<IWindowsTicker<N>>::Get()
{
    // The GUI thread is made first, so that it outlives the tickers at process exit.
    platform::GuiThread::Get();
    static CentralTicker ticker;
    return ticker;
}

template <int N> CentralTicker<IWindowsTicker<N>>::~CentralTicker()
{
    std::lock_guard<RankedMutex> lock(GuiMutex());
    m_tickers.clear();
    m_timer.reset();
}

template <int N> void CentralTicker<IWindowsTicker<N>>::Add(Ticker* ticker)
{
    if (CTickerJoinScope::Defer(ticker, [this, ticker] { Add(ticker); }))
        return;
    std::lock_guard<RankedMutex> lock(GuiMutex());
    if (!m_timer)
        m_timer = std::make_unique<CWindowsTimer>(kPeriodMilliseconds, this);
    m_tickers.push_back(ticker);
}

template <int N> void CentralTicker<IWindowsTicker<N>>::Remove(Ticker* ticker)
{
    // A join still queued on this thread goes too, or the scope's end would register a ticker that
    // has already left.
    CTickerJoinScope::Cancel(ticker);
    std::lock_guard<RankedMutex> lock(GuiMutex());
    // Takes out every registration of the ticker, as Add does not check for duplicates.
    auto end = std::remove(m_tickers.begin(), m_tickers.end(), ticker);
    if (end != m_tickers.end())
    {
        m_tickers.erase(end, m_tickers.end());
        ++m_removals;
    }
    if (m_tickers.empty())
        m_timer.reset();
}

template <int N> void CentralTicker<IWindowsTicker<N>>::OnTimer(CWindowsTimer*)
{
    std::lock_guard<RankedMutex> lock(GuiMutex());
    if (m_tickers.empty())
        return;
    // Ticks may add or remove tickers, so the walk goes over a copy; one added meanwhile first
    // ticks at the next timer call.
    const std::vector<Ticker*> walk = m_tickers;
    const uint64_t removalsAtStart = m_removals;
    // Each tick is a pass of its own and holds the audio mutex for it, so that a block waits
    // for one tick at most; the GUI lock keeps other threads' view requests (immediate redraws,
    // the end of a batch change) apart from them.
    for (Ticker* ticker : walk)
    {
        // The search runs only once something was removed. With A, B and C in the walk, if A's
        // tick removes B, the count differs, B is not found and is skipped without being
        // dereferenced, and C still ticks.
        if (m_removals != removalsAtStart &&
            std::find(m_tickers.begin(), m_tickers.end(), ticker) == m_tickers.end())
            continue;
        // Such a ticker runs under the GUI mutex without opening a pass.
        if (!ticker->IsSchematicPass())
        {
            ticker->Tick();
            continue;
        }
        platform::GuiPassScope pass;
        ticker->Tick();
    }
}

template <int N> bool CentralTicker<IWindowsTicker<N>>::IsTimerRunning() const
{
    std::lock_guard<RankedMutex> lock(GuiMutex());
    return m_timer != nullptr;
}

template <int N> size_t CentralTicker<IWindowsTicker<N>>::GetTickerCount() const
{
    std::lock_guard<RankedMutex> lock(GuiMutex());
    return m_tickers.size();
}

template <int N>
size_t CentralTicker<IWindowsTicker<N>>::CountRegistrations(const Ticker* ticker) const
{
    std::lock_guard<RankedMutex> lock(GuiMutex());
    return static_cast<size_t>(std::count(m_tickers.begin(), m_tickers.end(), ticker));
}

// The member templates are defined in this file, so a further N needs its own instantiation here
// to link.
template class CentralTicker<IWindowsTicker<10>>;
template class CentralTicker<IWindowsTicker<25>>;
template class CentralTicker<IWindowsTicker<40>>;
