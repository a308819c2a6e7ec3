/*
 * Turns a data row into calls of the descriptor builders. The standard recipe builds a titled
 * body, walks the inputs and then the outputs with one running text index, and fits the result;
 * the custom recipe places connectors and graphics at the row's own coordinates; the others hand
 * the row's values to one fixed shape. Connectors come as short text notations, which the parsers
 * read into lists and refuse with std::invalid_argument when malformed. What a failing row has
 * added before the error stays in the descriptor.
 */
#include "registry/SymbolRow.h"

#include "editor/support/graphics/GOEditPrimitive.h"
#include "editor/support/graphics/GOInlinePrimitiveBackground.h"
#include "editor/support/graphics/GORoundPrimitiveBackground.h"
#include "editor/support/graphics/GOTriggerPrimitiveButton.h"
#include "platform/StringTable.h"
#include "registry/PrimitiveSymbol.h"
#include "registry/SymbolBuilders.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

struct RowConnector
{
    int row;
    int type;
};

struct PlacedConnector
{
    float y;
    int type;
    unsigned nameId;
};

[[noreturn]] void BadNotation(const char* notation)
{
    throw std::invalid_argument(std::string("Bad connector notation: ") + notation);
}

// stoi stops at the first character that does not belong to the number, so "12a" would pass as 12;
// comparing the used length refuses it. Empty text and values beyond int become the same error. A
// sign is accepted.
int ToInt(const std::string& text, const char* notation)
{
    size_t used = 0;
    int value = 0;
    try
    {
        value = std::stoi(text, &used);
    }
    catch (const std::exception&)
    {
        BadNotation(notation);
    }
    if (used != text.size())
        BadNotation(notation);
    return value;
}

// "9 1 [4] 15x2" -> (1, 9), (2, 1), (4, 15), (5, 15)
std::vector<RowConnector> ParseRowConnectors(const char* notation)
{
    std::vector<RowConnector> connectors;
    std::istringstream tokens(notation);
    std::string token;
    // A bracket sets the row of the next connector, and each connector moves it on by one. The
    // list keeps the order of the notation, by which AddStandardSide counts the text ids. The
    // notation may be empty but not null.
    int row = 1;
    while (tokens >> token)
    {
        if (token.front() == '[')
        {
            if (token.back() != ']' || token.size() < 3)
                BadNotation(notation);
            row = ToInt(token.substr(1, token.size() - 2), notation);
            continue;
        }
        size_t times = token.find('x');
        int type = ToInt(token.substr(0, times), notation);
        int count = times == std::string::npos ? 1 : ToInt(token.substr(times + 1), notation);
        for (int i = 0; i < count; ++i)
            connectors.push_back({row++, type});
    }
    return connectors;
}

// "1:20#20601 3:20 5:15" -> (1, 20, 20601), (3, 20, 0), (5, 15, 0)
std::vector<PlacedConnector> ParsePlacedConnectors(const char* notation)
{
    std::vector<PlacedConnector> connectors;
    std::istringstream tokens(notation);
    std::string token;
    while (tokens >> token)
    {
        size_t colon = token.find(':');
        size_t hash = token.find('#');
        if (colon == std::string::npos)
            BadNotation(notation);
        PlacedConnector connector{};
        connector.y = static_cast<float>(ToInt(token.substr(0, colon), notation));
        // Without '#', hash is npos and the length comes out huge; substr cuts it at the end of
        // the token, so "5:15" still gives 15. The name id then stays 0, the empty text.
        connector.type = ToInt(token.substr(colon + 1, hash - colon - 1), notation);
        if (hash != std::string::npos)
            connector.nameId = static_cast<unsigned>(ToInt(token.substr(hash + 1), notation));
        connectors.push_back(connector);
    }
    return connectors;
}

// "9 11-28" -> true for 9 and 11 to 28
bool IsInRowSet(const char* notation, int row)
{
    std::istringstream tokens(notation);
    std::string token;
    while (tokens >> token)
    {
        // A single number is a range of one row, and a reversed range such as "28-11" holds none.
        size_t dash = token.find('-');
        int first = ToInt(token.substr(0, dash), notation);
        int last = dash == std::string::npos ? first : ToInt(token.substr(dash + 1), notation);
        if (row >= first && row <= last)
            return true;
    }
    return false;
}

std::string RowName(const SymbolRow& row)
{
    // A literal name wins over the string id, even an empty one: only a null pointer leads to the
    // id.
    return row.name ? std::string(row.name) : LoadSymbolText(row.nameId);
}

std::string RowTitle(const SymbolRow& row)
{
    return row.title ? std::string(row.title) : RowName(row);
}

std::unique_ptr<CGOPrimitiveElement> MakeGraphic(const SymbolGraphic& graphic)
{
    const std::string text = graphic.text ? graphic.text : "";
    switch (graphic.objectClass)
    {
    case SymbolGraphic::kEditBackground:
        return std::make_unique<CGOEditPrimitiveBackground>(graphic.kind, graphic.rect);
    case SymbolGraphic::kEditArea:
        return std::make_unique<CGOEditPrimitiveEditArea>(graphic.kind, graphic.rect);
    case SymbolGraphic::kInlineBackground:
        return std::make_unique<CGOInlinePrimitiveBackground>(graphic.kind, text, graphic.rect);
    case SymbolGraphic::kRoundBackground:
        return std::make_unique<CGORoundPrimitiveBackground>(graphic.kind, text, graphic.rect);
    case SymbolGraphic::kTriggerButton:
        return std::make_unique<CGOTriggerPrimitiveButton>(graphic.rect);
    }
    throw std::invalid_argument("Unknown graphics object class");
}

void AddFlagsAndTexts(CPrimitiveSymbol* symbol, const SymbolRow& row)
{
    symbol->AddFlags(row.flags);
    for (unsigned id : row.texts)
    {
        // The first 0 ends the list: the ids 5, 0, 7 add only the text of 5.
        if (id == 0)
            break;
        symbol->AddText(LoadSymbolText(id));
    }
}

// The connectors of one side, with the side's group labels before the first connector of
// their group. Connector k of the row (inputs first) asks for the label id first + 2k and
// the name id first + 2k + 1, kept within the row's range.
void AddStandardSide(CPrimitiveSymbol* symbol, const SymbolRow& row, bool outputs,
                     unsigned& connectorIndex)
{
    std::vector<SymbolGroupLabel> groups;
    for (const SymbolGroupLabel& group : row.groups)
        if (group.outputs == outputs)
            groups.push_back(group);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.firstRow < b.firstRow; });
    // The position is shared by all calls of the lambda, so each group is added once. With groups
    // from rows 2 and 5 and connectors in rows 1 to 3, the first is added before connector 2 and
    // the second by the final call.
    size_t nextGroup = 0;
    auto addGroupsUpTo = [&](int connectorRow)
    {
        for (; nextGroup < groups.size() && groups[nextGroup].firstRow <= connectorRow; ++nextGroup)
        {
            const SymbolGroupLabel& group = groups[nextGroup];
            std::string text = group.text ? std::string(group.text) : LoadSymbolText(group.textId);
            if (outputs)
                AddOutputGroupLabel(symbol, group.firstRow, group.rowCount, text);
            else
                AddInputGroupLabel(symbol, group.firstRow, group.rowCount, text);
        }
    };

    for (const RowConnector& connector : ParseRowConnectors(outputs ? row.outputs : row.inputs))
    {
        addGroupsUpTo(connector.row);
        float gap = !outputs && IsInRowSet(row.indentedInputs, connector.row) ? 2.0f : 0.0f;
        if (row.firstTextId != 0)
        {
            // With the ids 100 to 103, connector 0 gets 100 and 101, connector 1 gets 102 and 103,
            // and connector 2 gets 103 twice through the cap.
            unsigned labelId = std::min(row.firstTextId + 2 * connectorIndex, row.lastTextId);
            unsigned nameId = std::min(row.firstTextId + 2 * connectorIndex + 1, row.lastTextId);
            if (outputs)
                AddLabelledOutputById(symbol, connector.row, connector.type, labelId, nameId, gap);
            else
                AddLabelledInputById(symbol, connector.row, connector.type, labelId, nameId, gap);
        }
        else if (outputs)
            AddLabelledOutput(symbol, connector.row, connector.type, "", "", gap);
        else
            AddLabelledInput(symbol, connector.row, connector.type, "", "", gap);
        // Both sides share the caller's counter: after three inputs the first output has k 3 and
        // begins at first + 6.
        ++connectorIndex;
    }
    addGroupsUpTo(INT32_MAX);
}

void ApplyStandardRow(CPrimitiveSymbol* symbol, const SymbolRow& row, platform::Graphics* measuring)
{
    // Stays outside the try block: the handler fits the descriptor, and without the background and
    // title made here the fitting would throw 42 in place of the real error.
    if (row.name)
        InitStdSymbol(symbol, row.name, !row.badge);
    else
        InitStdSymbolById(symbol, row.nameId, !row.badge);
    try
    {
        // Width 0 keeps the body from InitStdSymbol. Another body must be set before the
        // connectors, whose output x depends on it, and before the fitting, which takes it as the
        // minimum.
        if (row.body.Width != 0)
            symbol->SetBody(row.body);
        for (const SymbolGraphic& graphic : row.graphics)
            symbol->AddGraphic(MakeGraphic(graphic));
        unsigned connectorIndex = 0;
        AddStandardSide(symbol, row, false, connectorIndex);
        AddStandardSide(symbol, row, true, connectorIndex);
        AddFlagsAndTexts(symbol, row);
    }
    catch (...)
    {
        // Sizes the descriptor to what was added before the error, then passes the exception on.
        FitSymbolWidth(measuring, symbol);
        throw;
    }
    FitSymbolWidth(measuring, symbol);
}

void ApplyCustomRow(CPrimitiveSymbol* symbol, const SymbolRow& row)
{
    for (const SymbolGraphic& graphic : row.graphics)
        symbol->AddGraphic(MakeGraphic(graphic));
    symbol->SetName(RowName(row));
    // The body comes before the outputs, whose x is its width minus 2. No fitting follows, so the
    // row's coordinates are final.
    symbol->SetBody(row.body);
    for (const PlacedConnector& input : ParsePlacedConnectors(row.inputs))
        AddSymbolInput(symbol, input.y, input.type, "", LoadSymbolText(input.nameId));
    for (const PlacedConnector& output : ParsePlacedConnectors(row.outputs))
        AddSymbolOutput(symbol, output.y, output.type, "", LoadSymbolText(output.nameId));
    AddFlagsAndTexts(symbol, row);
}

// The type codes of a shape's side, which must have the given count.
std::vector<int> ShapeTypes(const char* notation, size_t count)
{
    std::vector<int> types;
    for (const RowConnector& connector : ParseRowConnectors(notation))
        types.push_back(connector.type);
    // Makes the fixed indexes of the callers valid. It throws before the shape is begun, so a
    // wrong count leaves the descriptor unchanged. Row numbers are dropped, since a shape has its
    // own places: "20x2" gives two types 20.
    if (types.size() != count)
        BadNotation(notation);
    return types;
}

} // namespace

void ApplySymbolRow(CPrimitiveSymbol* symbol, const SymbolRow& row, platform::Graphics* measuring)
{
    switch (row.recipe)
    {
    // The standard and custom recipes return because they add flags and texts themselves; a break
    // would add them a second time at the end.
    case SymbolRecipe::kStandard:
        ApplyStandardRow(symbol, row, measuring);
        return;
    case SymbolRecipe::kCustom:
        ApplyCustomRow(symbol, row);
        return;
    case SymbolRecipe::kEdit:
        // The output gets the input's type; the row's outputs and width are not read.
        BuildEditSymbol(symbol, ShapeTypes(row.inputs, 1)[0], RowName(row));
        break;
    case SymbolRecipe::kInline:
        BuildInlineSymbol(symbol, ShapeTypes(row.inputs, 1)[0], ShapeTypes(row.outputs, 1)[0],
                          RowName(row), RowTitle(row), row.width);
        break;
    case SymbolRecipe::kInlineTwoOutputs:
    {
        std::vector<int> outputs = ShapeTypes(row.outputs, 2);
        BuildInlineSymbolTwoOutputs(symbol, ShapeTypes(row.inputs, 1)[0], outputs[0], outputs[1],
                                    RowName(row), RowTitle(row), row.width);
        break;
    }
    case SymbolRecipe::kInlineById:
        // Name and title both come from the string id, even if the row has literals.
        BuildInlineSymbolById(symbol, ShapeTypes(row.inputs, 1)[0], ShapeTypes(row.outputs, 1)[0],
                              row.nameId, row.width);
        break;
    case SymbolRecipe::kInOut:
        BuildInOutSymbol(symbol, ShapeTypes(row.inputs, 1)[0], ShapeTypes(row.outputs, 1)[0],
                         row.kind, RowName(row), row.width);
        break;
    case SymbolRecipe::kSource:
        BuildSourceSymbol(symbol, ShapeTypes(row.outputs, 1)[0], row.kind, RowName(row), row.width);
        break;
    case SymbolRecipe::kSink:
        BuildSinkSymbol(symbol, ShapeTypes(row.inputs, 1)[0], row.kind, RowName(row), row.width);
        break;
    case SymbolRecipe::kRound:
    {
        std::vector<int> inputs = ShapeTypes(row.inputs, 2);
        BuildRoundSymbol(symbol, inputs[0], inputs[1], ShapeTypes(row.outputs, 1)[0], row.kind,
                         RowName(row), RowTitle(row));
        break;
    }
    }
    AddFlagsAndTexts(symbol, row);
}
