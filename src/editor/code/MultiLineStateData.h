#pragma once
// What the multi-line editors exchange with their owner, and what an undoable text edit
// carries: the text, the line markers and the first visible line. Also the record an editor
// sends the schematic window when an edit ends.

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

    std::string text;
    // Line number to marker value.
    std::map<int32_t, int32_t> markers;
    int32_t firstLine = 0;
};

// The notification of a finished edit: the component, two flag bytes (both 1), and copies of
// the state before and after the edit, which the receiver owns.
struct CMultiLineEditNotify
{
    // The control id under which the schematic window receives it.
    static constexpr int32_t kControlId = 99001;

    CInst* component = nullptr;
    uint8_t flag1 = 1;
    uint8_t flag2 = 1;
    std::unique_ptr<CMultiLineStateData> oldState;
    std::unique_ptr<CMultiLineStateData> newState;
};
