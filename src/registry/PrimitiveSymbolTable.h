#pragma once
// The process-wide table of the built-in descriptors, indexed by component type id. It is
// built in one go on first use and read without a lock afterwards.
//
// The rows come from the subsystems' row lists (SymbolRow.h); five fillers apply them in
// ascending id order, each over its range of ids.

#include "platform/draw/Geometry.h"

#include <array>
#include <memory>

class CPrimitiveSymbol;

constexpr int kPrimitiveSymbolSlots = 1200;
using PrimitiveSymbolTable = std::array<std::unique_ptr<CPrimitiveSymbol>, kPrimitiveSymbolSlots>;

// The descriptor of a type id; null for ids outside 1 to 1199 (without building the table)
// and for ids without descriptor. Builds the table on the first call.
CPrimitiveSymbol* GetPrimitiveSymbol(int id);
// The table, built on the first call.
const PrimitiveSymbolTable& GetPrimitiveSymbolTable();
// Deletes every descriptor; the slots stay empty (the table is not built again). The
// application calls it when the library unloads; a second call finds nothing to delete.
void FreePrimitiveSymbols();

// Fills the table: clears every slot, makes the measuring graphics in run mode 0 and runs
// the five fillers. Throws what a row throws; the slots filled before stay filled.
void BuildPrimitiveSymbolTable(PrimitiveSymbolTable& table);
// A new empty descriptor in the slot of the id. Throws the C string "Symbols array is too
// small" for an id outside the table.
CPrimitiveSymbol* CreatePrimitiveSymbol(PrimitiveSymbolTable& table, int id);

// The fillers, by id range: 1 to 295, 318 to 495, 501 to 805, 900 to 1093, 1109 to 1199.
void FillPrimitiveSymbols1(PrimitiveSymbolTable& table, platform::Graphics* measuring);
void FillPrimitiveSymbols2(PrimitiveSymbolTable& table, platform::Graphics* measuring);
void FillPrimitiveSymbols3(PrimitiveSymbolTable& table, platform::Graphics* measuring);
void FillPrimitiveSymbols900To1093(PrimitiveSymbolTable& table, platform::Graphics* measuring);
void FillPrimitiveSymbols1109To1199(PrimitiveSymbolTable& table, platform::Graphics* measuring);

// For tests: frees the table and marks it as not built, so the next call builds it again.
void ResetPrimitiveSymbolTable();
// For tests: whether the table has been built (or is being built).
bool IsPrimitiveSymbolTableBuilt();
