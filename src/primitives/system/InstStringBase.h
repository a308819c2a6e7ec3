#pragma once
// The base of the string components: values computed when an output is asked, from the inputs
// read with the request's pass id, and a trigger on any input passed on to every output so
// that downstream components ask again.

#include "graph/Inst.h"

#include <string>

class CInstStringBase : public CInst
{
public:
    // How a trigger on an input reaches the outputs.
    enum class TriggerRule
    {
        kEveryTime,   // with the trigger's pass id, every time
        kOncePerPass, // with the trigger's pass id, once per pass id
        kRenewed,     // with the pass id renewed (CInst::RenewPassId)
    };

    CInstStringBase(int16_t typeId, CInstCustom* parent, platform::PointF position,
                    const char* name, TriggerRule rule);

    std::string GetName() override { return m_name; }
    void L2R_TriggerId(int32_t passId, int index) override;

protected:
    // The inputs as connectors read them: a String input joins its links' strings (empty when
    // unlinked), an Int input sums its links, a Boolean input is true when one link is, a
    // StringArray input is null when unlinked.
    std::string InputString(int index, int32_t passId);
    int32_t InputInt(int index, int32_t passId);
    bool InputBoolean(int index, int32_t passId);
    StringArray* InputStringArray(int index, int32_t passId);
    // Whether an answer of baseBytes and count more pieces of pieceBytes each stays within the
    // bytes an array's strings hold. A join or a replacement multiplies two inputs: a bound on
    // each does not bound the answer.
    static bool FitsText(int64_t baseBytes, int64_t count, int64_t pieceBytes);
    // FitsText, with a log line naming the component when the answer is refused.
    bool AdmitText(int64_t baseBytes, int64_t count, int64_t pieceBytes);

private:
    const char* m_name;
    TriggerRule m_triggerRule;
    int32_t m_lastPassId = -1;
};
