#pragma once
// While a connector detaches all its links, its own news of changed links is held back and
// given once after them: told for each link, an end of many links sent its type over all the
// links left every time, square work. The far ends are told of each link as before.

class CConnectorBase;

class CLinksChangedHold
{
public:
    explicit CLinksChangedHold(const CConnectorBase* connector)
        : m_connector(connector), m_outer(t_innermost)
    {
        t_innermost = this;
    }
    ~CLinksChangedHold() { t_innermost = m_outer; }
    CLinksChangedHold(const CLinksChangedHold&) = delete;
    CLinksChangedHold& operator=(const CLinksChangedHold&) = delete;

    // True, noting the news, when a hold of this thread holds the connector's.
    static bool Holds(const CConnectorBase* connector)
    {
        for (CLinksChangedHold* hold = t_innermost; hold != nullptr; hold = hold->m_outer)
            if (hold->m_connector == connector)
            {
                hold->m_held = true;
                return true;
            }
        return false;
    }

    // Runs the step with the connector's news held back, then tell once when it held any.
    template <typename Step, typename Tell>
    static void TellOnce(const CConnectorBase* connector, Step step, Tell tell)
    {
        bool held = false;
        {
            CLinksChangedHold hold(connector);
            step();
            held = hold.m_held;
        }
        if (held)
            tell();
    }

private:
    const CConnectorBase* m_connector;
    CLinksChangedHold* m_outer;
    bool m_held = false;
    static inline thread_local CLinksChangedHold* t_innermost = nullptr;
};
