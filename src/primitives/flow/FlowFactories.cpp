#include "primitives/flow/InstAllAbs.h"
#include "primitives/flow/InstAllAdd.h"
#include "primitives/flow/InstAllArithmetic.h"
#include "primitives/flow/InstAllBitwise.h"
#include "primitives/flow/InstAllDecibel.h"
#include "primitives/flow/InstAllFunctions.h"
#include "primitives/flow/InstAllPitch.h"
#include "registry/FactoryTable.h"

// Factories of the data-flow primitives; the factory table calls this once when it fills itself.
void RegisterFlowFactories(CFactoryTable& table)
{
    // Polymorphic maths, each under its own id and its older ids.
    RegisterMathsMember<CInstAllAdd>(table);
    RegisterMathsMember<CInstAllSubtract>(table);
    RegisterMathsMember<CInstAllMultiply>(table);
    RegisterMathsMember<CInstAllDivide>(table);
    RegisterMathsMember<CInstAllModulo>(table);
    RegisterMathsMember<CInstAllMax>(table);
    RegisterMathsMember<CInstAllMin>(table);
    RegisterMathsMember<CInstAllPow>(table);
    RegisterMathsMember<CInstAllAtan2>(table);
    RegisterMathsMember<CInstAllHypot>(table);
    RegisterMathsMember<CInstAllInverse>(table);
    RegisterMathsMember<CInstAllReciprocal>(table);
    RegisterMathsMember<CInstAllSin>(table);
    RegisterMathsMember<CInstAllCos>(table);
    RegisterMathsMember<CInstAllTan>(table);
    RegisterMathsMember<CInstAllAsin>(table);
    RegisterMathsMember<CInstAllAcos>(table);
    RegisterMathsMember<CInstAllAtan>(table);
    RegisterMathsMember<CInstAllSinh>(table);
    RegisterMathsMember<CInstAllCosh>(table);
    RegisterMathsMember<CInstAllTanh>(table);
    RegisterMathsMember<CInstAllLog10>(table);
    RegisterMathsMember<CInstAllLog2>(table);
    RegisterMathsMember<CInstAllLn>(table);
    RegisterMathsMember<CInstAllPitchToFreq>(table);
    RegisterMathsMember<CInstAllFreqToPitch>(table);
    RegisterMathsMember<CInstAllPitchToHz>(table);
    RegisterMathsMember<CInstAllHzToPitch>(table);
    RegisterMathsMember<CInstAllFreqToHz>(table);
    RegisterMathsMember<CInstAllHzToFreq>(table);
    RegisterMathsMember<CInstAllAbs>(table);
    RegisterMathsMember<CInstAllToDecibel>(table);
    RegisterMathsMember<CInstAllFromDecibel>(table);
    RegisterMathsMember<CInstAllAnd>(table);
    RegisterMathsMember<CInstAllOr>(table);
    RegisterMathsMember<CInstAllXor>(table);
    RegisterMathsMember<CInstAllShiftLeft>(table);
    RegisterMathsMember<CInstAllShiftRight>(table);
}
