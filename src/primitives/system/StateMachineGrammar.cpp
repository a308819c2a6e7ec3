// The grammar of the state machine text, on the same white-space-skipping scanner as the
// grammar rule components: a repetition of state declarations ("s", an integer, ";") and
// transitions (an integer, "->", an integer, ";"), the state tried first.
#if defined(__GNUC__) && !defined(__clang__)
// Spirit's failed matches return an empty result that g++ 12 with optimisation reports as maybe
// used uninitialised; it is never read. Set before any include, so that the headers it
// inlines from fall under it too; the file builds on its own.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "primitives/system/InstStateMachine.h"

#include <boost/spirit/include/classic_core.hpp>

#include <cctype>
#include <cstring>

namespace
{

namespace sc = boost::spirit::classic;

using MachineScanner =
    sc::scanner<const char*, sc::scanner_policies<sc::skipper_iteration_policy<>>>;
using MachineRule = sc::rule<MachineScanner>;

// What the actions of one parse fill: the numbers read for the item being read, and the
// states built so far.
struct MachineBuild
{
    explicit MachineBuild(CInstStateMachine::States& states) : states(states) {}

    int32_t stateNumber = 0;
    int32_t event = 0;
    int32_t target = 0;
    CInstStateMachine::States& states;
};

} // namespace

bool CInstStateMachine::calculator::Parse(const std::string& text, States& states)
{
    MachineBuild build(states);
    auto store = [](int32_t& field) { return [&field](int value) { field = value; }; };
    auto declareState = [&build](const char*, const char*)
    { build.states.push_back(std::make_unique<CSMachState>(build.stateNumber)); };
    // A transition belongs to the state declared last; one before any declaration is dropped.
    auto addTransition = [&build](const char*, const char*)
    {
        if (!build.states.empty())
            build.states.back()->m_transitions.emplace_back(build.event, build.target);
    };

    MachineRule state =
        sc::str_p("s") >> sc::int_p[store(build.stateNumber)] >> sc::str_p(";")[declareState];
    MachineRule transition = sc::int_p[store(build.event)] >> sc::str_p("->") >>
                             sc::int_p[store(build.target)] >> sc::str_p(";")[addTransition];
    MachineRule machine = *(state | transition);

    const char* first = text.c_str();
    const char* last = first + std::strlen(first);
    while (first != last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    MachineScanner scan(first, last);
    return machine.parse(scan) && first == last;
}
