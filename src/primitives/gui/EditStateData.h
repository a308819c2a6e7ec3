#pragma once
// The state of a value edit that undo records: its display text.

#include "editor/schematic/StateData.h"

#include <string>

class CEditStateData : public CStateData
{
public:
    explicit CEditStateData(std::string text = {}) : m_text(std::move(text)) {}
    CEditStateData* Clone() override { return new CEditStateData(*this); }
    // The same text.
    bool IsSameState(const CStateData& other) const override
    {
        const auto* edit = dynamic_cast<const CEditStateData*>(&other);
        return edit != nullptr && edit->m_text == m_text;
    }

    std::string m_text;

private:
    CEditStateData(const CEditStateData&) = default;
};
