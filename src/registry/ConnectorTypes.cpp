/*
 * Answers questions about connector type codes: the symbol object and name of a code, the
 * categories it belongs to, and the type that a generic stream connector takes from what is linked
 * to it. Symbol lookups go through one shared table, filled on first use under a mutex and kept
 * until it is freed or reset. The category, resolving and ordering functions read constants alone,
 * so they work whether or not that table exists. Freeing leaves the table marked as built and
 * lookups then find null; resetting clears the mark, so the next lookup fills it again.
 */
#include "registry/ConnectorTypes.h"

#include "graph/GOConnectorSymbol.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace
{

struct TypeName
{
    int code;
    const char* name;
};

// Codes with no row, such as 10, 11 or 40, keep a null slot. Names are not unique: 2 and 49 are
// both "Float", 15 and 50 both "Boolean", so a name cannot be turned back into one code.
constexpr TypeName kTypeNames[] = {
    {0, ""},           {1, "String"},        {2, "Float"},        {3, "Int"},
    {4, "Midi"},       {5, "Poly"},          {6, "Mono"},         {7, "View"},
    {8, "Area"},       {9, "Trigger"},       {12, "Mouse"},       {13, "Colour"},
    {14, "Paint Tool"}, {15, "Boolean"},     {16, "Bitmap"},      {17, "Font"},
    {18, "StringFormat"}, {20, "Template"},  {21, "Bus"},         {23, "FloatArray"},
    {24, "IntArray"},  {25, "PolyBoolean"},  {27, "Preset"},      {28, "Mono4"},
    {29, "PointArray"}, {30, "Rule"},        {31, "MonoBoolean"}, {32, "BitmapArray"},
    {33, "StringArray"}, {34, "MonoInt"},    {35, "Mem"},         {36, "MemArray"},
    {37, "MemStereo"}, {38, "MemMono"},      {39, "Stream"},      {41, "Invisible"},
    {42, "Voices"},    {43, "ColourMatrix"}, {44, "StreamBoolean"}, {45, "StreamDouble"},
    {46, "PolyDouble"}, {47, "MonoDouble"},  {48, "Mono4Double"}, {49, "Float"},
    {50, "Boolean"},   {51, "Value"},        {52, "Point"},
};

struct SymbolTable
{
    ConnectorSymbolTable slots{};
    std::atomic<bool> built{false};
    std::mutex mutex;

    // Takes no lock itself; the caller must hold the mutex. Nulling each slot makes a second call
    // harmless.
    void Free()
    {
        for (CGOConnectorSymbol*& slot : slots)
        {
            delete slot;
            slot = nullptr;
        }
    }
};

// The holder is never destroyed: the application frees the records when the library unloads,
// which may come after this file's static objects are gone.
SymbolTable& Holder()
{
    static SymbolTable& table = *new SymbolTable;
    return table;
}

// Built once, by the first caller of any lookup, also when several threads ask at once.
SymbolTable& Table()
{
    SymbolTable& table = Holder();
    if (table.built.load(std::memory_order_acquire))
        return table;
    // The flag is tested again under the lock, since another thread may have filled the slots
    // while this one waited.
    std::lock_guard lock(table.mutex);
    if (!table.built.load(std::memory_order_relaxed))
    {
        for (const TypeName& row : kTypeNames)
            table.slots[row.code] = new CGOConnectorSymbol(row.code, row.name);
        // Stored after the last slot is written; the release pairs with the acquire load above, so
        // a thread that skips the lock sees every slot filled.
        table.built.store(true, std::memory_order_release);
    }
    return table;
}

// Category bit sets over the codes 0 to 52.
constexpr uint64_t Bits(std::initializer_list<int> codes)
{
    // The 64-bit one matters: codes above 31 would not fit a shift of a plain int.
    uint64_t bits = 0;
    for (int code : codes)
        bits |= uint64_t(1) << code;
    return bits;
}

constexpr uint64_t kFloatStreams = Bits({5, 6, 28, 39});
constexpr uint64_t kDoubleStreams = Bits({45, 46, 47, 48});
constexpr uint64_t kBooleanStreams = Bits({25, 31, 44});
constexpr uint64_t kMonoStreams = Bits({6, 28, 31, 34, 47, 48});
constexpr uint64_t kPolyStreams = Bits({5, 25, 46});
constexpr uint64_t kPlainValues = Bits({1, 2, 3, 9, 15, 23, 24, 29, 33, 52});

// Indexed by category number, and the sets overlap: code 28 is in 0, 1, 4, 7, 10 and 12. Code 34
// counts as mono but is in none of the float, double or boolean sets.
constexpr uint64_t kCategories[16] = {
    Bits({5, 6, 25, 28, 31, 34, 39, 44, 45, 46, 47, 48}), // 0 every stream type
    kFloatStreams,                                      // 1
    kDoubleStreams,                                     // 2
    kBooleanStreams,                                    // 3
    kMonoStreams,                                       // 4
    kPolyStreams,                                       // 5
    Bits({39, 44, 45}),                                 // 6 generic streams
    Bits({5, 6, 28}),                                   // 7 float poly and mono
    Bits({46, 47, 48}),                                 // 8 double poly and mono
    Bits({25, 31}),                                     // 9 boolean poly and mono
    kFloatStreams | kBooleanStreams,                    // 10
    kDoubleStreams,                                     // 11
    kMonoStreams | kPolyStreams,                        // 12 concrete poly and mono
    Bits({35, 36, 37, 38}),                             // 13 memory types
    kPlainValues,                                       // 14
    kPlainValues,                                       // 15
};

constexpr int kAssignable[] = {20, 9,  15, 2,  3,  1,  52, 23, 24, 33, 29, 51, 35, 36,
                               39, 5,  6,  28, 44, 25, 31, 45, 46, 47, 48, 4,  42, 27,
                               21, 7,  8,  12, 13, 43, 14, 17, 18, 16, 32, 30};
static_assert(std::size(kAssignable) == 40);

} // namespace

// The table keeps ownership; the pointer is valid until the symbols are freed or reset. Null comes
// back for a code out of range or without a row.
CGOConnectorSymbol* GetConnectorSymbol(int code)
{
    if (static_cast<unsigned>(code) >= kConnectorTypeCount)
        return nullptr;
    return Table().slots[code];
}

std::string GetConnectorTypeName(int code)
{
    CGOConnectorSymbol* symbol = GetConnectorSymbol(code);
    return symbol ? symbol->GetName() : std::string();
}

const ConnectorSymbolTable& GetConnectorSymbolTable()
{
    return Table().slots;
}

// Pointers handed out earlier dangle after this call.
void FreeConnectorSymbols()
{
    SymbolTable& table = Holder();
    std::lock_guard lock(table.mutex);
    table.Free();
}

void ResetConnectorSymbolTable()
{
    SymbolTable& table = Holder();
    std::lock_guard lock(table.mutex);
    table.Free();
    table.built.store(false, std::memory_order_release);
}

bool IsConnectorTypeInCategory(int code, int category)
{
    // The unsigned casts turn negative numbers into huge ones, so one comparison rejects both
    // ends.
    if (static_cast<unsigned>(code) >= kConnectorTypeCount || static_cast<unsigned>(category) >= 16)
        return false;
    return (kCategories[category] >> code) & 1;
}

bool IsGenericStreamType(int code)
{
    return code == kCtStream || code == kCtStreamBoolean || code == kCtStreamDouble;
}

// The incoming type picks a column and the declared type a row: a declared StreamDouble with an
// incoming Poly gives PolyDouble. An incoming type that is no poly or mono stream leaves the
// declared type as it is.
int ResolveGenericStreamType(int declared, int incoming)
{
    // The order must match the four entries of each row's types.
    enum Column
    {
        kMono4Column,
        kPolyColumn,
        kMonoColumn,
        kGenericColumn
    };
    struct Row
    {
        int declared;
        int types[4];
    };
    // There is no four-lane boolean type, so that row repeats MonoBoolean in the first column.
    static constexpr Row kRows[] = {
        {kCtStream, {kCtMono4, kCtPoly, kCtMono, kCtStream}},
        {kCtStreamBoolean, {kCtMonoBoolean, kCtPolyBoolean, kCtMonoBoolean, kCtStreamBoolean}},
        {kCtStreamDouble, {kCtMono4Double, kCtPolyDouble, kCtMonoDouble, kCtStreamDouble}},
    };
    Column column = kGenericColumn;
    // Tested before the mono category, whose set also holds 28 and 48 and would otherwise claim
    // them.
    if (incoming == kCtMono4 || incoming == kCtMono4Double)
        column = kMono4Column;
    else if (IsConnectorTypeInCategory(incoming, kCategoryPolyStream))
        column = kPolyColumn;
    else if (IsConnectorTypeInCategory(incoming, kCategoryMonoStream))
        column = kMonoColumn;
    for (const Row& row : kRows)
        if (row.declared == declared)
            return row.types[column];
    return declared;
}

// Appends in the fixed order of the list; entries already in the vector stay.
void GetAssignableConnectorTypes(std::vector<int>& types)
{
    types.insert(types.end(), std::begin(kAssignable), std::end(kAssignable));
}

// A strict order usable for sorting: Template first, then None, then the rest by rising code, so
// 3, 0, 20, 1 sorts to 20, 0, 1, 3.
bool ConnectorTypeLess(int a, int b)
{
    auto rank = [](int code) { return code == kCtTemplate ? 0 : code == kCtNone ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    return a < b;
}
