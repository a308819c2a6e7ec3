#pragma once
// A row of the descriptor table: the recipe that builds the descriptor of one type id, as
// data. Each subsystem keeps the rows of its component types in one list, in ascending id
// order (src/registry/symbols/); the table build applies the rows of all lists.
//
// Connector notation (inputs, outputs): type codes separated by spaces, in connector order.
//  - Standard rows: "TxN" is N connectors of type T; "[R]" before a code puts that connector
//    in the 1-based row R, the following ones continue from there. Example: "9 1 [4] 15x2".
//  - Custom rows: "Y:T" is a connector of type T at y Y; "Y:T#ID" gives it the name of the
//    string id ID. Example: "1:20#20601 3:20 5:15".

#include "platform/draw/Geometry.h"

#include <array>
#include <cstdint>
#include <span>

class CPrimitiveSymbol;

enum class SymbolRecipe
{
    kStandard,         // standard look with labelled connectors, fitted at the end
    kEdit,             // value edit: type from inputs
    kInline,           // one-line body: types from inputs and outputs
    kInlineTwoOutputs, // one-line body with two outputs
    kInlineById,       // one-line body whose name and title are the text of nameId
    kInOut,            // in/out block
    kSource,           // in/out body with one output
    kSink,             // in/out body with one input
    kRound,            // round operator: two inputs, one output
    kCustom,           // graphics, name, body and connectors set directly
};

// A label beside a group of rows of a standard row, added before the row's first connector.
struct SymbolGroupLabel
{
    bool outputs;
    int firstRow;
    int rowCount;
    const char* text; // literal text; null: the text of textId
    unsigned textId = 0;
};

// A graphics object that a recipe makes itself, in every run mode.
struct SymbolGraphic
{
    enum Class
    {
        kEditBackground,
        kEditArea,
        kInlineBackground,
        kRoundBackground,
        kTriggerButton,
    };
    Class objectClass;
    int kind; // edit kind or background style
    const char* text;
    platform::RectF rect;
};

struct SymbolRow
{
    int id = 0;
    SymbolRecipe recipe = SymbolRecipe::kStandard;
    const char* name = nullptr; // literal name; null: the text of nameId
    unsigned nameId = 0;
    const char* title = nullptr; // inline title or round symbol; null: the name
    bool badge = false;          // standard title with the "32" badge
    int kind = 0;                // background kind or style of a shape
    float width = 0;             // width of a shape
    // Custom rows: the body. Standard rows: when its width is not 0, the body set after the
    // standard look.
    platform::RectF body{};
    uint32_t flags = 0;
    const char* inputs = "";
    const char* outputs = "";
    // Standard rows: the string ids that the connectors ask for their label and name, from
    // first to last; 0: the connectors get empty literal texts.
    unsigned firstTextId = 0;
    unsigned lastTextId = 0;
    // Standard rows: the rows of inputs whose label is indented by 2, as "9 11-28".
    const char* indentedInputs = "";
    std::span<const SymbolGroupLabel> groups{};
    // Custom rows: made before the body. Standard rows: made after the standard look.
    std::span<const SymbolGraphic> graphics{};
    std::array<unsigned, 4> texts{}; // string ids appended with AddText; 0 ends the list
};

// Builds the row's descriptor into symbol. Throws what the builders throw.
void ApplySymbolRow(CPrimitiveSymbol* symbol, const SymbolRow& row, platform::Graphics* measuring);

// The rows of each subsystem, each list in ascending id order.
std::span<const SymbolRow> GetGraphSymbolRows();    // component graph
std::span<const SymbolRow> GetEngineSymbolRows();   // engine and plug-in frame
std::span<const SymbolRow> GetDspSymbolRows();      // DSP code translator
std::span<const SymbolRow> GetStreamSymbolRows();   // audio streams and devices
std::span<const SymbolRow> GetFlowSymbolRows();     // data-flow primitives
std::span<const SymbolRow> GetGuiSymbolRows();      // GUI and drawing primitives
std::span<const SymbolRow> GetScriptSymbolRows();   // script host
std::span<const SymbolRow> GetSystemSymbolRows();   // system, text and network primitives
std::span<const SymbolRow> GetHardwareSymbolRows(); // hardware I/O
std::span<const SymbolRow> GetMediaSymbolRows();    // media, vision and sequencer
