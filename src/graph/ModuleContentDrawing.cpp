// The drawing of a module's content: components in list order, links above or beneath them.

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "platform/ProcessState.h"

#include <algorithm>

namespace
{

bool Holds(const std::vector<CInst*>& list, CInst* component)
{
    return std::find(list.begin(), list.end(), component) != list.end();
}

bool Touches(CLink* link, const std::vector<CInst*>& list)
{
    const CConnectorOut* output = link->GetOutput();
    const CConnectorIn* input = link->GetInput();
    return (output != nullptr && Holds(list, output->m_owner)) ||
           (input != nullptr && Holds(list, input->m_owner));
}

} // namespace

void CModuleContent::Draw(platform::Graphics* graphics, float scale, const platform::RectF* clip,
                          uint32_t flags, const std::vector<CInst*>& only,
                          const std::vector<CInst*>& except, const CLink* skipped)
{
    if (graphics == nullptr)
        return;
    // A copy: drawing must not see the list change under it, and the only list is drawn in
    // its own order. Outside the editing environment only modules are drawn, those of the only
    // list or else all of the content's: the except list is an editing one.
    const bool editing = GetRunMode() == 0;
    std::vector<CInst*> components;
    if (!only.empty())
        components = only;
    else
        for (CInst* component : m_components)
            if (component != nullptr && (!editing || !Holds(except, component)))
                components.push_back(component);

    if (!editing)
    {
        for (CInst* component : components)
            if (component != nullptr && component->IsCustom())
                component->Draw(graphics, scale, clip, flags);
        return;
    }

    auto drawComponents = [&]
    {
        for (CInst* component : components)
        {
            if (component == nullptr)
                continue;
            if ((flags & kDrawConnectorsOfBackedModules) != 0 && component->IsCustom() &&
                static_cast<CInstCustom*>(component)->HasGuiBackground())
                component->DrawConnectors(graphics, scale, clip, flags);
            else
                component->Draw(graphics, scale, clip, flags);
        }
    };
    auto drawLinks = [&]
    {
        for (CLink* link : std::vector<CLink*>(m_links))
        {
            if (link == skipped)
                continue;
            if ((flags & kDrawLinksOfListOnly) != 0)
            {
                if (!only.empty() && !Touches(link, only))
                    continue;
                if (only.empty() && !except.empty() && Touches(link, except))
                    continue;
            }
            link->Draw(graphics, scale, clip, false, {0, 0}, 0);
        }
    };
    const bool beneath = (flags & kDrawComponentsBeneathLinks) != 0;
    if (beneath)
        drawComponents();
    if ((flags & kDrawNoLinks) == 0)
        drawLinks();
    if (!beneath)
        drawComponents();
}
