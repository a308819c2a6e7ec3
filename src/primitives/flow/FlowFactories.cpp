/*
 * Fills the factory table with the data-flow primitives, so that a type id leads to the class to
 * create. RegisterFlowFactories runs straight through, group by group, and the table it is handed
 * is the only state it touches. Which call a class uses depends on how its ids are declared: one
 * id, an own id with a list of older ones, a run of ids, or a registration function the class's
 * header brings along. A new primitive needs its header included above and a line in the function,
 * or this function will not register it.
 */
#include "primitives/flow/InstAllAbs.h"
#include "primitives/flow/InstAllAdd.h"
#include "primitives/flow/InstAllArithmetic.h"
#include "primitives/flow/InstAllArray.h"
#include "primitives/flow/InstAllArrayAppend.h"
#include "primitives/flow/InstAllArrayGet.h"
#include "primitives/flow/InstAllArrayHistory.h"
#include "primitives/flow/InstAllArrayQueue.h"
#include "primitives/flow/InstAllArrayReduce.h"
#include "primitives/flow/InstAllArrayReshape.h"
#include "primitives/flow/InstAllBitwise.h"
#include "primitives/flow/InstAllChanged.h"
#include "primitives/flow/InstAllCompare.h"
#include "primitives/flow/InstAllDecibel.h"
#include "primitives/flow/InstAllFunctions.h"
#include "primitives/flow/InstAllLSwitch.h"
#include "primitives/flow/InstAllNoteName.h"
#include "primitives/flow/InstAllPitch.h"
#include "primitives/flow/InstAllSelect.h"
#include "primitives/flow/InstAllTSwitch.h"
#include "primitives/flow/InstAllTeachingGoal.h"
#include "primitives/flow/InstAllTriggerGate.h"
#include "primitives/flow/InstBoolEdge.h"
#include "primitives/flow/InstBusBase.h"
#include "primitives/flow/InstCounter.h"
#include "primitives/flow/InstCustomTimer.h"
#include "primitives/flow/InstFloatRand.h"
#include "primitives/flow/InstFloatSlide.h"
#include "primitives/flow/InstGrowingArray.h"
#include "primitives/flow/InstIfThenElse.h"
#include "primitives/flow/InstIndexSelector.h"
#include "primitives/flow/InstIntLoop.h"
#include "primitives/flow/InstIntTransition.h"
#include "primitives/flow/InstNot.h"
#include "registry/FactoryTable.h"

namespace
{

// A class under its own id and each of its older ids.
template <typename T> void RegisterWithLegacyIds(CFactoryTable& table)
{
    // T has to offer kTypeId and a kLegacyTypeIds list of LegacyTypeId records. Only the typeId of
    // a record is used here, so a current id and an older one are registered for the same class,
    // and telling them apart is left to the class.
    table.Register<T>(T::kTypeId);
    for (const CInstAllBase::LegacyTypeId& legacy : T::kLegacyTypeIds)
        table.Register<T>(legacy.typeId);
}

} // namespace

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
    // Each direction of a conversion is a class of its own, so every pair takes two lines;
    // removing one leaves the opposite direction registered.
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

    // Event logic.
    table.Register<CInstAllChanged>(CInstAllChanged::kTypeId);
    // This class enters itself through a static function, so its ids are not listed here and a
    // change to them belongs in the class.
    CInstAllCompare::Register(table);
    // One class serves a run of consecutive ids. The end is computed from the first id, so moving
    // kFirstTypeId moves the whole run: a first id of 100 would pass 100 and 104.
    table.RegisterRange<CInstAllCompareTrigger>(CInstAllCompareTrigger::kFirstTypeId,
                                                CInstAllCompareTrigger::kFirstTypeId + 4);
    // RegisterOwnId is given only the class, where Register is told the id as well. It suits the
    // classes that have no older ids to list here.
    table.RegisterOwnId<CInstCounter>();
    table.RegisterOwnId<CInstCounterUpDown>();
    table.RegisterOwnId<CInstCustomTimer>();
    table.RegisterOwnId<CInstFloatSlide>();
    table.RegisterOwnId<CInstBoolNot>();
    table.RegisterOwnId<CInstIntNot>();
    table.RegisterOwnId<CInstBoolToTrue>();
    table.RegisterOwnId<CInstBoolToFalse>();
    table.RegisterOwnId<CInstIntLoop>();
    table.RegisterOwnId<CInstIntTransition>();
    table.RegisterOwnId<CInstFloatRand>();
    table.Register<CInstAllToNoteName>(CInstAllToNoteName::kTypeId);
    // Both ids are passed in one list, as this class has a single older id rather than a table of
    // them. Its counterpart above is registered under one id only.
    table.Register<CInstAllFromNoteName>(
        {CInstAllFromNoteName::kTypeId, CInstAllFromNoteName::kLegacyTypeId});
    // Enters the trigger gates as a group; like the compare class, they do not show their ids
    // here.
    RegisterTriggerGates(table);
    table.Register<CInstAllTeachingGoal>(CInstAllTeachingGoal::kTypeId);

    // Arrays, each under its own id and the older ids that preset its element type.
    RegisterArrayMember<CInstAllArray>(table);
    RegisterArrayMember<CInstAllArrayFixedSize>(table);
    RegisterArrayMember<CInstAllArrayGet>(table);
    RegisterArrayMember<CInstAllArraySection>(table);
    RegisterArrayMember<CInstAllArrayRotate>(table);
    // These four go through the helper used for the maths classes, not the one for the array
    // classes around them. The helper goes with the class, not with the group it is listed in, so
    // check the class before copying a neighbouring line.
    RegisterMathsMember<CInstAllArrayAppend>(table);
    RegisterMathsMember<CInstAllLength>(table);
    RegisterMathsMember<CInstAllSort>(table);
    RegisterMathsMember<CInstAllSum>(table);

    // Array buffers: queue, stack and history.
    RegisterArrayMember<CInstAllArrayQueue>(table);
    RegisterArrayMember<CInstAllArrayStack>(table);
    RegisterArrayMember<CInstAllArrayHistory>(table);

    // Array builder and split, with their growing element connectors.
    table.Register<CInstAllArrayBuilder>(CInstAllArrayBuilder::kTypeId);
    // The older ids are plain 16-bit numbers in kLegacyIds, not LegacyTypeId records in
    // kLegacyTypeIds, so RegisterWithLegacyIds cannot take this class and the loop is written out.
    for (int16_t legacyId : CInstAllArrayBuilder::kLegacyIds)
        table.Register<CInstAllArrayBuilder>(legacyId);
    table.Register<CInstAllArraySplit>(CInstAllArraySplit::kTypeId);

    // Buses and the multiplexer.
    RegisterBusFactories(table);

    // Value switches and tables.
    table.RegisterOwnId<CInstIfThenElse>();
    // Select and the two switches below declare their older ids as LegacyTypeId records, which is
    // what the local helper needs.
    RegisterWithLegacyIds<CInstAllSelect>(table);

    // The last and trigger switches.
    RegisterWithLegacyIds<CInstAllLSwitch>(table);
    RegisterWithLegacyIds<CInstAllTSwitch>(table);

    // The index selector.
    table.RegisterOwnId<CInstIndexSelector>();
}
