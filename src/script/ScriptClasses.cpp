/*
 * Sets up the script classes in the interpreter and lets native code make objects of them. At
 * start one walk over a fixed table runs the definition functions; a definition may install a
 * maker for its class, and MakeScriptObject later wraps native values through that maker. Handle
 * names and makers are both indexed by ScriptClass, so the enum's order ties the two tables
 * together. The maker table is shared state without a lock.
 */
#include "script/ScriptClasses.h"

#include "script/classes/ScriptConsole.h"
#include "script/classes/ScriptDrawing.h"
#include "script/classes/ScriptDropListItems.h"
#include "script/classes/ScriptFrame.h"
#include "script/classes/ScriptLineFormat.h"
#include "script/classes/ScriptMidi.h"
#include "script/classes/ScriptRegistry.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/classes/ScriptRubyEditConnector.h"

#include <array>

namespace
{

struct ScriptClassDefinition
{
    const char* name;
    void (*define)(); // null while the class is not built
};

// The order of definition: the prelude sets $stdout to a ConsoleOut, RubyEdit's methods use
// the drawing classes' handles, and so on.
constexpr ScriptClassDefinition kDefinitions[] = {
    {"ConsoleOut", DefineScriptConsoleClass},
    {"global functions and prelude", DefineScriptGlobalFunctions},
    {"RubyEdit", DefineScriptRubyEditClass},
    {"RubyEditConnector", DefineScriptRubyEditConnectorClass},
    {"CustomModule", DefineScriptCustomModuleClass},
    {"LineFormat", DefineScriptLineFormatClass},
    {"Color", DefineScriptColorClass},
    {"Font", DefineScriptFontClass},
    {"StringFormat", DefineScriptStringFormatClass},
    {"CustomLineCap", DefineScriptCustomLineCapClass},
    {"Pen", DefineScriptPenClass},
    {"Brush", DefineScriptBrushClass},
    {"LinearGradientBrush", DefineScriptLinearGradientBrushClass},
    {"PathGradientBrush", DefineScriptPathGradientBrushClass},
    {"TextureBrush", DefineScriptTextureBrushClass},
    {"HatchBrush", DefineScriptHatchBrushClass},
    {"GraphicsPath", DefineScriptGraphicsPathClass},
    {"BitmapData", DefineScriptBitmapDataClass},
    {"Bitmap", DefineScriptBitmapClass},
    {"View", DefineScriptViewClass},
    {"Midi", DefineScriptMidiClass},
    {"Frame", DefineScriptFrameClass},
    {"Registry", DefineScriptRegistryClass},
    {"DropListItems", DefineScriptDropListItemsClass},
};

// Indexed by ScriptClass, so each name must stand at its enum value's position. This order differs
// from the definition order above.
constexpr const char* kHandleNames[] = {
    "RubyEdit",
    "View",
    "Bitmap",
    "LineFormat",
    "Pen",
    "Brush",
    "HatchBrush",
    "LinearGradientBrush",
    "PathGradientBrush",
    "TextureBrush",
    "StringFormat",
    "Font",
    "Color",
    "Midi",
    "Frame",
    "RubyEditConnector",
};
// Catches a missing or extra name when the enum grows, but not two names in swapped places.
static_assert(std::size(kHandleNames) == static_cast<size_t>(ScriptClass::Count));

// All null until SetScriptObjectMaker fills an entry, so asking too early gives nil rather than a
// wild call.
std::array<ScriptObjectMaker, static_cast<size_t>(ScriptClass::Count)> g_makers{};

} // namespace

void DefineScriptClasses()
{
    for (const ScriptClassDefinition& definition : kDefinitions)
        if (definition.define)
            definition.define();
}

const char* GetScriptClassName(ScriptClass which)
{
    // No range check: Count itself would read past the end.
    return kHandleNames[static_cast<size_t>(which)];
}

void SetScriptObjectMaker(ScriptClass which, ScriptObjectMaker maker)
{
    // A second call for the same class replaces the earlier maker.
    g_makers[static_cast<size_t>(which)] = maker;
}

ScriptValue MakeScriptObject(ScriptClass which, const void* native)
{
    ScriptObjectMaker maker = g_makers[static_cast<size_t>(which)];
    // A null native value gives nil without reaching the maker, so makers may dereference their
    // argument.
    return maker && native ? maker(native) : kScriptNil;
}
