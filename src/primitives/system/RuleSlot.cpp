// The Spirit parsers behind the grammar rule components: one scanner type over 8-bit text that
// skips white space before each primitive, and the parsers the components build from.
#if defined(__GNUC__) && !defined(__clang__)
// Spirit's failed matches return an empty result that g++ 12 with optimisation reports as maybe
// used uninitialised; it is never read. Set before any include, so that the headers it
// inlines from fall under it too; the file builds on its own.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "primitives/system/RuleSlot.h"

#include "platform/Log.h"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_stored_rule.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace
{

namespace sc = boost::spirit::classic;

using RuleScanner = sc::scanner<const char*, sc::scanner_policies<sc::skipper_iteration_policy<>>>;
using StoredRule = sc::stored_rule<RuleScanner>;

template <typename ScannerT> using NoAttribute = typename sc::match_result<ScannerT, sc::nil_t>;

} // namespace

struct CRuleSlot::Slot
{
    StoredRule rule;
    bool holdsParser = false;
    // The slots the rule refers to (null where it refers to none), which it keeps alive: the
    // rules a parse can reach size its budget.
    std::vector<const Slot*> refers;
};

namespace
{

// Rule links can lead back to a rule. A slot entered again where it was entered before, with
// nothing consumed in between, would recurse without end, and deep nesting would exhaust the
// stack: both fail the match instead. The slots being parsed on this thread, innermost first;
// the positions they were entered at never increase from the innermost outwards.
struct ActiveSlot
{
    const CRuleSlot::Slot* slot;
    const char* at;
    const ActiveSlot* outer;
    size_t depth;
};
constexpr size_t kMaxSlotNesting = 256;
thread_local const ActiveSlot* t_innermostSlot = nullptr;

// A grammar can backtrack without end in practice (each further character doubling the work):
// a parse, with the parses its actions start, enters at most its budget of slots, after which
// every slot fails. The count of steps alone decides, so one text always gets one answer; the
// deadline is only the last resort for a budget too large to wait for, and the clock is read
// once per so many slots entered.
struct ParseBudget
{
    uint64_t stepsLeft = 0;
    std::chrono::steady_clock::time_point deadline;
    uint32_t stepsToCheck = 0;
    enum class Exhausted
    {
        kNo,
        kSteps,
        kTime,
    } exhausted = Exhausted::kNo;
};
constexpr uint32_t kStepsPerClockCheck = 256;
std::atomic<int64_t> g_parseTimeLimitMilliseconds{CRuleSlot::kDefaultParseTimeLimitMilliseconds};
thread_local ParseBudget* t_budget = nullptr;

// False, for good, once the parse on this thread has spent its steps or run past its deadline.
// Entering a slot is one step; work that grows with the text (a match handed to an action,
// white space skipped, a long literal, slots walked back over) costs a step more for every
// kBytesPerStep it touches, so that the budget bounds the whole parse, not only its slots.
constexpr size_t kBytesPerStep = 256;
bool SpendSteps(uint64_t steps)
{
    ParseBudget* budget = t_budget;
    if (budget == nullptr)
        return true;
    if (budget->exhausted != ParseBudget::Exhausted::kNo)
        return false;
    if (budget->stepsLeft < steps)
    {
        budget->stepsLeft = 0;
        budget->exhausted = ParseBudget::Exhausted::kSteps;
        return false;
    }
    budget->stepsLeft -= steps;
    if (budget->stepsToCheck-- == 0)
    {
        budget->stepsToCheck = kStepsPerClockCheck;
        if (std::chrono::steady_clock::now() >= budget->deadline)
            budget->exhausted = ParseBudget::Exhausted::kTime;
    }
    return budget->exhausted == ParseBudget::Exhausted::kNo;
}

bool SpendStep()
{
    return SpendSteps(1);
}

// The steps for work over so many bytes beyond what a step covers; false once spent.
bool SpendWork(size_t bytes)
{
    return bytes < kBytesPerStep || SpendSteps(bytes / kBytesPerStep);
}

// Skips the white space before a primitive (the scanner's skipper) and pays for it.
template <typename ScannerT> bool SkipAndSpend(const ScannerT& scan)
{
    const char* before = scan.first;
    scan.at_end();
    return SpendWork(size_t(scan.first - before));
}

// The slots a parse from root can reach, root included.
size_t CountReachableSlots(const CRuleSlot::Slot* root)
{
    std::unordered_set<const CRuleSlot::Slot*> seen{root};
    std::vector<const CRuleSlot::Slot*> pending{root};
    while (!pending.empty())
    {
        const CRuleSlot::Slot* slot = pending.back();
        pending.pop_back();
        for (const CRuleSlot::Slot* next : slot->refers)
            if (next != nullptr && seen.insert(next).second)
                pending.push_back(next);
    }
    return seen.size();
}

// The steps of a parse over characters with rules reachable, saturated far below overflow.
uint64_t StepsFor(size_t characters, size_t rules)
{
    constexpr uint64_t kMost = uint64_t(1) << 62;
    const uint64_t perCharacter = CRuleSlot::kParseStepsPerCharacterAndRule * uint64_t(rules);
    const uint64_t places = uint64_t(characters) + 1;
    const uint64_t steps = places > kMost / perCharacter ? kMost : places * perCharacter;
    return std::max(steps, CRuleSlot::kLeastParseSteps);
}

// Refers to a slot and keeps it alive: parses with what the slot holds at that moment.
struct SlotParser : sc::parser<SlotParser>
{
    using self_t = SlotParser;
    template <typename ScannerT> struct result
    {
        using type = typename NoAttribute<ScannerT>::type;
    };

    explicit SlotParser(std::shared_ptr<const CRuleSlot::Slot> slot) : slot(std::move(slot)) {}

    template <typename ScannerT>
    typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        const ActiveSlot* outer = t_innermostSlot;
        const size_t depth = outer != nullptr ? outer->depth + 1 : 1;
        if (depth > kMaxSlotNesting || !SpendStep())
            return scan.no_match();
        size_t walked = 0;
        for (const ActiveSlot* active = outer; active != nullptr && active->at == scan.first;
             active = active->outer, ++walked)
            if (active->slot == slot.get())
                return scan.no_match();
        // A walk back over many slots entered at this place costs as a long text does.
        if (!SpendWork(walked * (kBytesPerStep / 16)))
            return scan.no_match();
        const ActiveSlot self{slot.get(), scan.first, outer, depth};
        struct Leave
        {
            const ActiveSlot* outer;
            ~Leave() { t_innermostSlot = outer; }
        } leave{outer};
        t_innermostSlot = &self;
        return slot->rule.parse(scan);
    }

    std::shared_ptr<const CRuleSlot::Slot> slot;
};

// A literal over its own copy of the text, so no parser refers to a buffer that changes.
struct LiteralParser : sc::parser<LiteralParser>
{
    using self_t = LiteralParser;
    template <typename ScannerT> struct result
    {
        using type = typename NoAttribute<ScannerT>::type;
    };

    explicit LiteralParser(const std::string& text)
        : text(std::make_shared<const std::string>(text.c_str()))
    {
    }

    template <typename ScannerT>
    typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        if (!SkipAndSpend(scan) || !SpendWork(text->size()))
            return scan.no_match();
        const char* begin = text->c_str();
        return sc::strlit<const char*>(begin, begin + text->size()).parse(scan);
    }

    std::shared_ptr<const std::string> text;
};

// One character within a range of signed bytes; a range whose lowest is above its highest
// matches nothing.
struct SignedRangeParser : sc::parser<SignedRangeParser>
{
    using self_t = SignedRangeParser;
    template <typename ScannerT> struct result
    {
        using type = typename NoAttribute<ScannerT>::type;
    };

    SignedRangeParser(char lowest, char highest) : lowest(lowest), highest(highest) {}

    template <typename ScannerT>
    typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        if (!SkipAndSpend(scan) || scan.at_end())
            return scan.no_match();
        char c = *scan;
        if (c < lowest || c > highest)
            return scan.no_match();
        const char* start = scan.first;
        ++scan.first;
        return scan.create_match(1, sc::nil_t(), start, scan.first);
    }

    char lowest;
    char highest;
};

// A subject that reports the text it matched at the moment it matches: a real number, a
// 32-bit integer or another slot.
template <typename SubjectT> struct ReportingParser : sc::parser<ReportingParser<SubjectT>>
{
    using self_t = ReportingParser<SubjectT>;
    template <typename ScannerT> struct result
    {
        using type = typename NoAttribute<ScannerT>::type;
    };

    ReportingParser(SubjectT subject, std::function<void(const std::string&)> onMatch)
        : subject(std::move(subject)), onMatch(std::move(onMatch))
    {
    }

    template <typename ScannerT>
    typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        if (!SkipAndSpend(scan))
            return scan.no_match();
        const char* start = scan.first;
        auto hit = subject.parse(scan);
        // The match is read (a number's digits) and copied for the action.
        if (!hit || !SpendWork(size_t(scan.first - start)))
            return scan.no_match();
        if (onMatch)
            onMatch(std::string(start, scan.first));
        return scan.create_match(hit.length(), sc::nil_t(), start, scan.first);
    }

    SubjectT subject;
    std::function<void(const std::string&)> onMatch;
};

using NumberParser = ReportingParser<std::remove_const_t<decltype(sc::real_p)>>;
using IntegerParser = ReportingParser<sc::int_parser<int32_t, 10, 1, -1>>;

// One character of a class, tested on the unsigned byte as the C locale classifies it.
struct CharClassParser : sc::parser<CharClassParser>
{
    using self_t = CharClassParser;
    template <typename ScannerT> struct result
    {
        using type = typename NoAttribute<ScannerT>::type;
    };

    explicit CharClassParser(bool digitsToo) : digitsToo(digitsToo) {}

    template <typename ScannerT>
    typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        if (!SkipAndSpend(scan) || scan.at_end())
            return scan.no_match();
        const unsigned char c = static_cast<unsigned char>(*scan);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(digitsToo && c >= '0' && c <= '9'))
            return scan.no_match();
        const char* start = scan.first;
        ++scan.first;
        return scan.create_match(1, sc::nil_t(), start, scan.first);
    }

    bool digitsToo;
};

// Repeats its subject while it matches and moves the position; an attempt that fails or stays
// in place ends the repetition where that attempt began, so a subject that can match empty
// text cannot repeat without end.
struct RepetitionParser : sc::parser<RepetitionParser>
{
    using self_t = RepetitionParser;
    template <typename ScannerT> struct result
    {
        using type = typename NoAttribute<ScannerT>::type;
    };

    RepetitionParser(SlotParser subject, bool atLeastOnce)
        : subject(std::move(subject)), atLeastOnce(atLeastOnce)
    {
    }

    template <typename ScannerT>
    typename sc::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        auto hit = scan.empty_match();
        if (atLeastOnce)
        {
            hit = subject.parse(scan);
            if (!hit)
                return scan.no_match();
        }
        for (;;)
        {
            const char* save = scan.first;
            auto next = subject.parse(scan);
            if (!next || scan.first == save)
            {
                scan.first = save;
                return hit;
            }
            scan.concat_match(hit, next);
        }
    }

    SlotParser subject;
    bool atLeastOnce;
};

} // namespace

CRuleSlot::CRuleSlot() : m_slot(std::make_shared<Slot>()) {}

CRuleSlot::~CRuleSlot() = default;

CRuleSlot::CRuleSlot(const CRuleSlot&) = default;

CRuleSlot& CRuleSlot::operator=(const CRuleSlot&) = default;

bool CRuleSlot::HoldsParser() const
{
    return m_slot->holdsParser;
}

void CRuleSlot::SetLiteral(const std::string& text, const CRuleSlot* next)
{
    if (next != nullptr)
        m_slot->rule = LiteralParser(text) >> SlotParser(next->m_slot);
    else
        m_slot->rule = LiteralParser(text);
    m_slot->holdsParser = true;
    m_slot->refers = {next != nullptr ? next->m_slot.get() : nullptr};
}

void CRuleSlot::SetRange(char lowest, char highest, const CRuleSlot* next)
{
    if (next != nullptr)
        m_slot->rule = SignedRangeParser(lowest, highest) >> SlotParser(next->m_slot);
    else
        m_slot->rule = SignedRangeParser(lowest, highest);
    m_slot->holdsParser = true;
    m_slot->refers = {next != nullptr ? next->m_slot.get() : nullptr};
}

void CRuleSlot::SetNumber(std::function<void(const std::string&)> onMatch, const CRuleSlot* next)
{
    if (next != nullptr)
        m_slot->rule = NumberParser(sc::real_p, std::move(onMatch)) >> SlotParser(next->m_slot);
    else
        m_slot->rule = NumberParser(sc::real_p, std::move(onMatch));
    m_slot->holdsParser = true;
    m_slot->refers = {next != nullptr ? next->m_slot.get() : nullptr};
}

void CRuleSlot::SetCharClass(CharClass charClass, const CRuleSlot* next)
{
    CharClassParser character(charClass == CharClass::kAlnum);
    if (next != nullptr)
        m_slot->rule = character >> SlotParser(next->m_slot);
    else
        m_slot->rule = character;
    m_slot->holdsParser = true;
    m_slot->refers = {next != nullptr ? next->m_slot.get() : nullptr};
}

void CRuleSlot::SetInteger(std::function<void(const std::string&)> onMatch, const CRuleSlot* next)
{
    IntegerParser integer(sc::int_parser<int32_t, 10, 1, -1>(), std::move(onMatch));
    if (next != nullptr)
        m_slot->rule = integer >> SlotParser(next->m_slot);
    else
        m_slot->rule = integer;
    m_slot->holdsParser = true;
    m_slot->refers = {next != nullptr ? next->m_slot.get() : nullptr};
}

void CRuleSlot::SetAction(const CRuleSlot& subject, std::function<void(const std::string&)> onMatch,
                          const CRuleSlot* next)
{
    ReportingParser<SlotParser> action(SlotParser(subject.m_slot), std::move(onMatch));
    if (next != nullptr)
        m_slot->rule = action >> SlotParser(next->m_slot);
    else
        m_slot->rule = action;
    m_slot->holdsParser = true;
    m_slot->refers = {subject.m_slot.get(), next != nullptr ? next->m_slot.get() : nullptr};
}

void CRuleSlot::SetOptional(const CRuleSlot& subject)
{
    m_slot->rule = !SlotParser(subject.m_slot);
    m_slot->holdsParser = true;
    m_slot->refers = {subject.m_slot.get()};
}

void CRuleSlot::SetAlternative(const CRuleSlot& first, const CRuleSlot& second)
{
    m_slot->rule = SlotParser(first.m_slot) | SlotParser(second.m_slot);
    m_slot->holdsParser = true;
    m_slot->refers = {first.m_slot.get(), second.m_slot.get()};
}

void CRuleSlot::SetOneOrMore(const CRuleSlot& subject)
{
    m_slot->rule = RepetitionParser(SlotParser(subject.m_slot), true);
    m_slot->holdsParser = true;
    m_slot->refers = {subject.m_slot.get()};
}

void CRuleSlot::SetSequence(const CRuleSlot& first, const CRuleSlot& second)
{
    m_slot->rule = SlotParser(first.m_slot) >> SlotParser(second.m_slot);
    m_slot->holdsParser = true;
    m_slot->refers = {first.m_slot.get(), second.m_slot.get()};
}

void CRuleSlot::SetRepetition(const CRuleSlot& subject)
{
    m_slot->rule = RepetitionParser(SlotParser(subject.m_slot), false);
    m_slot->holdsParser = true;
    m_slot->refers = {subject.m_slot.get()};
}

void CRuleSlot::ShareParserOf(const CRuleSlot& other)
{
    if (other.m_slot == m_slot)
        return;
    m_slot->rule = other.m_slot->rule;
    m_slot->holdsParser = other.m_slot->holdsParser;
    m_slot->refers = other.m_slot->refers;
}

void CRuleSlot::Clear()
{
    m_slot->rule = StoredRule();
    m_slot->holdsParser = false;
    m_slot->refers.clear();
}

bool CRuleSlot::ParseWhole(const std::string& text) const
{
    const char* first = text.c_str();
    const char* last = first + std::strlen(first);
    while (first != last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    RuleScanner scan(first, last);
    // A parse started by an action of another parse pays for reading its text and finding its
    // rules from the other's budget, which it shares with its deadline: the outer parse's
    // budget bounds the nested ones, however many its actions start.
    const bool nested = t_budget != nullptr;
    if (nested && !SpendWork(text.size()))
        return false;
    const size_t rules = CountReachableSlots(m_slot.get());
    if (nested && !SpendSteps(rules))
        return false;
    const uint64_t steps = StepsFor(size_t(last - first), rules);
    // Every parse has a nesting chain of its own.
    struct Fresh
    {
        const ActiveSlot* outer = t_innermostSlot;
        ParseBudget* outerBudget = t_budget;
        ParseBudget budget;
        explicit Fresh(uint64_t steps)
        {
            t_innermostSlot = nullptr;
            if (outerBudget != nullptr)
                return;
            budget.stepsLeft = steps;
            budget.deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(g_parseTimeLimitMilliseconds.load());
            t_budget = &budget;
        }
        ~Fresh()
        {
            t_innermostSlot = outer;
            t_budget = outerBudget;
        }
    } fresh(steps);
    const bool matched = m_slot->rule.parse(scan) && first == last;
    const ParseBudget::Exhausted exhausted = t_budget->exhausted;
    if (exhausted == ParseBudget::Exhausted::kNo)
        return matched;
    if (fresh.outerBudget != nullptr)
        return false;
    if (exhausted == ParseBudget::Exhausted::kSteps)
        platform::LogF("Parser: the grammar entered its rules more than %llu times over a text "
                       "of %zu characters with %zu rules; the parse ends without a match",
                       static_cast<unsigned long long>(steps), text.size(), rules);
    else
        platform::LogF("Parser: the grammar ran for more than %lld ms over a text of %zu "
                       "characters; the parse ends without a match",
                       static_cast<long long>(g_parseTimeLimitMilliseconds.load()), text.size());
    return false;
}

int64_t CRuleSlot::SetParseTimeLimit(int64_t milliseconds)
{
    return g_parseTimeLimitMilliseconds.exchange(milliseconds);
}
