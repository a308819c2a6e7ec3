#include "streams/InstVSTEditorOpen.h"

#include "engine/PassIdCounter.h"
#include "engine/Synth.h"
#include "graph/ConnectorOut.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{

// The flag changes on the host's user-interface thread (under the GUI lock) and is read on
// any thread, the audio thread among them.
std::atomic_ref<bool> EditorOpenFlag(CSynth& engine)
{
    return std::atomic_ref<bool>(engine.m_editorOpen);
}

} // namespace

CInstVSTEditorOpen::CInstVSTEditorOpen(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    Register();
    AddToModuleAttachList();
}

CInstVSTEditorOpen::~CInstVSTEditorOpen()
{
    Unregister();
    RemoveFromModuleAttachList();
}

void CInstVSTEditorOpen::Register()
{
    if (CSynth* engine = GetSynth())
        engine->m_editorOpenComponents.push_back(this);
}

void CInstVSTEditorOpen::Unregister()
{
    // Its own entry: removing another component's entry would leave this one's pointer
    // behind after it is gone.
    CSynth* engine = GetSynth();
    if (engine == nullptr)
        return;
    std::vector<CInst*>& list = engine->m_editorOpenComponents;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

void CInstVSTEditorOpen::NotifyEditorOpen(CSynth* engine, bool open)
{
    if (engine == nullptr || EditorOpenFlag(*engine).load() == open)
        return;
    int32_t passId = TakePassId(engine->m_passId);
    EditorOpenFlag(*engine).store(open);
    // Copied: a triggered component may change the list.
    std::vector<CInst*> components = engine->m_editorOpenComponents;
    for (CInst* component : components)
        if (CConnectorOut* output = component->GetOutput(0))
            output->L2R_TriggerId(passId);
}

std::string CInstVSTEditorOpen::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstVSTEditorOpen::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

void CInstVSTEditorOpen::Detach()
{
    CInst::Detach();
    OnDetach();
    RemoveFromModuleAttachList();
}

void CInstVSTEditorOpen::Attach()
{
    CInst::Attach();
    OnAttach();
    AddToModuleAttachList();
}

void CInstVSTEditorOpen::OnDetach()
{
    Unregister();
}

void CInstVSTEditorOpen::OnAttach()
{
    Unregister();
    Register();
}

bool CInstVSTEditorOpen::R2L_GetBoolean(int32_t, int)
{
    CSynth* engine = GetSynth();
    return engine != nullptr && EditorOpenFlag(*engine).load();
}
