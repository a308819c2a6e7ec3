/*
 * Cuts a script component loose from its module while the object lives on, and keeps its error
 * flag.
 */
#include "script/InstRubyEdit.h"

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"

CInstRubyEdit::CInstRubyEdit(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

void CInstRubyEdit::DetachFromModule()
{
    // The connectors delete their links, which leave the module's link list.
    for (CConnectorIn* input : m_inputs)
        delete input;
    // Emptied so that a repeated detach deletes no connector twice.
    m_inputs.clear();
    for (CConnectorOut* output : m_outputs)
        delete output;
    m_outputs.clear();
    m_parent = nullptr;
    m_detachedFromModule = true;
}

void CInstRubyEdit::SetErrorState(bool set, bool)
{
    // Relaxed order makes only the flag itself visible across threads, no other data.
    m_errorState.store(set, std::memory_order_relaxed);
}
