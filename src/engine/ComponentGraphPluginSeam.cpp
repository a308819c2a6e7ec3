/*
 * Answers a plug-in's questions about a schematic by calling into the component graph: it reads
 * and creates components, finds one by its path of child indexes, and looks up pin names, panel
 * rectangles and latencies. The class keeps no state; each call works on the pointers it is given.
 * The lookups accept a null component or module and answer it with null, zero, false or an empty
 * string.
 */
#include "engine/ComponentGraphPluginSeam.h"

#include "engine/HostPresetManager.h"
#include "engine/InstVSTDelayCompensation.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "registry/FactoryTable.h"

#include <stdexcept>

CInst* ComponentGraphPluginSeam::ReadComponent(platform::Archive& ar, int32_t version,
                                               CInstCustom* parent)
{
    // The id is read ahead for the message of a type that the registry does not know.
    platform::File& file = ar.GetFile();
    uint64_t start = file.GetPosition();
    int16_t typeId = ar.Get<int16_t>();
    // Back to the id, so that CreateInstFromArchive starts at the component's first byte.
    file.Seek(start);
    CInst* component = CreateInstFromArchive(ar, version, parent);
    if (!component)
        throw std::runtime_error(
            platform::Format("Schematic Load: Type (%d) not found", int(typeId)));
    return component;
}

// The path is walked from its last index to its first. With {2, 0} the first step takes child 0 of
// the root and the second takes child 2 of that one.
CInst* ComponentGraphPluginSeam::ResolveChildIndexPath(CInstCustom* root,
                                                       const std::vector<int32_t>& path)
{
    if (!root || path.empty())
        return nullptr;
    CInst* component = root;
    // The outermost level comes last.
    for (size_t level = path.size(); level-- > 0;)
    {
        // Each component that is stepped into must be a module with content; the one the path ends
        // on may be of any kind.
        CInstCustom* module = AsModule(component);
        if (!module || !module->m_content)
            return nullptr;
        const std::vector<CInst*>& components = module->m_content->m_components;
        int32_t index = path[level];
        if (index < 0 || size_t(index) >= components.size())
            return nullptr;
        component = components[size_t(index)];
    }
    return component;
}

int32_t ComponentGraphPluginSeam::GetTypeId(CInst* component)
{
    return component ? component->GetTypeId() : 0;
}

CInstCustom* ComponentGraphPluginSeam::AsModule(CInst* component)
{
    if (!component || !component->IsModule())
        return nullptr;
    // static_cast checks nothing at run time, so IsModule must be true only for CInstCustom
    // objects.
    return static_cast<CInstCustom*>(component);
}

IHostPresetManager* ComponentGraphPluginSeam::AsHostPresetManager(CInst* component)
{
    return dynamic_cast<IHostPresetManager*>(component);
}

int32_t ComponentGraphPluginSeam::GetDelayCompensationLatency(CInst* component)
{
    // A null pointer and a component of another class both come out of the cast as null and count
    // as no latency.
    auto* delay = dynamic_cast<CInstVSTDelayCompensation*>(component);
    return delay ? delay->GetDelay() : 0;
}

bool ComponentGraphPluginSeam::GetFrontPanelRect(CInstCustom* module, platform::RectF& rect)
{
    // The module's panel-kind module GUI fixes where its front panel lies.
    CInstModuleGui* gui = module != nullptr ? module->FindPanelGui() : nullptr;
    // Without a panel GUI the caller's rectangle stays as it was.
    if (gui == nullptr)
        return false;
    rect = gui->GetViewRect();
    return true;
}

std::string ComponentGraphPluginSeam::GetPinName(CInstCustom* module, bool input, int32_t index)
{
    if (!module)
        return {};
    // The label of the module pin component at the index.
    CInst* pin = nullptr;
    if (input)
        pin = module->GetInputPin(index);
    else
        pin = module->GetOutputPin(index);
    // A pin that exists decides the name even when its label is empty.
    if (pin)
        return pin->GetLabel();
    // A module without its pin components: the connector's own name.
    CConnectorBase* connector = nullptr;
    if (input)
        connector = module->GetInput(index);
    else
        connector = module->GetOutput(index);
    return connector ? connector->GetName() : std::string();
}

void ComponentGraphPluginSeam::SetHostInputChannels(CSynth* engine, int32_t channels)
{
    if (engine)
        engine->SetHostInputChannelLimit(channels);
}

CInst* ComponentGraphPluginSeam::CreateComponent(int32_t typeId, CInstCustom* parent,
                                                 platform::PointF position)
{
    return CreateInstById(typeId, parent, position);
}

// The first call makes the object, and later calls return the same one.
IPluginGraphSeam& GetComponentGraphPluginSeam()
{
    // Never destroyed: plug-in instances may load until the process ends.
    static ComponentGraphPluginSeam& seam = *new ComponentGraphPluginSeam;
    return seam;
}
