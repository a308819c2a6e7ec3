#pragma once
// Operations that fill a descriptor: connector descriptions with or without a drawn label,
// group labels, the standard look with its fitting, and the fixed shapes of small
// components. Graphics objects are made only in run mode 0, the editing environment.
//
// An unknown connector type code throws a std::string ("Symbol %d: input symbol %d not
// found" or "Symbol %d: output symbol %d not found"); the fitting of a descriptor without the
// standard background and title throws the int 42.

#include "platform/draw/Geometry.h"

#include <string>

class CPrimitiveSymbol;

// A descriptor text from the string table; id 0 is the empty text.
std::string LoadSymbolText(unsigned id);

// Connector descriptions. Inputs sit at x 0, outputs at the body width minus 2 of the moment.
void AddSymbolInput(CPrimitiveSymbol* symbol, float y, int type, const std::string& label,
                    const std::string& name);
void AddSymbolOutput(CPrimitiveSymbol* symbol, float y, int type, const std::string& label,
                     const std::string& name);

// A connector of a standard descriptor in the 1-based row (y = 2 x row + 1). Given a single
// text, the connector carries it as its name and shows no label.
void AddLabelledInput(CPrimitiveSymbol* symbol, int row, int type, const std::string& label,
                      const std::string& name, float gap);
void AddLabelledOutput(CPrimitiveSymbol* symbol, int row, int type, const std::string& label,
                       const std::string& name, float gap);
// The same with both texts loaded from the string table (id 0 gives the empty text).
void AddLabelledInputById(CPrimitiveSymbol* symbol, int row, int type, unsigned labelId,
                          unsigned nameId, float gap);
void AddLabelledOutputById(CPrimitiveSymbol* symbol, int row, int type, unsigned labelId,
                           unsigned nameId, float gap);

// A label beside rowCount rows from the 1-based first row; no connector.
void AddInputGroupLabel(CPrimitiveSymbol* symbol, int firstRow, int rowCount,
                        const std::string& text);
void AddOutputGroupLabel(CPrimitiveSymbol* symbol, int firstRow, int rowCount,
                         const std::string& text);

// The standard look: body (-1, 0, 0, 2), a background and a title (with the "32" badge
// unless plainTitle). FitSymbolWidth then sizes it to its texts.
void InitStdSymbol(CPrimitiveSymbol* symbol, const std::string& name, bool plainTitle);
void InitStdSymbolById(CPrimitiveSymbol* symbol, unsigned nameId, bool plainTitle);
// Sizes a standard descriptor to its title and labels; nothing outside run mode 0 or
// without measuring graphics.
void FitSymbolWidth(platform::Graphics* measuring, CPrimitiveSymbol* symbol);
// A standard body that grows: the background becomes (0, 0, width, height) and the title as
// wide as the background; nothing without a descriptor.
void SizeStdSymbolBody(CPrimitiveSymbol* symbol, float width, float height);

// Shapes of small components; their connectors have neither label nor name.
void BuildEditSymbol(CPrimitiveSymbol* symbol, int type, const std::string& name);
void BuildInOutSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType, int kind,
                      const std::string& name, float width);
void BuildInlineSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType,
                       const std::string& name, const std::string& title, float width);
void BuildInlineSymbolTwoOutputs(CPrimitiveSymbol* symbol, int inputType, int outputType1,
                                 int outputType2, const std::string& name, const std::string& title,
                                 float width);
void BuildInlineSymbolById(CPrimitiveSymbol* symbol, int inputType, int outputType, unsigned textId,
                           float width);
void BuildSourceSymbol(CPrimitiveSymbol* symbol, int outputType, int kind, const std::string& name,
                       float width);
void BuildSinkSymbol(CPrimitiveSymbol* symbol, int inputType, int kind, const std::string& name,
                     float width);
void BuildRoundSymbol(CPrimitiveSymbol* symbol, int inputType1, int inputType2, int outputType,
                      int kind, const std::string& name, const std::string& symbolText);
