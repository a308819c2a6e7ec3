#pragma once
// Evaluates the arithmetic expression of its String input. Every variable of the expression
// has a Float input of its own, named after it; the inputs grow and shrink with the
// expression, an input that still has links stays (named "*n/a"), and removed inputs are kept
// for reuse, links included.

#include "graph/Inst.h"
#include "primitives/system/MathEvaluator.h"

#include <string>
#include <vector>

class CInstMathEvaluator final : public CInst
{
public:
    static constexpr int16_t kTypeId = 663;
    CInstMathEvaluator(CInstCustom* parent, platform::PointF position);
    ~CInstMathEvaluator() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Parses the expression and adds and names the inputs for its variables.
    void UpdateOutputs() override;
    // Parses again for input 0 or after a failed parse, fits the inputs to the variables,
    // then sets the variables from their inputs, evaluates and triggers output 0 with the
    // pass id.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The last result, on every output.
    float R2L_GetFloat(int32_t passId, int index) override;
    bool IsInputLinked(int index) override;
    // One byte, the number of inputs less one; the body width; the last result.
    void Save(platform::Archive& archive) override;
    void Load(platform::Archive& archive, int version) override;
    bool HasBodyControl() override;
    // Widens the body to whole grid units, at least as wide as the descriptor's body.
    bool Resize(platform::PointF size) override;
    // From one unit left of the position, the width plus 2 wide, and 2r + 1 high where r is
    // the larger of 2 and the connector rows plus one.
    platform::RectF GetRect(float zoom) override;
    platform::RectF GetLabelRect(platform::PointF point) override;
    // The background as wide as the body and as high as the rows, the title as wide.
    void DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                const platform::RectF* clip, uint32_t flags) override;
    // Each variable input's name on its label, cut to the body width less 2; none while the
    // body is 2 wide or narrower.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;

    size_t GetSpareInputCount() const { return m_spareInputs.size(); }

    static constexpr const char* kUnusedInputName = "*n/a";
    static constexpr size_t kMaxVariableInputs = 255;

    float m_result = 0;
    float m_width = 0;
    bool m_parsed = false;

private:
    void Reparse(int32_t passId);
    // Fits and names the inputs for the variables of the last parse; surplus unlinked inputs
    // are removed only when asked.
    void AdjustInputs(bool removeSurplus);
    void FitInputs(size_t variableCount, bool removeSurplus);
    void NameInputs(const std::vector<std::string>& names);
    CConnectorIn* NewVariableInput();
    float MinimumWidth();
    // The connector rows of the body: the larger of 2 and the connector rows plus one.
    float GetRows() const;
    void PlaceOutputs();

    MathEvaluator m_evaluator{true};
    std::vector<CConnectorIn*> m_spareInputs;
};
