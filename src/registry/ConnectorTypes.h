#pragma once
// Connector data types: one type record per code 0 to 52, the categories that group the
// codes, the types a pin or wireless link may be switched to, and their sort order.

#include <array>
#include <string>
#include <vector>

class CGOConnectorSymbol;

// The data type codes that the system's code names.
enum ConnectorTypeCode : int
{
    kCtNone = 0,
    kCtString = 1,
    kCtFloat = 2,
    kCtInt = 3,
    kCtMidi = 4,
    kCtPoly = 5,
    kCtMono = 6,
    kCtView = 7,
    kCtArea = 8,
    kCtTrigger = 9,
    kCtMouse = 12,
    kCtColour = 13,
    kCtPaintTool = 14,
    kCtBoolean = 15,
    kCtBitmap = 16,
    kCtFont = 17,
    kCtStringFormat = 18,
    kCtTemplate = 20,
    kCtBus = 21,
    kCtFloatArray = 23,
    kCtIntArray = 24,
    kCtPolyBoolean = 25,
    kCtPreset = 27,
    kCtMono4 = 28,
    kCtPointArray = 29,
    kCtRule = 30,
    kCtMonoBoolean = 31,
    kCtBitmapArray = 32,
    kCtStringArray = 33,
    kCtMonoInt = 34,
    kCtMem = 35,
    kCtMemArray = 36,
    kCtMemStereo = 37,
    kCtMemMono = 38,
    kCtStream = 39,
    kCtInvisible = 41,
    kCtVoices = 42,
    kCtColourMatrix = 43,
    kCtStreamBoolean = 44,
    kCtStreamDouble = 45,
    kCtPolyDouble = 46,
    kCtMonoDouble = 47,
    kCtMono4Double = 48,
    kCtFloatDisabled = 49,
    kCtBooleanDisabled = 50,
    kCtValue = 51,
    kCtPoint = 52,
};

constexpr int kConnectorTypeCount = 53;
using ConnectorSymbolTable = std::array<CGOConnectorSymbol*, kConnectorTypeCount>;

// The record of a code, or null when the code is outside 0 to 52 or has no record.
CGOConnectorSymbol* GetConnectorSymbol(int code);
// The record's name; empty when there is no record.
std::string GetConnectorTypeName(int code);
const ConnectorSymbolTable& GetConnectorSymbolTable();
// Deletes every record; later lookups find none. The application calls it when the library
// unloads; a second call finds nothing to delete.
void FreeConnectorSymbols();
// For tests: frees the records and marks the table as not built, so the next lookup builds it
// again.
void ResetConnectorSymbolTable();

// The category sets that code asks by name; the others go by number.
enum ConnectorCategory : int
{
    kCategoryStream = 0,         // every stream type
    kCategoryFloatStream = 1,
    kCategoryDoubleStream = 2,
    kCategoryBooleanStream = 3,
    kCategoryMonoStream = 4,
    kCategoryPolyStream = 5,
    kCategoryGenericStream = 6,  // Stream, StreamBoolean, StreamDouble
    kCategoryFloatPolyMono = 7,
    kCategoryDoublePolyMono = 8,
    kCategoryBooleanPolyMono = 9,
    kCategoryConcreteStream = 12, // mono and poly types
    kCategoryMemory = 13,
};

// Category sets 0 to 15 (stream types, mono types, memory types, ...); false for any
// code outside 0 to 52 and any category above 15.
bool IsConnectorTypeInCategory(int code, int category);

// Whether the code is one of the generic stream types (Stream, Stream Boolean, Stream Double),
// which take a concrete poly or mono type from the stream that reaches them.
bool IsGenericStreamType(int code);
// The concrete type that a connector declared with a generic stream type takes when a stream of
// the incoming type reaches it: the Mono4, poly or mono member of the declared type's family,
// by the incoming type. The declared type itself when it is not generic or the incoming type is
// no concrete stream type.
int ResolveGenericStreamType(int declared, int incoming);

// Appends the 40 codes that a module pin or wireless link may be switched to, in the
// order they are offered.
void GetAssignableConnectorTypes(std::vector<int>& types);

// Sort order of allowed-type lists: Template (20) and none (0) first, then ascending.
bool ConnectorTypeLess(int a, int b);
