#pragma once
// A property component for child-index path tests: its property item hosts a control module
// made on demand, whose property pin knows the host.

#include "graph/EmbeddedModule.h"
#include "graph/Inst.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllInProp.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"

#include <memory>

// Type ids with descriptors: a plain component and the module pins.
constexpr int16_t kPlainTypeId = 170;
constexpr int16_t kInputPinTypeId = 138;

class TestPropertyComponent : public CInst
{
public:
    explicit TestPropertyComponent(CInstCustom* parent)
        : CInst(kPlainTypeId, parent, {0, 0}), m_item(std::make_unique<CEmbeddedModule>(this))
    {
    }
    bool IsInPropertyPanel() override { return true; }
    CEmbeddedModule* GetPropertyItem() override { return m_item.get(); }
    // The control: a module without parent holding a property pin (or, when asked, an
    // ordinary pin) and two plain components.
    void CreatePropertyControl() override
    {
        if (m_item->GetModule() != nullptr)
            return;
        auto* control = new CInstCustom(1, nullptr, {0, 0}, nullptr);
        if (m_plainPin)
            control->m_content->AddComponent(new CInstAllIn(kInputPinTypeId, control, {0, 0}));
        else
            control->m_content->AddComponent(
                new CInstAllInProp(kInputPinTypeId, control, {0, 0}, m_item.get()));
        control->m_content->AddComponent(new CInst(kPlainTypeId, control, {0, 0}));
        control->m_content->AddComponent(new CInst(kPlainTypeId, control, {0, 0}));
        m_item->SetModule(control);
        ++m_controlsMade;
    }

    std::unique_ptr<CEmbeddedModule> m_item;
    int m_controlsMade = 0;
    bool m_plainPin = false;
};
