#pragma once
// A finite state machine written as text on its String input: "s N;" declares state N, and
// "E->T;" adds to the state declared last a transition on event value E to state T. Integer
// events on input 0 move it from state to state; output 0 is the number of the state entered
// and output 1 whether the text was valid. A trigger on input 1 reads the text again, one on
// input 2 goes back to the first state.

#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "primitives/system/SMachState.h"

#include <memory>
#include <string>
#include <vector>

class CInstStateMachine final : public CInst
{
public:
    static constexpr int16_t kTypeId = 268;
    using States = std::vector<std::unique_ptr<CSMachState>>;

    // The grammar of the machine text. Every parse makes its own, with its own build state,
    // so machines on different threads can parse at the same time.
    class calculator
    {
    public:
        // Appends the states that text (up to its first NUL, leading white space skipped)
        // declares, with their transitions, up to where reading stopped; true when the text
        // was read to its very end.
        static bool Parse(const std::string& text, States& states);
    };

    CInstStateMachine(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    // Reads the text with a fresh pass id and rebuilds the machine from it.
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;

    // Replaces the machine by the one the text describes and triggers output 1.
    void ParseText(const std::string& text);

    // Owned by the holder of the audio mutex, under which the triggers run.
    States m_states;
    CSMachState* m_currentState = nullptr;
    int32_t m_currentNumber = 0;
    bool m_valid = false;

private:
    CPaintKept<int32_t> m_paintedNumber;
    CPaintKept<bool> m_paintedValid;

    // Counts the rebuilds, so that one started while another triggers its output is seen.
    uint32_t m_rebuilds = 0;

    void OnEvent(int32_t passId);
    void OnReset(int32_t passId);
};
