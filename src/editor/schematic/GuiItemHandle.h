#pragma once
// A front-panel item as the schematic editor sees it: the module GUI that draws the item and
// the chain of views that enclose it. A module GUI answers L2R_GetGuiItems with one handle for
// itself and an empty chain.

#include <vector>

class CInst;
class CInstModuleGui;

class CGuiItemHandle
{
public:
    explicit CGuiItemHandle(CInstModuleGui* moduleGui) : m_moduleGui(moduleGui) {}

    CInstModuleGui* GetModuleGui() const { return m_moduleGui; }
    const std::vector<CInst*>& GetViewChain() const { return m_viewChain; }

private:
    CInstModuleGui* m_moduleGui;
    // The enclosing views, outermost first; not owned.
    std::vector<CInst*> m_viewChain;
};
