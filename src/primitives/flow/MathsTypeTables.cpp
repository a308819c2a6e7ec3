/*
 * Holds the rows of types that maths components can settle on, operand types first and the result
 * type last, as in {F, IA, FA}. Every fixed table opens with its all-Template row. Each accessor
 * builds its table once, on the first call, and returns a reference to that same object from then
 * on.
 */
#include "primitives/flow/MathsTypeTables.h"

#include "registry/ConnectorTypes.h"

namespace
{

using TypeTable = CInstAllBase::TypeTable;

constexpr int32_t T = kCtTemplate;
constexpr int32_t S = kCtString;
constexpr int32_t F = kCtFloat;
constexpr int32_t I = kCtInt;
constexpr int32_t A = kCtArea;
constexpr int32_t B = kCtBoolean;
constexpr int32_t FA = kCtFloatArray;
constexpr int32_t IA = kCtIntArray;
constexpr int32_t PA = kCtPointArray;
constexpr int32_t SA = kCtStringArray;
constexpr int32_t P = kCtPoint;

// The numeric rows after the Template row, in table order.
TypeTable NumericRows()
{
    // A mixed pair has a row for either order, as {F, P, P} and {P, F, P}. An array operand makes
    // the result an array, and Float wins over Int: {IA, F, FA}. A single Float with a single Int
    // has no row.
    return {{F, F, F},    {F, FA, FA},  {F, IA, FA},  {I, I, I},    {I, IA, IA},  {I, FA, FA},
            {FA, FA, FA}, {FA, F, FA},  {FA, IA, FA}, {FA, I, FA},  {IA, IA, IA}, {IA, I, IA},
            {IA, F, FA},  {IA, FA, FA}, {P, P, P},    {P, F, P},    {P, I, P},    {F, P, P},
            {I, P, P},    {PA, PA, PA}, {PA, FA, PA}, {PA, IA, PA}, {PA, P, PA},  {PA, F, PA},
            {PA, I, PA},  {FA, PA, PA}, {IA, PA, PA}, {P, PA, PA},  {F, PA, PA},  {I, PA, PA}};
}

TypeTable Concatenated(std::initializer_list<TypeTable> parts)
{
    // Parts are copied in the order given and duplicates are kept, so the order of the arguments
    // fixes each row's index.
    TypeTable table;
    for (const TypeTable& part : parts)
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

} // namespace

// Makes one row per type: types {F, I} with sameCount 2 and tail {B} give {F, F, B} and {I, I, B}.
// sameCount must not be negative, as the cast to size_t would make it huge.
TypeTable UniformTypeRows(std::initializer_list<int32_t> types, int sameCount,
                          std::initializer_list<int32_t> tail)
{
    TypeTable table;
    for (int32_t type : types)
    {
        CInstAllBase::TypeRow row(size_t(sameCount), type);
        row.insert(row.end(), tail.begin(), tail.end());
        table.push_back(std::move(row));
    }
    return table;
}

const TypeTable& AddTypeTable()
{
    // Repeats the rows of NumericRows by hand because string rows stand between them; a row added
    // there does not appear here.
    static const TypeTable table = {
        {T, T, T},    {F, F, F},    {F, FA, FA},  {F, IA, FA},  {I, I, I},    {I, IA, IA},
        {I, FA, FA},  {S, S, S},    {S, SA, SA},  {FA, FA, FA}, {FA, F, FA},  {FA, IA, FA},
        {FA, I, FA},  {IA, IA, IA}, {IA, I, IA},  {IA, F, FA},  {IA, FA, FA}, {SA, SA, SA},
        {SA, S, SA},  {P, P, P},    {P, F, P},    {P, I, P},    {F, P, P},    {I, P, P},
        {PA, PA, PA}, {PA, FA, PA}, {PA, IA, PA}, {PA, P, PA},  {PA, F, PA},  {PA, I, PA},
        {FA, PA, PA}, {IA, PA, PA}, {P, PA, PA},  {F, PA, PA},  {I, PA, PA},  {A, F, A},
        {A, I, A},    {A, P, A},    {F, A, A},    {I, A, A},    {P, A, A}};
    return table;
}

const TypeTable& NumericTypeTable()
{
    // The extra braces make the Template row a table of one row, as Concatenated joins tables, not
    // rows.
    static const TypeTable table = Concatenated({{{T, T, T}}, NumericRows()});
    return table;
}

const TypeTable& ScaledAreaTypeTable()
{
    static const TypeTable table =
        Concatenated({{{T, T, T}}, NumericRows(), {{A, F, A}, {A, I, A}, {F, A, A}, {I, A, A}}});
    return table;
}

const TypeTable& MovedAreaTypeTable()
{
    // Unlike the scaled table, this one also pairs Area with Point.
    static const TypeTable table =
        Concatenated({{{T, T, T}},
                      NumericRows(),
                      {{A, F, A}, {A, I, A}, {A, P, A}, {F, A, A}, {I, A, A}, {P, A, A}}});
    return table;
}

const TypeTable& FloatPairTypeTable()
{
    static const TypeTable table = {{T, T, T}, {F, F, F}, {F, FA, FA}, {FA, FA, FA}, {FA, F, FA}};
    return table;
}

const TypeTable& AndTypeTable()
{
    // Boolean beside another type yields that other type, as {S, B, S}. Float, String, Point and
    // Area have no row without a Boolean.
    static const TypeTable table = {
        {T, T, T},   {I, I, I},   {B, B, B},    {I, B, I},   {B, I, I},   {F, B, F},
        {B, F, F},   {S, B, S},   {B, S, S},    {P, B, P},   {B, P, P},   {A, B, A},
        {B, A, A},   {I, IA, IA}, {IA, IA, IA}, {IA, I, IA}, {IA, B, IA}, {B, IA, IA},
        {FA, B, FA}, {B, FA, FA}, {SA, B, SA},  {B, SA, SA}, {PA, B, PA}, {B, PA, PA}};
    return table;
}

const TypeTable& BitwiseTypeTable()
{
    static const TypeTable table = {{T, T, T},   {I, I, I},    {B, B, B},
                                    {I, IA, IA}, {IA, IA, IA}, {IA, I, IA}};
    return table;
}

const TypeTable& ShiftTypeTable()
{
    static const TypeTable table = {{T, T, T}, {I, I, I}, {I, IA, IA}, {IA, IA, IA}, {IA, I, IA}};
    return table;
}

const TypeTable& FloatTypeTable()
{
    static const TypeTable table = {{T, T}, {F, F}, {FA, FA}, {P, P}, {PA, PA}};
    return table;
}

const TypeTable& SignedTypeTable()
{
    static const TypeTable table = {{T, T}, {F, F}, {FA, FA}, {I, I}, {IA, IA}, {P, P}, {PA, PA}};
    return table;
}

const TypeTable& AbsTypeTable()
{
    // The same rows as SignedTypeTable in another order: {I, I} has index 2 here and 3 there.
    static const TypeTable table = {{T, T}, {F, F}, {I, I}, {P, P}, {FA, FA}, {IA, IA}, {PA, PA}};
    return table;
}

const TypeTable& DecibelTypeTable()
{
    static const TypeTable table = {{T, T}, {F, F}, {FA, FA}};
    return table;
}
