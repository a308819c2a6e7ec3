/*
 * Numbers events as they are made and runs a scheduled method through its script component.
 */
#include "script/RubyThreadEvent.h"

#include "script/ScriptComponent.h"

#include <atomic>

namespace
{

// Only the order of making matters, so relaxed increments do.
std::atomic<uint32_t> g_nextSequence{0};

} // namespace

CRubyThreadEvent::CRubyThreadEvent(CInstRubyEdit* component)
    : m_sequence(static_cast<int32_t>(g_nextSequence.fetch_add(1, std::memory_order_relaxed))),
      m_component(component), m_usedComponent(component)
{
}

void CRubyThreadEventRunScheduledMethod::Run()
{
    if (!m_script)
        return;
    m_script->CallMethodWithArray(m_methodName, m_arguments);
    // Key 0 is a valid key; a negative one, the default, means that nothing is to be released.
    if (m_pendingKey >= 0)
        m_script->ReleasePendingValue(m_pendingKey);
}
