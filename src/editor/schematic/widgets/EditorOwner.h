#pragma once
// What an in-place edit reports to the code that opened it.

#include <string>

class IEditorOwner
{
public:
    virtual ~IEditorOwner() = default;
    // Every change of the edit's text.
    virtual void OnEditChanged(const std::string& text) = 0;
    // Once per opening, when the edit closes: a cancelled edit ends with the final text equal
    // to the starting one. moveNext is set when Tab ended it; the second flag is always clear
    // for in-place edits.
    virtual void OnEditFinished(const std::string& startText, const std::string& finalText,
                                bool moveNext, bool second) = 0;
};
