#pragma once
// What the multi-line editors exchange with their owner, and what an undoable text edit
// carries: the text, the line markers and the first visible line.

#include "editor/schematic/StateData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CInst;

class CMultiLineStateData : public CStateData
{
public:
    CMultiLineStateData() = default;
    CMultiLineStateData(const CMultiLineStateData&) = default;
    CMultiLineStateData& operator=(const CMultiLineStateData&) = default;

    CMultiLineStateData* Clone() override { return new CMultiLineStateData(*this); }
    // True when text, markers and first line are all equal.
    bool IsSameAs(const CMultiLineStateData& other) const;
    bool IsSameState(const CStateData& other) const override
    {
        const auto* state = dynamic_cast<const CMultiLineStateData*>(&other);
        return state != nullptr && IsSameAs(*state);
    }

    std::string text;
    // Line number to marker value.
    std::map<int32_t, int32_t> markers;
    int32_t firstLine = 0;
};
