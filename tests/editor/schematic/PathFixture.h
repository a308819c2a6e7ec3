#pragma once
// Components for child-index path tests: a property component whose property item hosts a
// control module made on demand, and the property pin through which the hosted module knows
// its host.

#include "graph/EmbeddedModule.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"

#include <memory>

// Type ids with descriptors: a plain component and the module pins.
constexpr int16_t kPlainTypeId = 170;
constexpr int16_t kInputPinTypeId = 138;

class TestPropertyPin : public CInst, public IPropertyPin
{
public:
    TestPropertyPin(CInstCustom* module, CEmbeddedModule* host)
        : CInst(kInputPinTypeId, module, {0, 0}), m_host(host)
    {
    }
    bool IsPropertyPin() override { return m_propertyPin; }
    CEmbeddedModule* GetPropertyHost() override { return m_host; }

    CEmbeddedModule* m_host;
    bool m_propertyPin = true;
};

class TestPropertyComponent : public CInst
{
public:
    explicit TestPropertyComponent(CInstCustom* parent)
        : CInst(kPlainTypeId, parent, {0, 0}), m_item(std::make_unique<CEmbeddedModule>(this))
    {
    }
    bool IsInPropertyPanel() override { return true; }
    CEmbeddedModule* GetPropertyItem() override { return m_item.get(); }
    // The control: a module without parent holding a property pin and two plain components.
    void CreatePropertyControl() override
    {
        if (m_item->GetModule() != nullptr)
            return;
        auto* control = new CInstCustom(1, nullptr, {0, 0}, nullptr);
        control->m_content->AddComponent(new TestPropertyPin(control, m_item.get()));
        control->m_content->AddComponent(new CInst(kPlainTypeId, control, {0, 0}));
        control->m_content->AddComponent(new CInst(kPlainTypeId, control, {0, 0}));
        m_item->SetModule(control);
        ++m_controlsMade;
    }

    std::unique_ptr<CEmbeddedModule> m_item;
    int m_controlsMade = 0;
};
