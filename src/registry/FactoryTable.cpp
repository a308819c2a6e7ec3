/*
 * Creates components from numeric type ids through one process-wide table of factory functions.
 * The first lookup fills the table from the subsystems' registration functions, and later lookups
 * share it. Loading reads an id, creates the component and then lets it read its own record;
 * cloning saves a component into memory and runs that same loading path. Tests can swap a single
 * factory or refill the whole table.
 */
#include "registry/FactoryTable.h"

#include "engine/CentralTicker.h"
#include "engine/FileVersion.h"
#include "graph/Inst.h"
#include "graph/InstCustom.h"
#include "graph/ModuleContent.h"
#include "platform/Archive.h"

#include <memory>

namespace
{

// Slot 0 exists in the array but is refused here, so id 0 can be neither registered nor looked up.
bool InTable(int typeId)
{
    return typeId > 0 && typeId < kFactorySlots;
}

CFactoryTable& ProcessTable()
{
    // Filled once, thread-safely, by the first caller.
    static CFactoryTable table = []
    {
        CFactoryTable filled;
        FillFactoryTable(filled);
        return filled;
    }();
    return table;
}

} // namespace

void CFactoryTable::Register(int typeId, InstFactory factory)
{
    if (InTable(typeId))
        m_slots[typeId] = factory;
}

InstFactory CFactoryTable::Get(int typeId) const
{
    return InTable(typeId) ? m_slots[typeId] : nullptr;
}

int CFactoryTable::CountRegistered() const
{
    int count = 0;
    for (InstFactory factory : m_slots)
        if (factory != nullptr)
            ++count;
    return count;
}

const CFactoryTable& GetFactoryTable()
{
    return ProcessTable();
}

void FillFactoryTable(CFactoryTable& table)
{
    // Clearing first drops a replaced factory on a refill. An id registered twice keeps the later
    // function, so the order of these calls decides.
    table.Clear();
    RegisterGraphFactories(table);
    RegisterEngineFactories(table);
    RegisterDspFactories(table);
    RegisterStreamFactories(table);
    RegisterFlowFactories(table);
    RegisterGuiFactories(table);
    RegisterScriptFactories(table);
    RegisterSystemFactories(table);
    RegisterHardwareFactories(table);
    RegisterMediaFactories(table);
}

CInst* CreateInstById(int typeId, CInstCustom* parent, platform::PointF position)
{
    InstFactory factory = GetFactoryTable().Get(typeId);
    if (factory == nullptr)
        return nullptr;
    // A component joins the GUI thread's tickers once it is whole.
    CTickerJoinScope joinWhenMade;
    return factory(typeId, parent, position);
}

CInst* CreateInstFromArchive(platform::Archive& archive, int version, CInstCustom* parent)
{
    // The signed read turns the stored bytes 0xFFFF into -1, which the table refuses.
    int typeId = archive.Get<int16_t>();
    std::unique_ptr<CInst> component(CreateInstById(typeId, parent, {0, 0}));
    if (component == nullptr)
        return nullptr;
    component->LoadCommon(archive, version);
    return component.release();
}

CInst* CloneInst(CInst* component, CInstCustom* parent)
{
    // Without a descriptor a component saves no type id and cannot be read back.
    if (component == nullptr || component->GetTypeId() == 0)
        return nullptr;
    platform::MemFile file;
    {
        // The inner block ends the storing archive before the file is rewound for reading.
        platform::Archive storing(file, platform::Archive::kStore);
        component->SaveCommon(storing);
    }
    file.SeekToBegin();
    platform::Archive loading(file, platform::Archive::kLoad);
    CInst* copy = CreateInstFromArchive(loading, GetCurrentFileVersion(), parent);
    // Without a parent the copy enters no component list, and the caller has to free it.
    if (copy != nullptr && parent != nullptr)
        parent->m_content->AddComponent(copy);
    return copy;
}

InstFactory ReplaceFactoryForTests(int typeId, InstFactory factory)
{
    CFactoryTable& table = ProcessTable();
    InstFactory old = table.Get(typeId);
    table.Register(typeId, factory);
    return old;
}

void ResetFactoryTable()
{
    FillFactoryTable(ProcessTable());
}
