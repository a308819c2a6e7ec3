#pragma once
// A question that a component asks the user when triggered: a message box, a file, folder or
// colour dialog. It waits for the user, so the GUI thread asks it after its pass, holding no
// lock: no thread that waits for the pass's locks (the host's audio thread among them) waits
// for the user. The answer then reaches the component as a pass of its own, unless the
// component is gone. One question of a component waits at a time.

#include "platform/sys/GuiPass.h"
#include "platform/sys/GuiThread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class CModalAsk
{
public:
    CModalAsk() : m_link(std::make_shared<Link>()) {}
    // A question asked now answers nothing.
    ~CModalAsk() { m_link->alive.store(false); }
    CModalAsk(const CModalAsk&) = delete;
    CModalAsk& operator=(const CModalAsk&) = delete;

    // For the holder of the GUI lock. Hands the question to the GUI thread and answers true;
    // false, and nothing asked, while the last question waits for its answer. The answer runs
    // in a pass (under the GUI lock, which the schematic's deletion holds too, and the audio
    // mutex).
    template <typename Answer>
    bool Ask(std::function<Answer()> ask, std::function<void(const Answer&)> answer)
    {
        if (m_link->waiting)
            return false;
        m_link->waiting = true;
        platform::GuiThread::Get().PostOutsidePass(
            [link = m_link, ask = std::move(ask), answer = std::move(answer)]
            {
                // A component gone meanwhile asks nothing.
                if (!link->alive.load())
                    return;
                auto given = std::make_shared<Answer>(ask());
                platform::GuiThread::Get().Post(
                    [link, given, answer]
                    {
                        if (!link->alive.load())
                            return;
                        link->waiting = false;
                        platform::GuiPassScope pass;
                        answer(*given);
                    });
            });
        return true;
    }

private:
    struct Link
    {
        std::atomic<bool> alive{true};
        // Under the GUI lock.
        bool waiting = false;
    };

    std::shared_ptr<Link> m_link;
};
