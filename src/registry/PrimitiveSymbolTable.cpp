#include "registry/PrimitiveSymbolTable.h"

#include "editor/support/TextMeasurer.h"
#include "platform/ProcessState.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/SymbolRow.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{

struct TableState
{
    PrimitiveSymbolTable table;
    std::atomic<bool> built{false};
    bool building = false; // guarded by the mutex
    std::recursive_mutex mutex;
};

// The holder is never destroyed: the application frees the descriptors when the library
// unloads, which may come after this file's static objects are gone.
TableState& State()
{
    static TableState& state = *new TableState;
    return state;
}

// Every subsystem's rows, ordered by id.
const std::vector<const SymbolRow*>& AllRows()
{
    static const std::vector<const SymbolRow*> rows = []
    {
        std::vector<const SymbolRow*> all;
        for (auto rowList :
             {GetGraphSymbolRows, GetEngineSymbolRows, GetDspSymbolRows, GetStreamSymbolRows,
              GetFlowSymbolRows, GetGuiSymbolRows, GetScriptSymbolRows, GetSystemSymbolRows,
              GetHardwareSymbolRows, GetMediaSymbolRows})
            for (const SymbolRow& row : rowList())
                all.push_back(&row);
        std::stable_sort(all.begin(), all.end(),
                         [](const SymbolRow* a, const SymbolRow* b) { return a->id < b->id; });
        return all;
    }();
    return rows;
}

void FillRange(PrimitiveSymbolTable& table, platform::Graphics* measuring, int first, int last)
{
    for (const SymbolRow* row : AllRows())
        if (row->id >= first && row->id <= last)
            ApplySymbolRow(CreatePrimitiveSymbol(table, row->id), *row, measuring);
}

const PrimitiveSymbolTable& BuiltTable()
{
    TableState& state = State();
    if (state.built.load(std::memory_order_acquire))
        return state.table;
    // Other threads wait for the build; a lookup from inside the build (same thread) gets
    // the table as it stands.
    std::lock_guard lock(state.mutex);
    if (state.built.load(std::memory_order_relaxed) || state.building)
        return state.table;
    state.building = true;
    try
    {
        BuildPrimitiveSymbolTable(state.table);
    }
    catch (...)
    {
        // The next call builds again from the start.
        state.building = false;
        throw;
    }
    state.building = false;
    state.built.store(true, std::memory_order_release);
    return state.table;
}

} // namespace

CPrimitiveSymbol* GetPrimitiveSymbol(int id)
{
    if (id <= 0 || id >= kPrimitiveSymbolSlots)
        return nullptr;
    return BuiltTable()[id].get();
}

const PrimitiveSymbolTable& GetPrimitiveSymbolTable()
{
    return BuiltTable();
}

void FreePrimitiveSymbols()
{
    TableState& state = State();
    std::lock_guard lock(state.mutex);
    for (auto& slot : state.table)
        slot.reset();
}

void BuildPrimitiveSymbolTable(PrimitiveSymbolTable& table)
{
    // A build after a failed one starts from empty slots.
    for (auto& slot : table)
        slot.reset();
    // Descriptor texts are measured only in the editing environment.
    const CMeasuringGraphicsScope measuring(GetRunMode() == 0);
    FillPrimitiveSymbols1(table, measuring.Get());
    FillPrimitiveSymbols2(table, measuring.Get());
    FillPrimitiveSymbols3(table, measuring.Get());
    FillPrimitiveSymbols900To1093(table, measuring.Get());
    FillPrimitiveSymbols1109To1199(table, measuring.Get());
}

CPrimitiveSymbol* CreatePrimitiveSymbol(PrimitiveSymbolTable& table, int id)
{
    // Negative ids are refused as well as ids above the table.
    if (id < 0 || id >= kPrimitiveSymbolSlots)
        throw "Symbols array is too small";
    table[id] = std::make_unique<CPrimitiveSymbol>(id);
    return table[id].get();
}

void FillPrimitiveSymbols1(PrimitiveSymbolTable& table, platform::Graphics* measuring)
{
    FillRange(table, measuring, 1, 295);
}

void FillPrimitiveSymbols2(PrimitiveSymbolTable& table, platform::Graphics* measuring)
{
    FillRange(table, measuring, 318, 495);
}

void FillPrimitiveSymbols3(PrimitiveSymbolTable& table, platform::Graphics* measuring)
{
    FillRange(table, measuring, 501, 805);
}

void FillPrimitiveSymbols900To1093(PrimitiveSymbolTable& table, platform::Graphics* measuring)
{
    FillRange(table, measuring, 900, 1093);
}

void FillPrimitiveSymbols1109To1199(PrimitiveSymbolTable& table, platform::Graphics* measuring)
{
    FillRange(table, measuring, 1109, 1199);
}

void ResetPrimitiveSymbolTable()
{
    TableState& state = State();
    std::lock_guard lock(state.mutex);
    for (auto& slot : state.table)
        slot.reset();
    state.built.store(false, std::memory_order_release);
}

bool IsPrimitiveSymbolTableBuilt()
{
    TableState& state = State();
    if (state.built.load(std::memory_order_acquire))
        return true;
    std::lock_guard lock(state.mutex);
    return state.building;
}
