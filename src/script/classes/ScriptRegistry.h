#pragma once
// The script class "Registry": reads and writes named values under one key of the settings
// store.

// Defines the class. Interpreter thread, once.
void DefineScriptRegistryClass();
