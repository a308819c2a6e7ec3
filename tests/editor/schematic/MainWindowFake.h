#pragma once
// A main window for the schematic window and its side windows that records the commands and
// the status texts (title, text) it is given.

#include "editor/schematic/SchematicWnd.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class RecordingMainWindow : public ISchematicMainWindow
{
public:
    void SendCommand(uint32_t command) override { commands.push_back(command); }
    void OnStatusTexts(const std::string& title, const std::string& text, bool) override
    {
        texts.emplace_back(title, text);
    }
    std::vector<uint32_t> commands;
    std::vector<std::pair<std::string, std::string>> texts;
};
