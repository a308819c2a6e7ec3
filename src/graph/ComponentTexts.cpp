/*
 * Finds a component's text by id, with a built-in fallback.
 */
#include "graph/ComponentTexts.h"

#include "platform/StringTable.h"

std::string ComponentText(unsigned id, const char* fallback)
{
    return platform::LoadResourceStringOr(id, fallback);
}
