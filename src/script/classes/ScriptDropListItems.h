#pragma once
// The script class "DropListItems": the items of a drop list's item text, parsed as the drop
// list components parse it, so that a script knows which index a list reports for an entry.

// Defines the class. Interpreter thread, once.
void DefineScriptDropListItemsClass();
