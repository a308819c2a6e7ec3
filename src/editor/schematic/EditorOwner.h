#pragma once
// What an in-place edit asks of the component whose text it edits: every change while typing,
// and the texts before and after when the edit commits.

#include <cstdint>
#include <string>

class IEditorOwner
{
public:
    virtual ~IEditorOwner() = default;
    virtual void OnEditChanged(const std::string& text) = 0;
    // The two flag bytes go on into the undo record of the change.
    virtual void OnEditFinished(const std::string& before, const std::string& after, uint8_t flagA,
                                uint8_t flagB) = 0;
};
