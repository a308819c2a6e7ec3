#pragma once
// The schematic style table: the named colours and sizes of the schematic canvas and of what is
// drawn on it, read by id. Only the entries of the code components and their editors are in
// the table so far; every other id reads the zero record. The user's settings file is not read
// yet, so the built-in defaults apply in every run mode.

#include "style/ConfigValue.h"

#include <cstdint>
#include <string>
#include <vector>

// Ids that code asks for directly.
inline constexpr int32_t kStyleDspPrimitiveScrollUp = 203;
inline constexpr int32_t kStyleDspPrimitiveScrollDown = 204;
inline constexpr int32_t kStyleAsmPrimitiveScrollUp = 208;
inline constexpr int32_t kStyleAsmPrimitiveScrollDown = 209;

// The entries, built once.
const std::vector<CConfigEntry>& GetSchematicStyleTable();

// The value of the entry with the id; never null. An id outside the table or without an entry
// reads the zero record (unset, colour 0, float 0).
const CConfigValue* GetSchematicSetting(int32_t id);

// The id of the entry with exactly that name (case-sensitive); 0 when there is none.
int32_t FindSchematicSettingId(const std::string& name);

// The id of the colour entry of a syntax class of the DSP (dsp set) or assembly code checker,
// its foreground or its background; -1 for a class the language does not have.
int32_t GetCodeFormatSettingId(bool dsp, int formatClass, bool background);
