/*
 * Reads a help text from the component's input and turns typed line breaks into real ones.
 */
#include "graph/InstMHelp.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"

namespace
{

constexpr unsigned kMHelpNameTextId = 23371;
constexpr unsigned kMHelpHelpTextId = 23370;

} // namespace

CInstMHelp::CInstMHelp(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInst(typeCode, parent, position)
{
}

std::string CInstMHelp::GetName()
{
    return ComponentText(kMHelpNameTextId, "Module Help");
}

std::string CInstMHelp::GetHelpText()
{
    return ComponentText(kMHelpHelpTextId,
                         "Gives the module around it a help text: link a String to the "
                         "input. Type \\n in the text to start a new line.");
}

std::string CInstMHelp::ReadHelpText()
{
    CConnectorIn* input = GetInput(0);
    std::string text = input != nullptr ? input->GetString(NewPassId()) : std::string();
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The length test keeps a backslash at the very end from reading past the text; it is
        // copied as it is. Backslashes have no escape of their own: two of them followed by n give
        // one backslash and a line feed.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
        {
            result += '\n';
            // Skips the n as well, so the four typed characters a, backslash, n, b become three.
            ++i;
        }
        else
        {
            result += text[i];
        }
    }
    return result;
}
