/*
 * Turns the platform's numeric message box answer into the word that a script receives.
 */
#include "script/ScriptComponent.h"

#include "platform/Log.h"

std::string GetScriptMessageBoxAnswer(int answer)
{
    static const char* const kAnswers[] = {"",      "ok",     "cancel", "abort",
                                           "retry", "ignore", "yes",    "no"};
    // Ids start at 1, so entry 0 only fills the gap: 6 gives "yes", while 0 or 8 gives an empty
    // text.
    if (answer < 1 || answer > 7)
        return "";
    return kAnswers[answer];
}

std::string ShowScriptMessageBox(const std::string& text, const std::string& caption,
                                 uint32_t style)
{
    return GetScriptMessageBoxAnswer(platform::MessageBox(text, caption, style));
}
