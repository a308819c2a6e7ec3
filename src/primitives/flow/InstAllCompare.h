#pragma once
// Comparisons of two values of one of the common data types, input 0 on the left. The
// operator is the component's type id, one id per operator: the Boolean form answers the
// comparison when asked, the trigger form fires when a trigger arrives and it holds.

#include "graph/InstAllBase.h"

class CFactoryTable;

enum class CompareOperator
{
    kEqual,
    kLess,
    kLessOrEqual,
    kGreater,
    kGreaterOrEqual,
};

class CInstAllCompare final : public CInstAllBase
{
public:
    static constexpr int16_t kFirstTypeId = 1048; // equal, then less ... greater or equal

    // A legacy id becomes its operator's id, with input 0 preset and fixed.
    CInstAllCompare(int16_t createdAs, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    // Formats 148 to 151 hold the older base part.
    void Load(platform::Archive& archive, int version) override;
    bool CanChangeInputType(int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    // Passes the trigger on once per pass; the comparison waits until it is asked for.
    void L2R_TriggerId(int32_t passId, int index) override;
    const TypeTable& BuildTypeTable() override;

    // The legacy ids and the operator ids they become.
    static void Register(CFactoryTable& table);

    CompareOperator m_operator;
    int32_t m_lastPassId = -1;
};

class CInstAllCompareTrigger final : public CInstAllBase
{
public:
    static constexpr int16_t kFirstTypeId = 622;

    CInstAllCompareTrigger(int16_t typeCode, CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    bool CanChangeInputType(int index) override;
    // Once per pass: compares with the pass id and fires when the comparison holds.
    void L2R_TriggerId(int32_t passId, int index) override;
    const TypeTable& BuildTypeTable() override;

    CompareOperator m_operator;
    int32_t m_lastPassId = -1;
};

// Compares the component's two inputs, read with the pass id by the type of input 0.
bool EvaluateComparison(CInst& component, CompareOperator op, int32_t passId);
