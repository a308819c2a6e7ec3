#pragma once
// Formats the value of input 0 with the printf-style format text of input 1. The format's one
// conversion decides whether the value is read as a float, an integer or a text; a format
// with two conversions or more, or one that is not made of conversions, "%%" and other
// characters, gives an empty result.

#include "graph/Inst.h"
#include "graph/RequestLock.h"

#include <string>

class CInstFormatString final : public CInst
{
public:
    static constexpr int16_t kTypeId = 407;
    CInstFormatString(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Formats the inputs as loaded.
    void UpdateOutputs() override;
    // Formats again on every trigger, then triggers output 0 with the same pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The result; a request that is not a paint formats first when there is none yet.
    std::string R2L_GetString(int32_t passId, int index) override;

private:
    // Formats outside the audio mutex and puts the result in place under it.
    void Format(int32_t passId);
    std::string Formatted(int32_t passId);

    // Owned by the holder of the audio mutex.
    std::string m_result;
    bool m_formatted = false;
    CPaintKept<std::string> m_paintedResult;
};

// How a format's conversion reads its value.
enum class FormatValueKind
{
    kNone,   // no conversion, or the format is not acceptable
    kText,   // s, S, Z
    kFloat,  // a, A, e, E, f, F, g, G
    kInteger // d, i, o, u, x, X
};

// The value kind of a format text, and false when the format gives no result at all (not
// made only of conversions, "%%" and other characters, or with more than one conversion).
bool ClassifyFormat(const std::string& format, FormatValueKind& kind);

// The format applied to one value of its kind; only the format's own conversion reaches the
// C library, with its width and precision limited to 4096 and the length modifier of the
// value passed. Empty when ClassifyFormat refuses the format.
std::string ApplyFormat(const std::string& format, double floatValue, int32_t integerValue,
                        const std::string& textValue);
