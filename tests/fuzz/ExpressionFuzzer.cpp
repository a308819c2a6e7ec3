// An expression compiled and evaluated as the expression component does: its variables set,
// then run with constant folding and without.

#include "primitives/system/MathEvaluator.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MathEvaluator& evaluator = *new MathEvaluator(true);
    evaluator.ClearVariables();
    if (!evaluator.Parse(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    double value = 1.5;
    for (const std::string& name : evaluator.GetVariableNames())
        evaluator.SetVariable(name, value *= -2);
    double result = 0;
    evaluator.Evaluate(result);
    evaluator.Evaluate(result, true);
    return 0;
}
