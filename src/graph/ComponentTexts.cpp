#include "graph/ComponentTexts.h"

#include "platform/StringTable.h"

std::string ComponentText(unsigned id, const char* fallback)
{
    std::string text = platform::LoadResourceString(id);
    return text.empty() ? fallback : text;
}
