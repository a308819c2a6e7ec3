#pragma once
// MIDI note numbers to note names (60 is "C-4", 61 "C#4") and back, for single values and for
// arrays; both compute when asked and pass triggers straight through.

#include "graph/InstAllBase.h"
#include "graph/RequestCache.h"

#include <string>

// The name of a note number from 0 to 127; empty outside.
std::string NoteNumberToName(int32_t note);
// The note number a name reads as; any text gives a number from -1 to 120.
int32_t NoteNameToNumber(const std::string& name);

class CInstAllToNoteName final : public CInstAllBase
{
public:
    static constexpr int16_t kTypeId = 682;
    CInstAllToNoteName(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    bool CanChangeOutputType(int index) override;
    bool CanChangeInputType(int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    // Converted once per pass id into the component's own array.
    StringArray* R2L_GetStringArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    const TypeTable& BuildTypeTable() override;

    CRequestCache m_cache;
};

class CInstAllFromNoteName final : public CInstAllBase
{
public:
    static constexpr int16_t kTypeId = 681;
    // Made under 267, its input is a fixed String input.
    CInstAllFromNoteName(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    bool CanChangeOutputType(int index) override;
    bool CanChangeInputType(int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    IntArray* R2L_GetIntArray(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    const TypeTable& BuildTypeTable() override;

    // The legacy id 267 with the own id.
    static constexpr int16_t kLegacyTypeId = 267;
    CRequestCache m_cache;
};
